#include "core/uLanguageFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace {

// Only the first line is wanted; a caption longer than this is cut, and a huge file is never read whole.
constexpr std::size_t MaxCaptionBytes = 4096;

bool HasLangExtension(const std::filesystem::path& name)
{
    std::string extension = name.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".lang";
}

std::string CaptionOf(const std::filesystem::path& path, const std::string& fileName)
{
    std::ifstream file(path, std::ios::binary);
    std::string head(MaxCaptionBytes, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, file.gcount())));
    if (head.empty())
        return fileName; // no lines at all
    return head.substr(0, head.find_first_of("\r\n"));
}

} // namespace

std::vector<TLanguageFile> ListLanguageFiles(const std::filesystem::path& langDir)
{
    std::vector<TLanguageFile> files;
    std::error_code error;
    std::filesystem::directory_iterator it(langDir, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::filesystem::path& path = it->path();
        // A folder cannot hold texts, whatever its name.
        if (!HasLangExtension(path.filename()) || it->is_directory(error))
            continue;
        const std::string name = path.filename().string();
        files.push_back({name, CaptionOf(path, name)});
    }
    std::sort(files.begin(), files.end(),
              [](const TLanguageFile& a, const TLanguageFile& b) { return a.FileName < b.FileName; });
    return files;
}
