#include "core/uDataLocation.h"

#include "core/language/uStream.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsWritableFolder(const fs::path& folder)
{
    std::error_code error;
    return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

bool HasFolder(const fs::path& folder)
{
    std::error_code error;
    return fs::is_directory(folder, error);
}

// Copies every file of `from` that `to` lacks, keeping the folder structure. Each copy is written
// whole or not at all, so an interrupted first start never leaves a half database that later starts
// would take for the user's own.
void SeedMissing(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::recursive_directory_iterator it(from, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        const fs::path target = to / fs::relative(it->path(), from, entryError);
        if (entryError || fs::exists(fs::symlink_status(target, entryError)))
            continue;
        fs::create_directories(target.parent_path(), entryError);
        try {
            WriteFileAtomically(target, ReadFileBytes(it->path()));
        } catch (const EStreamError&) {
            // Left out; the program runs with what could be copied and the next start tries again.
        }
    }
}

fs::path SeededUserBase(const fs::path& shipped, const fs::path& xdgDataHome)
{
    const fs::path base = xdgDataHome / "shadeforge";
    for (const char* folder : {"data", "lang"}) {
        std::error_code error;
        fs::create_directories(base / folder, error);
        if (HasFolder(shipped / folder))
            SeedMissing(shipped / folder, base / folder);
    }
    return base;
}

} // namespace

fs::path ResolveDataBase(const fs::path& exeDir, const fs::path& xdgDataHome)
{
    const bool hasData = HasFolder(exeDir / "data");
    const bool hasLang = HasFolder(exeDir / "lang");
    if (hasData && hasLang && IsWritableFolder(exeDir / "data") && IsWritableFolder(exeDir / "lang"))
        return exeDir;

    const fs::path installed = exeDir / ".." / "share" / "shadeforge";
    if (HasFolder(installed / "data") || HasFolder(installed / "lang"))
        return SeededUserBase(installed, xdgDataHome);
    // A copy beside the executable that may not be changed (a system-wide or read-only tree).
    if (hasData || hasLang)
        return SeededUserBase(exeDir, xdgDataHome);
    // Nothing shipped anywhere: an empty database, saved where it can be.
    return IsWritableFolder(exeDir) ? exeDir : xdgDataHome / "shadeforge";
}

fs::path DefaultXdgDataHome()
{
    if (const char* value = std::getenv("XDG_DATA_HOME"); value && fs::path(value).is_absolute())
        return value;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".local" / "share";
}
