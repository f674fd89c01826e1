// Expanding #include in shader texts from real files, and naming included files in driver messages.
#include "core/uShaderIncludes.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A folder "src" holding the editor's file and a project folder beside it.
class ShaderIncludes : public ::testing::Test {
protected:
    // Creates missing parent folders, so a test can name files such as src/lib/b.glsl directly.
    // Binary mode keeps line ends as given, and the stream is closed on return, ready for the
    // expander to read the file.
    void Write(const std::string& name, const std::string& text)
    {
        const fs::path path = m_dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // The first path is the editor's file, whose folder is searched first; the second is the
    // project folder. main.frag need not exist, since the text to expand is passed in separately.
    TIncludeSearch Search() const { return {m_dir / "src" / "main.frag", m_dir / "project"}; }
    // Normalised by text alone, because comparing two paths does not resolve parts such as "..".
    fs::path Path(const std::string& name) const { return (m_dir / name).lexically_normal(); }
    TExpandedSource Expand(const std::string& text, const TIncludeLimits& limits = {}) const
    {
        return ExpandIncludes(text, Search(), ReadIncludeFile, limits);
    }

    // GoogleTest builds a new fixture object for each test, so tests can reuse names like a.glsl
    // with different contents.
    TempDir m_dir;
};

} // namespace

TEST_F(ShaderIncludes, TextsWithoutIncludesStayByteForByte)
{
    // none.glsl is never written. If an #include within a comment were taken for a real one, the
    // expansion would fail and leave Text empty, so the comparison would catch it.
    for (const std::string text :
         {"void main() {}", "#version 330\r\nvoid main() {}\r\n", "",
          // Includes inside comments are no includes.
          "// #include \"none.glsl\"\nvoid main() {}\n", "/* a\n#include \"none.glsl\"\n*/ void main() {}",
          "float a; /* #include \"none.glsl\" */\n"})
        EXPECT_EQ(Expand(text).Text, text) << text;
}

TEST_F(ShaderIncludes, NestedIncludesNumberTheirFilesInTheOrderMet)
{
    // a.glsl sits beside the editor's file; lib/b.glsl finds c.glsl beside itself; p.glsl only in the
    // project folder.
    Write("src/a.glsl", "float a;\n#include \"lib/b.glsl\"\nfloat a2;");
    Write("src/lib/b.glsl", "float b;\n#include \"c.glsl\"\n");
    Write("src/lib/c.glsl", "float c;\n");
    Write("project/p.glsl", "float p;\n");
    const TExpandedSource result =
        Expand("#version 330\n#include \"a.glsl\"\n/* x */ #include \"p.glsl\" // why\nvoid main() {}\n");
    ASSERT_FALSE(result.Error);
    EXPECT_EQ(result.Text, "#version 330\n"
                           "#line 1000001 1\nfloat a;\n"
                           "#line 2000001 2\nfloat b;\n"
                           "#line 3000001 3\nfloat c;\n"
                           "#line 2000003 2\n"
                           "#line 1000003 1\nfloat a2;\n"
                           "#line 3 0\n"
                           "#line 4000001 4\nfloat p;\n"
                           "#line 4 0\nvoid main() {}\n");
    // Source number n belongs to entry n - 1, as 0 stands for the editor's own text.
    const std::vector<fs::path> files = {Path("src/a.glsl"), Path("src/lib/b.glsl"), Path("src/lib/c.glsl"),
                                         Path("project/p.glsl")};
    EXPECT_EQ(result.Files, files);
    // Display names are relative to the folder of the editor's file, which is why a file from the
    // project folder begins with "..".
    EXPECT_EQ(IncludeDisplayName(result.Files[1], Search()), "lib/b.glsl");
    EXPECT_EQ(IncludeDisplayName(result.Files[3], Search()), "../project/p.glsl");
}

TEST_F(ShaderIncludes, LineDirectivesFollowTheVersionsRule)
{
    // Before GLSL 3.30 "#line L" numbers the line after it L + 1; a text without #version is 1.10. A user's
    // own #line moves the numbering the include returns to.
    Write("src/a.glsl", "float a;\n");
    EXPECT_EQ(Expand("float x;\n#include \"a.glsl\"\nfloat y;\n").Text,
              "float x;\n#line 1000000 1\nfloat a;\n#line 2 0\nfloat y;\n");
    EXPECT_EQ(Expand("#version 300 es\n#line 20\n#include \"a.glsl\"\n").Text,
              "#version 300 es\n#line 20\n#line 1000001 1\nfloat a;\n#line 21 0\n");
}

TEST_F(ShaderIncludes, ExtensionsMoveBehindTheVersionAndTheSameVersionIsDropped)
{
    Write("src/a.glsl", "#version 330 core\n#extension GL_ARB_gpu_shader5 : enable\nfloat a;\n");
    const TExpandedSource result = Expand("#version 330\nfloat x;\n#include \"a.glsl\"\n");
    ASSERT_FALSE(result.Error);
    EXPECT_EQ(result.Text, "#version 330\n#extension GL_ARB_gpu_shader5 : enable\n#line 2 0\n"
                           "float x;\n#line 1000001 1\n\n\nfloat a;\n#line 4 0\n");
    // Without a #version of the text's own the extension goes first.
    Write("src/b.glsl", "#extension GL_ARB_gpu_shader5 : enable\n");
    EXPECT_EQ(Expand("#include \"b.glsl\"\n").Text,
              "#extension GL_ARB_gpu_shader5 : enable\n#line 0 0\n#line 1000000 1\n\n#line 1 0\n");
}

