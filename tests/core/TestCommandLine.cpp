#include "core/uCommandLine.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Tokens = std::vector<std::string>;

struct TokenCase {
    const char* text;
    Tokens tokens;
};

struct OpenCase {
    const char* text;
    std::string file;
    TFileStage stage;
};

} // namespace

TEST(CommandLine, TokenizerSplitsAtEverySpaceAndDropsQuotes)
{
    const TokenCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a b", {"a", "b"}},
        {"a  b", {"a", "", "b"}}, // two spaces give an empty token
        {" a", {"", "a"}},        // a leading space too
        {"a ", {"a"}},            // a final empty token is not kept
        {"a  ", {"a", ""}},       // ...but one closed by a space is
        {"\"\"", {}},             // an empty quoted run alone is an empty final token
        {"\"\" ", {""}},
        {"\"a b\" c", {"a b", "c"}},
        {"/x/\"my dir\"/f.vert", {"/x/my dir/f.vert"}}, // a quoted run inside a token
        {"a\"b\"\"c d\"e", {"abc de"}},
        {"\"open ended  run", {"open ended  run"}}, // no closing quote: the rest of the text
        {"a\tb", {"a\tb"}},                         // only the space splits
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(TokenizeCommandLine(c.text), c.tokens) << "text: [" << c.text << "]";
}

TEST(CommandLine, OptionOAndExtensionChooseWhatOpens)
{
    const OpenCase cases[] = {
        // The form the file association uses: quoted program, -o, quoted file with spaces.
        {"\"/opt/shade forge/shadeforge\" -o \"/home/u/my shaders/wave.vert\"",
         "/home/u/my shaders/wave.vert", TFileStage::Vertex},
        {"prog -O x.frag", "x.frag", TFileStage::Fragment},
        {"prog -o A.VERT", "A.VERT", TFileStage::Vertex},
        {"prog -o /p/\"mid dir\"/g.Geo", "/p/mid dir/g.Geo", TFileStage::Geometry},
        {"prog -o scene.spr", "scene.spr", TFileStage::Project},
        {"prog -o Shader.GLSL", "Shader.GLSL", TFileStage::Program},
        {"prog -o a.vert -o b.frag", "a.vert", TFileStage::Vertex}, // only the first -o counts
        {"prog -o", "", TFileStage::Other},                         // -o last
        {"prog -o  ", "", TFileStage::Other},                       // -o then an empty token
        {"prog -o  x.vert", "", TFileStage::Other},                 // the empty token is the file
        {"prog -o notes.txt", "notes.txt", TFileStage::Other},
        // Without -o the first word that is no option, as every desktop program takes it.
        {"prog x.vert", "x.vert", TFileStage::Vertex},
        {"\"/opt/shade forge/shadeforge\" \"/home/u/my shaders/wave.frag\"", "/home/u/my shaders/wave.frag",
         TFileStage::Fragment},
        {"prog -oo  --x a.vert", "a.vert", TFileStage::Vertex},
        {"prog a.vert -o b.frag", "b.frag", TFileStage::Fragment}, // -o wins
        {"prog b.frag -o", "b.frag", TFileStage::Fragment},        // -o last names nothing
        {"prog", "", TFileStage::Other},
        {"prog -x --y", "", TFileStage::Other},
    };
    for (const OpenCase& c : cases) {
        const std::string file = FileToOpen(TokenizeCommandLine(c.text));
        EXPECT_EQ(file, c.file) << c.text;
        EXPECT_EQ(StageOfFile(file), c.stage) << c.text;
    }
}

TEST(CommandLine, ExtensionIsTakenFromTheFileNameOnly)
{
    const std::pair<const char*, TFileStage> cases[] = {
        {"/a/b.vert", TFileStage::Vertex},
        {"/a/b.GEOM", TFileStage::Geometry},
        {".frag", TFileStage::Fragment}, // the last period of the name, even the first character
        {"/a/shaders.vert/readme", TFileStage::Other}, // a period in a folder name does not count
        {"/a/b.vert.bak", TFileStage::Other},
        {"/a/b.", TFileStage::Other},
        {"/a/b.vert/", TFileStage::Other},
        {"geo", TFileStage::Other},
        {"", TFileStage::Other},
    };
    for (const auto& [path, stage] : cases)
        EXPECT_EQ(StageOfFile(path), stage) << path;
}

TEST(CommandLine, JoinReadsBackAsTheSameArguments)
{
    const std::vector<Tokens> cases = {
        {},
        {""},
        {"", ""},
        {"prog", ""},
        {"", "prog"},
        {"prog", "", "", "x"},
        {"/opt/shade forge/shadeforge", "-o", "/home/u/my shaders/wave.vert"},
        {" leading", "trailing ", "  ", " "},
        {"tab\there", "back\\slash", "caf\xc3\xa9", std::string("nul\0byte", 8)},
    };
    for (const Tokens& args : cases)
        EXPECT_EQ(TokenizeCommandLine(JoinCommandLine(args)), args) << JoinCommandLine(args);
    EXPECT_EQ(JoinCommandLine({"prog", "-o", "a.vert"}), "prog -o a.vert");

    // Random arguments over the characters that matter to the syntax.
    std::mt19937 random(20261215);
    const std::string alphabet = "a -\\\t.";
    for (int round = 0; round < 2000; ++round) {
        Tokens args(random() % 5);
        for (std::string& arg : args) {
            const std::size_t length = random() % 5;
            for (std::size_t i = 0; i < length; ++i)
                arg += alphabet[random() % alphabet.size()];
        }
        ASSERT_EQ(TokenizeCommandLine(JoinCommandLine(args)), args) << JoinCommandLine(args);
    }
}

TEST(CommandLine, JoinRefusesAQuoteItCannotCarry)
{
    EXPECT_THROW(JoinCommandLine({"prog", "-o", "say \"hi\".vert"}), ECommandLine);
    EXPECT_THROW(JoinCommandLine({"\""}), ECommandLine);
}
