/*
 * Registers file types for the current user, removes them again, and compares the files left
 * behind, mostly byte for byte. The tests that write pass in data and config folders below a
 * temporary folder, so the real user folders play no part. The first test walks one pair of
 * folders through create, second create, remove and last remove, and its steps depend on that
 * order. The rest cover missing icons, a package found alone, folders that refuse writing, and
 * shipped files that must equal the generated text.
 */
#include "support/TempDir.h"
#include "ui/app/uFileAssociations.h"

#include <QFile>
#include <QStandardPaths>

#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, closed at the end of its statement, so the bytes are there for
// whatever opens the file next.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file gives an empty string instead of an error, so a comparison with expected text
// fails and shows it.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Member order matters: data and config are built from dir, which must be initialised first.
// Neither folder is created here.
struct Folders {
    TempDir dir;
    fs::path data = dir / "xdg-data";
    fs::path config = dir / "xdg-config";
    TXdgDirs Dirs() const { return {Q(data), Q(config)}; }
};

// Already holds a default for text/x-glsl-vert, so creating type 0 has to go ahead of a foreign
// entry and removing it has to leave that entry.
const std::string ForeignMimeApps = "[Added Associations]\n"
                                    "text/plain=gedit.desktop;\n"
                                    "\n"
                                    "[Default Applications]\n"
                                    "text/html=firefox.desktop;\n"
                                    "text/x-glsl-vert=kate.desktop;\n"
                                    "\n"
                                    "[Removed Associations]\n"
                                    "text/x-c=vim.desktop;\n";

} // namespace

