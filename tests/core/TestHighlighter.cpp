/*
 * Checks how the GLSL highlighter cuts lines into tokens, and how its colours and styles are
 * stored, loaded and announced. Scanning tests go through a helper that begins a line and collects
 * text and kind until the end-of-line token, then compare the whole list. The highlighter carries
 * one state from line to line, which says whether a block comment is still open, so tests reset it
 * where lines must be independent. Word lists decide which identifiers get a special kind. The
 * attribute tests change or load settings and read them back through indexes and named accessors.
 */
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uUtils.h"

#include <gtest/gtest.h>

namespace {

struct Token {
    std::string text;
    int kind;
    // Lets whole token lists be compared in one step.
    bool operator==(const Token&) const = default;
};

// Makes a failed comparison readable. The marks around the text show where a token made of blanks
// begins and ends.
std::ostream& operator<<(std::ostream& out, const Token& t)
{
    return out << "«" << t.text << "»:" << t.kind;
}

// Every token of a line up to and including the end-of-line token.
std::vector<Token> Scan(TSynHighlighterGLSL& h, const std::string& line)
{
    std::vector<Token> tokens;
    // Beginning a line already reads its first token, so the loop stores before it advances. The
    // line state is not reset here, so calls in a row behave like successive lines of one text.
    h.BeginLine(line.c_str());
    // The bound ends the loop even if the scanner stops moving forward. The test then fails on a
    // wrong list instead of hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        tokens.push_back({h.TokenText(), static_cast<int>(h.TokenKind())});
        if (h.AtLineEnd())
            break;
        h.NextToken();
    }
    return tokens;
}

class Highlighter : public ::testing::Test {
protected:
    Highlighter()
    {
        // One word for each list. In the expected tokens below, main has kind 3, gl_MaxLights 4,
        // vec4 5 and uniform 6, while a word in no list has kind 1.
        h.AddWord("vec4", wkTypes);
        h.AddWord("main", wkFunctions);
        h.AddWord("uniform", wkKeywords);
        h.AddWord("gl_MaxLights", wkConstants);
        h.AddWord("gl_FragColor", wkVariables);
    }
    TSynHighlighterGLSL h;
};

} // namespace

TEST(WordHash, KnownValues)
{
    // Case counts: vec4 and Vec4 have different hashes.
    const std::pair<const char*, int> cases[] = {
        {"vec4", 701}, {"main", 489}, {"gl_FragColor", 170}, {"texture2D", 562}, {"Vec4", 403}};
    for (const auto& [word, hash] : cases)
        EXPECT_EQ(TSynHighlighterGLSL::WordHash(word), hash) << word;
    int length = 0;
    // Hashing stops at the first character that cannot be part of an identifier, so the dot gives
    // a length of 4.
    TSynHighlighterGLSL::WordHash("vec4.xyz", &length);
    EXPECT_EQ(length, 4);
}