TEST_F(ShaderIncludes, ErrorsNameTheFileAndTheLineThatIncludes)
{
    Write("src/cycle1.glsl", "float a;\n#include \"cycle2.glsl\"\n");
    Write("src/cycle2.glsl", "\n\n#include \"cycle1.glsl\"\n");
    // Expand gets the editor's text as an argument. The copy on disk is there so that the #include
    // in self.glsl names an existing file.
    Write("src/main.frag", "#include \"self.glsl\"\n");
    Write("src/self.glsl", "#include \"main.frag\"\n");
    Write("src/version.glsl", "#version 450\n");
    Write("src/deep.glsl", "#include \"deeper.glsl\"\n");
    Write("src/deeper.glsl", "#include \"deepest.glsl\"\n");
    Write("src/deepest.glsl", "float d;\n");
    Write("src/big.glsl", std::string(2000, ' '));
    fs::create_directories(m_dir / "src" / "folder.glsl");
    // At most 2 nested includes and 1000 bytes. The chain deep, deeper, deepest needs a third
    // level and stops in deeper.glsl, which is source 2. The cycle through cycle1.glsl and
    // cycle2.glsl closes at the same depth yet has to be reported as a cycle, so that check goes
    // before the depth check.
    const TIncludeLimits small{2, 1000};
    const struct {
        const char* text;
        TIncludeErrorKind kind;
        int source, line;
        std::string subject;
    } cases[] = {
        {"float x;\n#include \"missing.glsl\"\n", TIncludeErrorKind::NotFound, 0, 2, "missing.glsl"},
        {"#include \"folder.glsl\"\n", TIncludeErrorKind::NotFound, 0, 1, "folder.glsl"},
        {"#include \"cycle1.glsl\"\n", TIncludeErrorKind::Cycle, 2, 3,
         "main.frag -> cycle1.glsl -> cycle2.glsl -> cycle1.glsl"},
        {"#include \"self.glsl\"\n", TIncludeErrorKind::Cycle, 1, 1, "main.frag -> self.glsl -> main.frag"},
        {"#version 330\n#include \"version.glsl\"\n", TIncludeErrorKind::VersionMismatch, 1, 1, "450"},
        {"#include \"deep.glsl\"\n", TIncludeErrorKind::TooDeep, 2, 1, "2"},
        {"\n#include \"big.glsl\"\n", TIncludeErrorKind::TooLarge, 0, 2, "1000"},
        {"#line 40\n#include x.glsl\n", TIncludeErrorKind::Malformed, 0, 41, "#include x.glsl"},
        {"#include <x.glsl>\n", TIncludeErrorKind::Malformed, 0, 1, "#include <x.glsl>"},
        {"#include \"x.glsl\n", TIncludeErrorKind::Malformed, 0, 1, "#include \"x.glsl"},
        {"#include \"\"\n", TIncludeErrorKind::Malformed, 0, 1, "#include \"\""},
        {"#include \"a.glsl\" more\n", TIncludeErrorKind::Malformed, 0, 1, "#include \"a.glsl\" more"},
    };
    for (const auto& c : cases) {
        const TExpandedSource result = Expand(c.text, small);
        // ASSERT, because the lines below dereference Error.
        ASSERT_TRUE(result.Error) << c.text;
        EXPECT_EQ(result.Error->Kind, c.kind) << c.text;
        EXPECT_EQ(result.Error->Source, c.source) << c.text;
        EXPECT_EQ(result.Error->Line, c.line) << c.text;
        EXPECT_EQ(result.Error->Subject, c.subject) << c.text;
        // The editor's line that holds the #include it came through.
        const std::string text = c.text;
        // Counts the line ends before the first #include, giving its line from 0. This physical
        // line serves only for errors inside included files; for errors in the editor's text the
        // case's own line is used, as a #line may have changed it.
        const int includeLine =
            static_cast<int>(std::count(text.begin(), text.begin() + text.find("#include"), '\n'));
        EXPECT_EQ(result.Error->IncludeLine, c.source == 0 ? c.line : includeLine + 1) << c.text;
        EXPECT_TRUE(result.Text.empty()) << c.text;
        EXPECT_NE(IncludeErrorText(*result.Error).find(c.subject), std::string::npos) << c.text;
        // A name not found tells where it was looked for, so its appearance can be watched for.
        const std::vector<fs::path> looked =
            c.kind == TIncludeErrorKind::NotFound
                ? std::vector<fs::path>{m_dir / "src" / c.subject, m_dir / "project" / c.subject}
                : std::vector<fs::path>{};
        // Both candidates are listed in the order of the search, the editor's folder first. The
        // other kinds of error leave the list empty.
        EXPECT_EQ(result.Missing, looked) << c.text;
    }
}

