#include "core/uLanguageFiles.h"

#include "core/language/uStream.h"
#include "core/language/uUtils.h"

#include <algorithm>
#include <cctype>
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
    std::string head;
    try {
        head = ReadFileStart(path, MaxCaptionBytes);
    } catch (const EStreamError&) {
        return fileName; // unreadable, or no regular file (a FIFO would block the menu for good)
    }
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

std::string LanguageFileText(const std::filesystem::path& file, std::int32_t number)
{
    if (number < 0)
        return {};
    std::string bytes;
    try {
        bytes = ReadFileBytes(file);
    } catch (const EStreamError&) {
        return {};
    }
    const std::vector<std::string> lines = SplitLines(bytes);
    if (static_cast<std::size_t>(number) >= lines.size())
        return {};
    return ReplaceAll(lines[static_cast<std::size_t>(number)], "#13#10", "\r\n");
}