TEST_F(Highlighter, TokenSequences)
{
    // The other kinds are 0 for comments, 7 for the end of the line, 8 for numbers, 9 for blanks,
    // 10 for symbols and 11 for directives. A comma counts as kind 1, operators such as <= come as
    // two tokens, and a # starts a directive in the middle of a line too, taking the rest of it,
    // comment included. In v.5 the dot belongs to the number, but in v.x it is a symbol.
    const std::pair<std::string, std::vector<Token>> cases[] = {
        {"vec4 v;", {{"vec4", 5}, {" ", 9}, {"v", 1}, {";", 10}, {"", 7}}},
        {"a, b", {{"a", 1}, {",", 1}, {" ", 9}, {"b", 1}, {"", 7}}},
        {"x=1.5f;", {{"x", 1}, {"=", 10}, {"1.5f", 8}, {";", 10}, {"", 7}}},
        {"v.x .5 v.5",
         {{"v", 1}, {".", 10}, {"x", 1}, {" ", 9}, {".5", 8}, {" ", 9}, {"v", 1}, {".5", 8}, {"", 7}}},
        {"a . b.", {{"a", 1}, {" ", 9}, {".", 10}, {" ", 9}, {"b", 1}, {".", 10}, {"", 7}}},
        {"-1-2", {{"-", 10}, {"1", 8}, {"-", 10}, {"2", 8}, {"", 7}}},
        {"a1.5", {{"a1", 1}, {".5", 8}, {"", 7}}},
        {"a[0].x", {{"a", 1}, {"[", 10}, {"0", 8}, {"]", 10}, {".", 10}, {"x", 1}, {"", 7}}},
        {"a # b", {{"a", 1}, {" ", 9}, {"# b", 11}, {"", 7}}},
        {"#define X 1 // note", {{"#define X 1 // note", 11}, {"", 7}}},
        {"x // c /* d", {{"x", 1}, {" ", 9}, {"// c /* d", 0}, {"", 7}}},
        {"a<=b/c", {{"a", 1}, {"<", 10}, {"=", 10}, {"b", 1}, {"/", 10}, {"c", 1}, {"", 7}}},
        {"/**/x", {{"/**/", 0}, {"x", 1}, {"", 7}}},
        {"uniform gl_MaxLights main",
         {{"uniform", 6}, {" ", 9}, {"gl_MaxLights", 4}, {" ", 9}, {"main", 3}, {"", 7}}},
        {"Main Vec4", {{"Main", 1}, {" ", 9}, {"Vec4", 1}, {"", 7}}},
        {"\t \x01x\"$'@\\`\x7f\xe4",
         {{"\t \x01", 9},
          {"x", 1},
          {"\"", 1},
          {"$", 1},
          {"'", 1},
          {"@", 1},
          {"\\", 1},
          {"`", 1},
          {"\x7f", 1},
          {"\xe4", 1},
          {"", 7}}},
        {"a\r\nb\nc", {{"a", 1}, {"\r\n", 9}, {"b", 1}, {"\n", 9}, {"c", 1}, {"", 7}}},
        {"", {{"", 7}}},
    };
    for (const auto& [line, expected] : cases) {
        // The cases share one highlighter, so a comment left open by one line would otherwise
        // colour the next.
        h.ResetLineState();
        EXPECT_EQ(Scan(h, line), expected) << line;
    }
}

// Each literal form of the GLSL grammar is one number token, and a malformed one ends where the grammar
// stops, the rest being scanned as usual.
TEST_F(Highlighter, NumberLiterals)
{
    // An exponent needs at least one digit, so 1e+ gives the number 1, then e and +. The u suffix
    // fits whole numbers only, and f or lf only those with a point or an exponent, hence 1f splits
    // but 1.0f does not. Without a hex digit after it, the x of 0x becomes an identifier. A second
    // point starts a new number: 1.2.3 is 1.2 and .3.
    const std::pair<std::string, std::vector<Token>> cases[] = {
        // whole literals
        {"0", {{"0", 8}}},
        {"42u", {{"42u", 8}}},
        {"017U", {{"017U", 8}}},
        {"0x1Fu", {{"0x1Fu", 8}}},
        {"0XdeadBEEF", {{"0XdeadBEEF", 8}}},
        {"0x1e5", {{"0x1e5", 8}}},
        {"1.0", {{"1.0", 8}}},
        {"1.", {{"1.", 8}}},
        {".5", {{".5", 8}}},
        {"1e-3", {{"1e-3", 8}}},
        {"1E+3", {{"1E+3", 8}}},
        {"1.0e5", {{"1.0e5", 8}}},
        {"1.e5", {{"1.e5", 8}}},
        {".5e2F", {{".5e2F", 8}}},
        {"2.0E+10f", {{"2.0E+10f", 8}}},
        {"1.0lf", {{"1.0lf", 8}}},
        {"3e2LF", {{"3e2LF", 8}}},
        {"09.5", {{"09.5", 8}}},
        {"09", {{"09", 8}}},
        // malformed or followed by something the literal cannot take
        {"1e", {{"1", 8}, {"e", 1}}},
        {"1e+", {{"1", 8}, {"e", 1}, {"+", 10}}},
        {"1e+x", {{"1", 8}, {"e", 1}, {"+", 10}, {"x", 1}}},
        {"0x", {{"0", 8}, {"x", 1}}},
        {"0xg", {{"0", 8}, {"xg", 1}}},
        {"1.2.3", {{"1.2", 8}, {".3", 8}}},
        {"1..2", {{"1.", 8}, {".2", 8}}},
        {"1f", {{"1", 8}, {"f", 1}}},
        {"1lf", {{"1", 8}, {"lf", 1}}},
        {"1.5u", {{"1.5", 8}, {"u", 1}}},
        {"1e5u", {{"1e5", 8}, {"u", 1}}},
        {"0x1Fuu", {{"0x1Fu", 8}, {"u", 1}}},
        {"1.0l", {{"1.0", 8}, {"l", 1}}},
        {"1.0Lf", {{"1.0", 8}, {"Lf", 1}}},
        {"1.0fx", {{"1.0f", 8}, {"x", 1}}},
        {"1.5e-", {{"1.5", 8}, {"e", 1}, {"-", 10}}},
        {"0x1F.5", {{"0x1F", 8}, {".5", 8}}},
    };
    for (const auto& [line, expected] : cases) {
        h.ResetLineState();
        std::vector<Token> withEnd = expected;
        // Each line closes with the end token, added here to keep the table short.
        withEnd.push_back({"", 7});
        EXPECT_EQ(Scan(h, line), withEnd) << line;
    }
}

