// Checks the language database and language file a built or installed program finds: both load, and the
// database holds the whole default catalogue.
// Usage: deployed_data_check <executable folder>
//        deployed_data_check --installed <installed bin folder> <XDG data home>
//          (the program's data location must be the user's copy, seeded from the installed one)
#include "core/language/uglslData.h"
#include "core/uDataLocation.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

class PrintingReporter : public TglslMessageReporter {
public:
    void ShowError(const std::string& message) override
    {
        std::cerr << "database message: " << message << "\n";
        ++errors;
    }
    int errors = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const bool installed = argc == 4 && std::string(argv[1]) == "--installed";
    if (argc != 2 && !installed) {
        std::cerr << "usage: deployed_data_check <executable folder>\n"
                     "       deployed_data_check --installed <installed bin folder> <XDG data home>\n";
        return 2;
    }
    int failures = 0;
    auto check = [&](bool ok, const std::string& what) {
        std::cout << (ok ? "ok:     " : "FAILED: ") << what << "\n";
        failures += ok ? 0 : 1;
    };
    std::filesystem::path folder = argv[1];
    if (installed) {
        const std::filesystem::path userCopy = std::filesystem::path(argv[3]) / "shadeforge";
        folder = ResolveDataBase(argv[2], argv[3]);
        check(folder == userCopy, "the data location is " + userCopy.string() + " (" + folder.string() + ")");
    }

    PrintingReporter reporter;
    TglslData data(folder, &reporter);
    check(std::filesystem::is_regular_file(data.FilePath()), data.FilePath().string() + " exists");
    data.LoadDatabase();
    check(reporter.errors == 0, "the database loads without a message");
    check(data.Functions.Count() > 190,
          "more than 190 functions (" + std::to_string(data.Functions.Count()) + ")");
    check(data.Functions.Find("texture2D") != nullptr, "texture2D is a function");
    check(data.Types.Find("vec4") != nullptr, "vec4 is a type");
    check(data.Variables.Find("gl_FragColor") != nullptr, "gl_FragColor is a variable");
    check(data.Strings.LoadLanguage("english.lang") && data.GetString(0) == "English",
          "lang/english.lang loads and names its language");
    return failures == 0 ? 0 : 1;
}