TEST(FileAssociations, CreateAndRemoveWriteTheDesktopFilesAndKeepForeignDefaults)
{
    Folders f;
    // A program folder whose name needs every kind of escaping the Exec key knows.
    const fs::path program = f.dir / "my \"odd\" $dir\\100%";
    WriteFile(program / "shadeforge", "");
    WriteFile(program / "data/icons/icon_vertex_256.png", "vertex icon");
    WriteFile(program / "data/icons/shadeforge_48.png", "program icon");
    WriteFile(f.config / "mimeapps.list", ForeignMimeApps);
    const QString executable = Q(program / "shadeforge");

    ASSERT_TRUE(CreateAssociation(0, f.Dirs(), executable));
    EXPECT_EQ(ReadFile(f.data / "mime/packages/shadeforge-vert.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
              "  <mime-type type=\"text/x-glsl-vert\">\n"
              "    <comment>glsl Vertexshader</comment>\n"
              "    <sub-class-of type=\"text/plain\"/>\n"
              "    <icon name=\"text-x-glsl-vert\"/>\n"
              "    <glob pattern=\"*.vert\"/>\n"
              "  </mime-type>\n"
              "</mime-info>\n");
    const std::string entry = ReadFile(f.data / "applications/shadeforge.desktop");
    // Two layers of escaping add up. Quoting puts a backslash before a quote, dollar or backslash,
    // and the desktop file's string rules then double each backslash: a quote gets two in front, a
    // single backslash becomes four. The percent sign is doubled because a single one starts a
    // field code such as %f.
    const std::string quotedProgram = "\"" + (f.dir / "my \\\\\"odd\\\\\" \\\\$dir\\\\\\\\100%%").string();
    EXPECT_NE(entry.find("\nExec=" + quotedProgram + "/shadeforge\" -o %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=text/x-glsl-vert;\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nIcon=shadeforge\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("NoDisplay"), std::string::npos);
    EXPECT_EQ(ReadFile(f.data / "icons/hicolor/256x256/mimetypes/text-x-glsl-vert.png"), "vertex icon");
    EXPECT_EQ(ReadFile(f.data / "icons/hicolor/48x48/apps/shadeforge.png"), "program icon");
    // The new default goes in front of kate.desktop, which stays as second choice; the other lines
    // are unchanged.
    EXPECT_EQ(ReadFile(f.config / "mimeapps.list"), "[Added Associations]\n"
                                                    "text/plain=gedit.desktop;\n"
                                                    "\n"
                                                    "[Default Applications]\n"
                                                    "text/html=firefox.desktop;\n"
                                                    "text/x-glsl-vert=shadeforge.desktop;kate.desktop;\n"
                                                    "\n"
                                                    "[Removed Associations]\n"
                                                    "text/x-c=vim.desktop;\n");
    // The tool may be missing, so this check is conditional. It writes one file per type it
    // parsed, which makes that file proof of a valid package.
    if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
        EXPECT_TRUE(fs::exists(f.data / "mime/text/x-glsl-vert.xml")) << "the package did not parse";
    }

    // A second type: the project, which has no icon to install.
    ASSERT_TRUE(CreateAssociation(3, f.Dirs(), executable));
    EXPECT_NE(ReadFile(f.data / "applications/shadeforge.desktop")
                  .find("\nMimeType=text/x-glsl-vert;application/x-shadeforge-project;\n"),
              std::string::npos);
    for (int type = 0; type < FileTypeCount; ++type)
        EXPECT_EQ(IsAssociated(type, f.Dirs()), type == 0 || type == 3) << type;

    // Type 3 still needs the shared desktop entry, so removing type 0 only shortens its MimeType
    // line.
    ASSERT_TRUE(RemoveAssociation(0, f.Dirs()));
    EXPECT_FALSE(IsAssociated(0, f.Dirs()));
    EXPECT_FALSE(fs::exists(f.data / "mime/packages/shadeforge-vert.xml"));
    EXPECT_FALSE(fs::exists(f.data / "icons/hicolor/256x256/mimetypes/text-x-glsl-vert.png"));
    EXPECT_NE(ReadFile(f.data / "applications/shadeforge.desktop")
                  .find("\nMimeType=application/x-shadeforge-project;\n"),
              std::string::npos);
    std::string expected = ForeignMimeApps;
    // The search finds the newline of the blank line before the section, so the project's line
    // lands directly below the kate.desktop line.
    expected.insert(expected.find("\n[Removed"), "application/x-shadeforge-project=shadeforge.desktop;\n");
    EXPECT_EQ(ReadFile(f.config / "mimeapps.list"), expected);

    // With the last type gone the desktop entry goes too, and the foreign list is back byte for
    // byte.
    ASSERT_TRUE(RemoveAssociation(3, f.Dirs()));
    EXPECT_FALSE(IsAssociated(3, f.Dirs()));
    EXPECT_FALSE(fs::exists(f.data / "applications/shadeforge.desktop"));
    EXPECT_EQ(ReadFile(f.config / "mimeapps.list"), ForeignMimeApps);
}

TEST(FileAssociations, NewFilesAreCreatedWithoutIconsAndForeignPackagesCountAndRemove)
{
    Folders f;
    // No program or icons exist at this path; creating must succeed all the same.
    ASSERT_TRUE(CreateAssociation(4, f.Dirs(), Q(f.dir / "bin/shadeforge")));
    EXPECT_EQ(ReadFile(f.config / "mimeapps.list"),
              "[Default Applications]\napplication/x-shadeforge-shader=shadeforge.desktop;\n");
    EXPECT_FALSE(fs::exists(f.data / "icons"));

    // A package left by another copy of the program, without its desktop entry or default.
    Folders other;
    WriteFile(other.data / "mime/packages/shadeforge-frag.xml", "<mime-info/>");
    // The package file alone decides the answer: this one is an empty element that names no type.
    EXPECT_TRUE(IsAssociated(1, other.Dirs()));
    EXPECT_TRUE(RemoveAssociation(1, other.Dirs()));
    EXPECT_FALSE(IsAssociated(1, other.Dirs()));
}

TEST(FileAssociations, FoldersThatCannotBeWrittenGiveFailure)
{
    {
        SCOPED_TRACE("a file where the data folder should be");
        Folders f;
        WriteFile(f.data, "not a folder");
        EXPECT_FALSE(CreateAssociation(0, f.Dirs(), "/usr/bin/shadeforge"));
        EXPECT_FALSE(IsAssociated(0, f.Dirs()));
    }
    {
        SCOPED_TRACE("a file where the config folder should be");
        Folders f;
        // The data folder is writable here, so the failure has to come from writing mimeapps.list.
        WriteFile(f.config, "not a folder");
        EXPECT_FALSE(CreateAssociation(0, f.Dirs(), "/usr/bin/shadeforge"));
    }
    // Root ignores permission bits, so the folder would stay writable.
    if (::geteuid() != 0) {
        SCOPED_TRACE("a package folder without write permission");
        Folders f;
        ASSERT_TRUE(CreateAssociation(2, f.Dirs(), "/usr/bin/shadeforge"));
        // Without the write bit, entries can be neither added nor deleted, but they can still be
        // seen, so type 2 goes on counting as associated.
        fs::permissions(f.data / "mime/packages", fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(RemoveAssociation(2, f.Dirs()));
        EXPECT_TRUE(IsAssociated(2, f.Dirs()));
        EXPECT_FALSE(CreateAssociation(1, f.Dirs(), "/usr/bin/shadeforge"));
        // Given back so that the files in the folder can be deleted again.
        fs::permissions(f.data / "mime/packages", fs::perms::owner_write, fs::perm_options::add);
    }
    // The valid numbers are 0 to 4; these lie just outside at either end.
    EXPECT_FALSE(CreateAssociation(5, {}, "/usr/bin/shadeforge"));
    EXPECT_FALSE(RemoveAssociation(-1, {}));
}

// The files a package installs system-wide describe the same five types the menu creates per user.
TEST(FileAssociations, ShippedPackageAndDesktopEntryMatchThePerUserOnes)
{
    const fs::path source = SHADEFORGE_SOURCE_DIR;
    QStringList mimeTypes;
    for (int type = 0; type < FileTypeCount; ++type)
        mimeTypes.append(QString::fromLatin1(FileType(type)->MimeType));
    // A change to the generated text needs the same change in the shipped files.
    EXPECT_EQ(ReadFile(source / "data/shadeforge.xml"), MimePackage({0, 1, 2, 3, 4}).toStdString());
    EXPECT_EQ(ReadFile(source / "data/shadeforge.desktop"),
              DesktopEntry("shadeforge", mimeTypes).toStdString());
}