TEST_F(Highlighter, BlockCommentsCarryAcrossLines)
{
    EXPECT_EQ(Scan(h, "x /* a"), (std::vector<Token>{{"x", 1}, {" ", 9}, {"/* a", 0}, {"", 7}}));
    // State 1 means that the line ended inside a block comment, and 0 that it did not.
    EXPECT_EQ(h.LineState(), 1);
    // An empty line yields no comment token but must pass the open state on.
    EXPECT_EQ(Scan(h, ""), (std::vector<Token>{{"", 7}}));
    EXPECT_EQ(h.LineState(), 1);
    EXPECT_EQ(Scan(h, "b */ c"), (std::vector<Token>{{"b */", 0}, {" ", 9}, {"c", 1}, {"", 7}}));
    EXPECT_EQ(h.LineState(), 0);

    // The star that opens the comment cannot also close it, so the slash after it is plain comment
    // text.
    Scan(h, "/*/ still");
    EXPECT_EQ(h.LineState(), 1);
    h.ResetLineState();

    // A directive takes its whole line, so a comment opening inside it does not reach the next
    // line.
    Scan(h, "#version 120 /* x");
    EXPECT_EQ(h.LineState(), 0);

    // Setting the state by hand lets scanning start at a line within a comment, without going
    // through the lines before it.
    h.SetLineState(1);
    EXPECT_EQ(Scan(h, "*/"), (std::vector<Token>{{"*/", 0}, {"", 7}}));
    EXPECT_EQ(h.LineState(), 0);
}

TEST_F(Highlighter, VariablesWinOverFunctionsAndTokenStartsAreOffsets)
{
    // The word is now in two lists, and the variable kind must be chosen although the function
    // entry was added later.
    h.AddWord("gl_FragColor", wkFunctions);
    h.BeginLine("  gl_FragColor");
    // The first token is the two blanks, so one step leads to the name, which starts at offset 2.
    h.NextToken();
    EXPECT_EQ(h.TokenKind(), TtkTokenKind::Variable);
    EXPECT_EQ(h.TokenStart(), 2);
    // Comparing addresses checks that it is the same attribute object and not an equal one.
    EXPECT_EQ(h.TokenAttribute(), &h.VarAttri());
}

