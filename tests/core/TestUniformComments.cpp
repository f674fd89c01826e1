/*
 * Checks how a comment behind a uniform declaration is read as default values, a range and a
 * colour mark. ParseUniformComment judges the text of one comment, and FindUniformComments walks a
 * whole shader source and maps uniform names to such comments. The tests compare complete results,
 * then feed both functions damaged and random text, which must not raise an exception.
 */
#include "core/uUniformComments.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using TRange = std::pair<double, double>;

// An expected nullopt means an ordinary comment. That differs from a TUniformComment without
// values, which "COLOUR" alone gives.
struct TCommentCase {
    const char* text;
    std::optional<TUniformComment> expected;
};

TUniformComment Comment(std::vector<double> values, std::optional<TRange> range = {}, bool colour = false)
{
    return {std::move(values), range, colour};
}

} // namespace

TEST(UniformComments, CommentFormAndJunk)
{
    // The whole text has to fit: at most four values, one range and the colour word, in free order
    // and letter case. One foreign piece makes it an ordinary comment, so "3 times the radius"
    // does not yield 3.
    const TCommentCase cases[] = {
        {" 0.5 [0, 4]", Comment({0.5}, TRange{0, 4})},
        {"8 [1, 64]", Comment({8}, TRange{1, 64})},
        {" color 1 0.5 0", Comment({1, 0.5, 0}, {}, true)},
        {"COLOUR", Comment({}, {}, true)},
        {"1,0.5,0 colour", Comment({1, 0.5, 0}, {}, true)},
        {"[0 10] 3", Comment({3}, TRange{0, 10})},   // range first, blank inside
        {"[ -1 , 1 ]", Comment({}, TRange{-1, 1})},  // blanks around the brackets' numbers
        {"2[0,4]", Comment({2}, TRange{0, 4})},      // a bracket ends a number
        {"+1 -2 .5 3e1", Comment({1, -2, 0.5, 30})}, // four values, every number form
        {"true", Comment({1})},
        {"False", Comment({0})},
        {"\t5\r", Comment({5})},                  // a CR LF line's CR
        {"[4, 0] 1", Comment({1}, TRange{0, 4})}, // turned round
        {"[2, 2] 1", Comment({1})},               // an empty range is dropped
        // Ordinary comments: anything else anywhere, or nothing.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"speed of the wave", std::nullopt},
        {"3 times the radius", std::nullopt},
        {"1 2 3 4 5", std::nullopt}, // five values
        {"0.5x", std::nullopt},
        {"1..2", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1e", std::nullopt},
        {"1e999", std::nullopt}, // not finite
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x10", std::nullopt},
        {"[0, 1", std::nullopt}, // unclosed
        {"[0]", std::nullopt},
        {"[0, 1, 2]", std::nullopt},
        {"[0, 1] [2, 3]", std::nullopt}, // two ranges
        {"[0, 1]x", std::nullopt},
        {"colors", std::nullopt},
        {"1 // 2", std::nullopt},
        {"\xff\xfe 1", std::nullopt},
    };
    for (const TCommentCase& c : cases)
        EXPECT_EQ(ParseUniformComment(c.text), c.expected) << "comment: [" << c.text << "]";
}

TEST(UniformComments, DeclarationsGetTheCommentOfTheirLine)
{
    // One comment serves every name its line declares, so a, b and c all get 8 with the range 1 to
    // 64; the array size of b and the initial value of c play no part.
    const char* source = "#version 120\n"
                         "uniform float speed; // 0.5 [0, 4]\n"
                         "uniform lowp vec3 tint = vec3(1.0, 0.0, 0.0);  // color\n"
                         "uniform int a, b[2], c = 3; // 8 [1, 64]\n"
                         "uniform float plain; // just a remark\n"
                         "uniform float nextLine;\n"
                         "// 7\n"
                         "uniform float spread\n"
                         "    ; // 2\n" // the comment follows the semicolon's line
                         "/* uniform float hidden; // 1 */\n"
                         "#define FAKE uniform float macro; // 1\n"
                         "uniform Block { float member; } block; // 1\n"
                         "layout(location = 3) uniform float placed; // 9\n"
                         "uniform float speed; // 99\n" // declared again: the first comment stays
                         "uniform float last; // 4";    // no line break at the end
    const std::map<std::string, TUniformComment> comments = FindUniformComments(source);
    // Absent on purpose are plain, whose comment is prose, nextLine, whose comment stands a line
    // too low, and the names inside a block comment, a macro and a uniform block. Comparing whole
    // maps catches a surplus name as well as a missing one.
    const std::map<std::string, TUniformComment> expected{
        {"speed", Comment({0.5}, TRange{0, 4})},
        {"tint", Comment({}, {}, true)},
        {"a", Comment({8}, TRange{1, 64})},
        {"b", Comment({8}, TRange{1, 64})},
        {"c", Comment({8}, TRange{1, 64})},
        {"spread", Comment({2})},
        {"placed", Comment({9})},
        {"last", Comment({4})},
    };
    EXPECT_EQ(comments, expected);
}

TEST(UniformComments, AnyBytesAreReadWithoutHarm)
{
    // Unclosed comments, a declaration that never ends, and random bytes.
    for (const char* text : {"uniform float a // 1", "/* uniform float a; // 1", "uniform", "uniform ;// 1",
                             "uniform float a;//", "uniform [[[ a; // 1", "uniform )))a; // 1", "#\\"})
        EXPECT_NO_THROW(FindUniformComments(text)) << text;
    // A name counts only once its semicolon is found, and a semicolon without a name gives no
    // entry either.
    EXPECT_TRUE(FindUniformComments("uniform float a // 1").empty());
    EXPECT_TRUE(FindUniformComments("uniform ;// 1").empty());

    // The fixed seed gives the same random sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // Characters of the shader grammar form comments, brackets and directives far more often than
    // arbitrary bytes would, and so reach deeper into the scan.
    const std::string alphabet = "uniform float;/[]*, 0.5\n#{}=()";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        // Odd rounds take any byte value, zero included, and even rounds take the alphabet: 150
        // texts of 200 characters each way.
        for (int i = 0; i < 200; ++i)
            text += round % 2 ? static_cast<char>(byte(random)) : alphabet[pick(random)];
        // The results are ignored, as random text has no known answer; only an exception fails the
        // round.
        EXPECT_NO_THROW(FindUniformComments(text));
        EXPECT_NO_THROW(ParseUniformComment(text));
    }
}
