// Scans a sample shader with the word lists of the default database and compares every token with a
// reviewed reference. SHADEFORGE_UPDATE_REFERENCES=1 rewrites the reference instead; review the diff.
#include "core/language/uStream.h"
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uglslData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

const char* KindName(TtkTokenKind kind)
{
    switch (kind) {
    case TtkTokenKind::Comment:
        return "Comment";
    case TtkTokenKind::Identifier:
        return "Identifier";
    case TtkTokenKind::Variable:
        return "Variable";
    case TtkTokenKind::Function:
        return "Function";
    case TtkTokenKind::Constant:
        return "Constant";
    case TtkTokenKind::Type:
        return "Type";
    case TtkTokenKind::Keyword:
        return "Keyword";
    case TtkTokenKind::Null:
        return "Null";
    case TtkTokenKind::Number:
        return "Number";
    case TtkTokenKind::Space:
        return "Space";
    case TtkTokenKind::Symbol:
        return "Symbol";
    case TtkTokenKind::Directive:
        return "Directive";
    }
    return "?";
}

// One output line per input line, the line state carried over as the editor does; the end-of-line
// token every line ends with is left out.
std::string Dump(TSynHighlighterGLSL& h, const std::string& text)
{
    std::ostringstream out;
    std::istringstream lines(text);
    h.ResetLineState();
    for (std::string line; std::getline(lines, line);) {
        for (h.BeginLine(line.c_str()); !h.AtLineEnd(); h.NextToken()) {
            const char* name = KindName(h.TokenKind());
            out << '<' << name << '>' << h.TokenView() << "</" << name << '>';
        }
        out << '\n';
    }
    return out.str();
}

} // namespace

TEST(HighlighterDump, SampleMatchesReference)
{
    const std::filesystem::path dir = std::filesystem::path(SHADEFORGE_TEST_DATA_DIR) / "highlighter";
    TglslData data(SHADEFORGE_GENERATED_DIR, nullptr);
    data.LoadDatabase();
    data.RefreshWordLists(rfAll);

    const std::string actual = Dump(data.Highlighter(), ReadFileBytes(dir / "sample.glsl"));
    const std::filesystem::path reference = dir / "sample.glsl.ref";
    const char* update = std::getenv("SHADEFORGE_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        WriteFileAtomically(reference, actual);
        GTEST_SKIP() << "rewrote " << reference;
    }
    ASSERT_TRUE(std::filesystem::exists(reference))
        << reference << " is missing; run with SHADEFORGE_UPDATE_REFERENCES=1 to create it";
    const std::string expected = ReadFileBytes(reference);
    // Compare line by line so a failure names the line.
    std::istringstream expectedLines(expected), actualLines(actual);
    std::string e, a;
    for (int number = 1; bool(std::getline(expectedLines, e)) | bool(std::getline(actualLines, a));
         ++number) {
        EXPECT_EQ(a, e) << "line " << number;
        e.clear();
        a.clear();
    }
    EXPECT_TRUE(actual == expected) << "the line ends differ";
}