TEST_F(Highlighter, WordListsHandleCollisionsDuplicatesAndClearing)
{
    // Find another word in the bucket of "vec3"; both must be recognised as types.
    std::string second;
    // Tries the 52 x 52 x 52 = 140,608 words of three letters and an x. The fixed x means that
    // vec3 itself can never be the match.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char a : letters)
        for (char b : letters)
            for (char c : letters) {
                const std::string candidate{a, b, c, 'x'};
                if (second.empty() &&
                    TSynHighlighterGLSL::WordHash("vec3") == TSynHighlighterGLSL::WordHash(candidate.c_str()))
                    second = candidate;
            }
    // Without a second word in the bucket, the checks below would prove nothing about collisions.
    ASSERT_FALSE(second.empty());
    h.AddWord("vec3", wkTypes);
    h.AddWord(second, wkTypes);
    // Both words share a bucket, so a lookup that compared only the hash or only the first entry
    // would go wrong.
    EXPECT_EQ(Scan(h, "vec3")[0].kind, 5);
    EXPECT_EQ(Scan(h, second)[0].kind, 5);

    h.AddWord("VEC3", wkTypes); // same bucket? only when the hash agrees; either way no crash
    h.AddWord("a.b", wkTypes);  // a stored word with a dot never matches
    EXPECT_EQ(Scan(h, "a")[0].kind, 1);

    // Clearing one list leaves the others intact, which the check on main at the end confirms.
    h.ClearWords(wkTypes);
    EXPECT_EQ(Scan(h, "vec4")[0].kind, 1);
    // The number 9 names no word list, and both clearing and adding must put up with it.
    h.ClearWords(9); // ignored
    h.AddWord("x", 9);
    EXPECT_EQ(Scan(h, "main")[0].kind, 3);
}

TEST(HighlighterAttributes, DefaultsOrderAndLookup)
{
    TSynHighlighterGLSL h;
    const std::tuple<const char*, TColor, TFontStyles> expected[] = {
        {"Comment", 32768, fsItalic},
        {"Identifier", 0, 0},
        {"Number", 16711680, 0},
        {"Var_ReservedWord", 128, 0},
        {"Const_ReservedWord", 128, 0},
        {"Func_ReservedWord", 128, fsBold},
        {"Type_ReservedWord", 0, fsBold},
        {"Quali_ReservedWord", 13107200, fsBold},
        {"Direct_ReservedWord", 32768, fsBold | fsItalic},
        {"Symbol", 0, 0},
    };
    for (int i = 0; i < 10; ++i) {
        const auto& [name, foreground, style] = expected[i];
        TSynHighlighterAttributes* a = h.AttributeByIndex(i);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Name(), name);
        EXPECT_EQ(a->Foreground(), foreground);
        EXPECT_EQ(a->Background(), clNone);
        EXPECT_EQ(a->Style(), style);
    }
    // An index outside 0 to 9 gives null on either side of the range.
    EXPECT_EQ(h.AttributeByIndex(10), nullptr);
    EXPECT_EQ(h.AttributeByIndex(-1), nullptr);
    std::vector<std::string> sorted;
    // This second way of counting through the attributes goes by name, while the index used above
    // follows a fixed order of its own.
    for (int i = 0; i < h.AttributeCount(); ++i)
        sorted.push_back(h.AttributeAt(i)->Name());
    EXPECT_EQ(sorted,
              (std::vector<std::string>{"Comment", "Const_ReservedWord", "Direct_ReservedWord",
                                        "Func_ReservedWord", "Identifier", "Number", "Quali_ReservedWord",
                                        "Symbol", "Type_ReservedWord", "Var_ReservedWord"}));
    // Only some roles have a default attribute. The symbol role gives null even though an
    // attribute called Symbol exists.
    EXPECT_EQ(h.DefaultAttribute(TSynAttributeRole::Keyword), &h.VarAttri());
    EXPECT_EQ(h.DefaultAttribute(TSynAttributeRole::Symbol), nullptr);
}

