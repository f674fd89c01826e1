/*
 * Checks which base folder ResolveDataBase picks for the program's data and language files.
 * Writable folders beside the executable are used in place; otherwise the shipped files are copied
 * into a shadeforge folder below the user's data folder, where existing files are kept. Each test
 * builds its own folder tree in a temporary directory.
 */
#include "core/language/uStream.h"
#include "core/uDataLocation.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the \r\n of the language file as given. The stream is a temporary, so the file
// is closed when the statement ends and can be read at once.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The shipped defaults in `base`: a database, an icon one folder down, the English texts.
void WriteShipped(const fs::path& base)
{
    WriteFile(base / "data/glslData.dat", "shipped database");
    WriteFile(base / "data/icons/icon_vertex_256.png", "shipped icon");
    WriteFile(base / "lang/english.lang", "English\r\n");
}

bool Root()
{
    return ::geteuid() == 0;
}

} // namespace

TEST(DataLocation, WritableFoldersBesideTheExecutableAreUsedInPlace)
{
    TempDir dir;
    WriteShipped(dir / "build");
    EXPECT_EQ(ResolveDataBase(dir / "build", dir / "xdg"), dir / "build");
    // Using the folders in place must not leave an empty user folder behind.
    EXPECT_FALSE(fs::exists(dir / "xdg"));
}

TEST(DataLocation, InstalledCopySeedsTheUserFolderWithoutReplacingTheUsersFiles)
{
    TempDir dir;
    fs::create_directories(dir / "prefix/bin");
    WriteShipped(dir / "prefix/share/shadeforge");
    // Written before the first start, so seeding has to decide file by file: this one stays while
    // the missing ones are copied.
    WriteFile(dir / "xdg/shadeforge/lang/english.lang", "Edited English\r\n");

    const fs::path base = ResolveDataBase(dir / "prefix/bin", dir / "xdg");
    EXPECT_EQ(base, dir / "xdg/shadeforge");
    EXPECT_EQ(ReadFileBytes(base / "data/glslData.dat"), "shipped database");
    EXPECT_EQ(ReadFileBytes(base / "data/icons/icon_vertex_256.png"), "shipped icon");
    EXPECT_EQ(ReadFileBytes(base / "lang/english.lang"), "Edited English\r\n");

    // Later starts keep what the program saved there.
    WriteFile(base / "data/glslData.dat", "the user's database");
    EXPECT_EQ(ResolveDataBase(dir / "prefix/bin", dir / "xdg"), base);
    EXPECT_EQ(ReadFileBytes(base / "data/glslData.dat"), "the user's database");
}

TEST(DataLocation, ReadOnlyFoldersBesideTheExecutableSeedTheUserFolder)
{
    if (Root())
        GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    WriteShipped(dir / "app");
    // Only data loses its write permission; lang stays writable. One read-only folder is enough to
    // move both to the user folder.
    fs::permissions(dir / "app/data",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const fs::path base = ResolveDataBase(dir / "app", dir / "xdg");
    // Restored before the checks, so that the temporary folder can be removed again.
    fs::permissions(dir / "app/data", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(base, dir / "xdg/shadeforge");
    EXPECT_EQ(ReadFileBytes(base / "data/glslData.dat"), "shipped database");
    EXPECT_EQ(ReadFileBytes(base / "lang/english.lang"), "English\r\n");
}
