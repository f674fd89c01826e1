// Build-time tool: generates the default language database and English language file from the text
// sources under data/, and puts them beside the executable without replacing files a user changed.
//
//   shadeforge_datagen generate <source dir> <output dir>
//   shadeforge_datagen deploy <generated dir> <runtime dir>
#include "uDataSources.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const generatedFiles[] = {"data/glslData.dat", "lang/english.lang"};

int Deploy(const std::filesystem::path& generated, const std::filesystem::path& runtime)
{
    for (const char* file : generatedFiles) {
        const std::filesystem::path target = runtime / file;
        if (DeployGeneratedFile(generated / file, target) == TDeployResult::KeptUserFile)
            std::printf("%s: changed since it was generated, kept as it is\n", target.string().c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "generate") != 0 && std::strcmp(argv[1], "deploy") != 0)) {
        std::fprintf(stderr,
                     "usage: %s generate <source dir> <output dir>\n"
                     "       %s deploy <generated dir> <runtime dir>\n",
                     argv[0], argv[0]);
        return 2;
    }
    try {
        if (std::strcmp(argv[1], "generate") == 0) {
            GenerateDefaultFiles(argv[2], argv[3]);
            return 0;
        }
        return Deploy(argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