TEST(HighlighterAttributes, SaveAndLoadKeepEveryColourAndStyle)
{
    TSynHighlighterGLSL source;
    for (int i = 0; i < 10; ++i) {
        // The values differ from one attribute to the next, so two that were swapped while saving
        // or loading would be noticed.
        source.AttributeByIndex(i)->SetForeground(1000 + i);
        source.AttributeByIndex(i)->SetBackground(-5 - i);
        source.AttributeByIndex(i)->SetStyle(static_cast<TFontStyles>(i % 16));
    }
    TMemoryStream stream;
    source.SaveAttributes(stream);
    // The position stands behind the saved block and has to go back to its start before loading.
    stream.SetPosition(0);
    TSynHighlighterGLSL target;
    target.LoadAttributes(stream);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(target.AttributeByIndex(i)->Foreground(), 1000 + i);
        EXPECT_EQ(target.AttributeByIndex(i)->Background(), -5 - i);
        EXPECT_EQ(target.AttributeByIndex(i)->Style(), i % 16);
    }
}

TEST(HighlighterAttributes, LoadingIsForgivingAboutKeysAndCase)
{
    TSynHighlighterGLSL h;
    // Section and key names match in any case, blanks around the equals sign are allowed, and both
    // kinds of line ending work. A style of 17 keeps its low four bits, 17 - 16 = 1, which is
    // bold. A key that is absent or has a bad value leaves the present setting alone.
    h.ApplyAttributesText("[comment]\nstyle=1\n\n"                       // only Style: bold, colours kept
                          "[NUMBER]\r\nForeground = 255\r\nStyle=17\r\n" // only the low four bits
                          "[Symbol]\nForeground=abc\nBackground=$FF\n"   // bad value kept, hex accepted
                          "[Unknown]\nForeground=1\n");
    EXPECT_EQ(h.CommentAttri().Style(), fsBold);
    EXPECT_EQ(h.CommentAttri().Foreground(), 32768);
    EXPECT_EQ(h.NumberAttri().Foreground(), 255);
    EXPECT_EQ(h.NumberAttri().Style(), fsBold);
    EXPECT_EQ(h.SymbolAttri().Foreground(), 0);
    EXPECT_EQ(h.SymbolAttri().Background(), 255);
    // The colour under the unknown section must not end up in another attribute.
    EXPECT_EQ(h.IdentifierAttri().Foreground(), 0);
}

TEST(HighlighterAttributes, BlockThatEndsEarlyChangesNothing)
{
    TSynHighlighterGLSL h;
    // The length in front promises 64 bytes, but only 25 follow.
    TMemoryStream stream(std::string("\x40\0\0\0", 4) + "[Comment]\r\nForeground=1\r\n");
    EXPECT_THROW(h.LoadAttributes(stream), EEndOfStream);
    // The comment section in the block is complete and would set the colour to 1. It stays at its
    // default, so nothing is applied before the whole block has been read.
    EXPECT_EQ(h.CommentAttri().Foreground(), 32768);
}

TEST(HighlighterAttributes, ChangesNotifyListeners)
{
    TSynHighlighterGLSL h;
    int calls = 0;
    // The returned id is the handle needed to remove the listener again.
    const int id = h.AddChangeListener([&] { ++calls; });
    h.TypeAttri().SetForeground(5);
    h.TypeAttri().SetForeground(5); // no change, no call
    h.TypeAttri().SetStyle(fsUnderline);
    // Three calls but two notifications: setting a value that is already there stays silent.
    EXPECT_EQ(calls, 2);
    h.RemoveChangeListener(id);
    // A real change, so a listener still registered would raise the count to 3.
    h.TypeAttri().SetBackground(1);
    EXPECT_EQ(calls, 2);
}

TEST(HighlighterTexts, SampleAndFilter)
{
    const std::string& sample = TSynHighlighterGLSL::SampleText();
    EXPECT_EQ(sample.size(), 651u);
    // With 18 newlines and a brace as the last character, the sample has 19 lines and no newline
    // at its end.
    EXPECT_EQ(std::count(sample.begin(), sample.end(), '\n'), 18);
    EXPECT_EQ(sample.back(), '}');
    EXPECT_EQ(TSynHighlighterGLSL::DefaultFilter(), "OpenGL Shading Language (*.glsl)|*.GLSL");
    // The count matches 52 letters, 10 digits and the underscore, the characters a GLSL identifier
    // may hold.
    EXPECT_EQ(TSynHighlighterGLSL::IdentifierChars().size(), 63u);
}