TEST_F(ShaderIncludes, RepeatedIncludesStopAtTheSizeLimit)
{
    // Every level includes the next twice: 2^30 copies unless the size bound ends it.
    for (int level = 0; level < 30; ++level)
        Write("src/l" + std::to_string(level) + ".glsl", "#include \"l" + std::to_string(level + 1) +
                                                             ".glsl\"\n#include \"l" +
                                                             std::to_string(level + 1) + ".glsl\"\n");
    Write("src/l30.glsl", "float leaf;\n");
    // The chain is 31 files deep, so a depth limit of 64 never comes into play and only the size
    // can stop it. Including a file twice in a row is no cycle, since the first copy is finished
    // before the second begins.
    const TExpandedSource result = Expand("#include \"l0.glsl\"\n", {64, 100000});
    ASSERT_TRUE(result.Error);
    EXPECT_EQ(result.Error->Kind, TIncludeErrorKind::TooLarge);
}

TEST_F(ShaderIncludes, UnsavedEditorsFindIncludesInTheProjectFolderOnly)
{
    Write("src/a.glsl", "float a;\n");
    Write("project/b.glsl", "float b;\n");
    // An empty editor path leaves the project folder as the only place to look, so a.glsl is not
    // found although it exists in src.
    const TIncludeSearch search{{}, m_dir / "project"};
    EXPECT_TRUE(ExpandIncludes("#include \"a.glsl\"\n", search).Error);
    const TExpandedSource result = ExpandIncludes("#include \"b.glsl\"\n", search);
    ASSERT_FALSE(result.Error);
    // With no editor file to be relative to, the name is given relative to the project folder.
    EXPECT_EQ(IncludeDisplayName(result.Files[0], search), "b.glsl");
    // With neither path set there is no folder to search, and even b.glsl gives an error.
    EXPECT_TRUE(ExpandIncludes("#include \"b.glsl\"\n", TIncludeSearch{}).Error);
}

TEST(ShaderIncludeMessages, DriverLinesNameTheIncludedFile)
{
    const std::vector<std::string> names = {"common.glsl", "lib/noise.glsl"};
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"1:1000012(5): error: `x' undeclared", "common.glsl:12(5): error: `x' undeclared"},
        {"2:2000003(1): warning: unused", "lib/noise.glsl:3(1): warning: unused"},
        {"ERROR: 2:2000007: 'x' : undeclared", "ERROR: lib/noise.glsl:7: 'x' : undeclared"},
        {"1(1000012) : error C0000: syntax error", "common.glsl(12) : error C0000: syntax error"},
        // Mesa drops the source number of some messages; the line still tells the file.
        {"0:2000004(25): error: `strength' undeclared", "lib/noise.glsl:4(25): error: `strength' undeclared"},
        // The editor's own text, unknown numbers and other lines stay.
        {"0:12(5): error: `x' undeclared", "0:12(5): error: `x' undeclared"},
        {"3:3000012(5): error: x", "3:3000012(5): error: x"},
        {"error: linking with uncompiled shader", "error: linking with uncompiled shader"},
        {"1:2", "1:2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameIncludedSource(c.line, names), c.expected) << c.line;
}

TEST(ShaderIncludeMessages, LogLinesAboutIncludedFilesAreRead)
{
    // The tag is the text in brackets, and a time before it or "ERROR:" after it is skipped. The
    // name reaches to the colon or bracket in front of the line number, so it may itself hold
    // blanks and colons, as in c:1.glsl. Column is 0 when the message gives none.
    const struct {
        const char* line;
        const char* tag;
        const char* name;
        int line_, column;
    } found[] = {
        {"12:00:01: [frag] common.glsl:12(5): error: x", "frag", "common.glsl", 12, 5},
        {"[vert] ERROR: lib/a b.glsl:7: 'x'", "vert", "lib/a b.glsl", 7, 0},
        {"[buffer B] /abs/n.glsl(3) : error C0000: y", "buffer B", "/abs/n.glsl", 3, 0},
        {"[geo] c:1.glsl:4(2): error: z", "geo", "c:1.glsl", 4, 2},
    };
    for (const auto& c : found) {
        const std::optional<TIncludedFileMessage> message = ParseIncludedFileMessage(c.line);
        // Stops the test at the first line that is not recognised, since message is dereferenced
        // below.
        ASSERT_TRUE(message) << c.line;
        EXPECT_EQ(message->Tag, c.tag);
        EXPECT_EQ(message->Name, c.name);
        EXPECT_EQ(message->Line, c.line_);
        EXPECT_EQ(message->Column, c.column);
    }
    // Refused are the editor's own text with source 0, a line without a file position, one without
    // a tag, and line number 0, because lines count from 1.
    for (const char* line : {"[frag] 0:12(5): error: x", "[shader] error: linking with uncompiled shader(3)",
                             "no tag common.glsl:1(1): error", "[frag] common.glsl:0(1): error: x"})
        EXPECT_FALSE(ParseIncludedFileMessage(line)) << line;
}
