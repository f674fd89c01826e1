// The names a shader text declares, the comment test of the completion popup, and the number under a
// double click.
#include "core/language/uSourceScan.h"
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uUtils.h"

#include <gtest/gtest.h>

namespace {

const char* KindName(TSourceNameKind kind)
{
    switch (kind) {
    case TSourceNameKind::Variable:
        return "var";
    case TSourceNameKind::Function:
        return "func";
    case TSourceNameKind::Struct:
        return "struct";
    case TSourceNameKind::Parameter:
        return "param";
    case TSourceNameKind::Macro:
        return "macro";
    }
    return "?";
}

class SourceScan : public ::testing::Test {
protected:
    SourceScan()
    {
        for (const char* type : {"void", "int", "float", "vec2", "vec3", "vec4", "sampler2D"})
            scanner.AddWord(type, wkTypes);
        for (const char* keyword : {"uniform", "varying", "const", "in", "out", "struct", "return", "for"})
            scanner.AddWord(keyword, wkKeywords);
        for (const char* function : {"max", "dot", "texture2D"})
            scanner.AddWord(function, wkFunctions);
        scanner.AddWord("gl_FragColor", wkVariables);
    }
    // The names as «name:kind:type», in the order found.
    std::vector<std::string> Names(const std::string& text)
    {
        std::vector<std::string> result;
        for (const TSourceName& name : FindSourceNames(scanner, SplitLines(text)))
            result.push_back(name.Name + ":" + KindName(name.Kind) + ":" + name.TypeName);
        return result;
    }
    TSynHighlighterGLSL scanner;
};

} // namespace

TEST_F(SourceScan, DeclarationsOfEveryKind)
{
    using Names_ = std::vector<std::string>;
    const struct {
        const char* text;
        Names_ expected;
    } cases[] = {
        {"uniform sampler2D tex;\nvarying vec2 uv, uv2;\nconst float k = max(1.0, 2.0), m;",
         {"k:var:float", "m:var:float", "tex:var:sampler2D", "uv:var:vec2", "uv2:var:vec2"}},
        // A prototype and its definition give one function; parameters and locals are offered too.
        {"vec3 shade(in vec3 n, float k);\nvec3 shade(vec3 n, float k)\n{\n    float d = dot(n, n);\n"
         "    return n * d;\n}\nvoid main(void) {}",
         {"d:var:float", "k:param:float", "main:func:void", "n:param:vec3", "shade:func:vec3"}},
        // Members are no names of their own; variables of the struct are.
        {"struct Light {\n    vec3 pos;\n    float power;\n} sun, moon;\nLight lamp = Light(vec3(0.0), 1.0);",
         {"Light:struct:", "lamp:var:Light", "moon:var:Light", "sun:var:Light"}},
        {"#define LIGHTS 4\n#  define\tSCALE(x) (x)\n#ifdef LIGHTS\n#endif\n#defined_not 1",
         {"LIGHTS:macro:", "SCALE:macro:"}},
        {"// float hidden;\n/* vec4 alsoHidden;\n   float stillHidden; */ float shown;", {"shown:var:float"}},
        {"for (int i = 0, j = 1; i < 2; ++i) {}", {"i:var:int", "j:var:int"}},
        {"float[3] w;\nvec4 c[2], e;", {"c:var:vec4", "e:var:vec4", "w:var:float"}},
        // Uses, calls and database names declare nothing.
        {"x = max(a, b);\nvec4(1.0);\nreturn y;\nout vec4 gl_FragColor;\nfloat 2;", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names(c.text), c.expected) << c.text;
}

TEST_F(SourceScan, SurvivesAnyBytes)
{
    // Unbalanced brackets and stray bytes end the scan normally.
    const std::string text =
        std::string("struct { ) ] } } float\n\x80\xff vec4 ok;\nstruct S { float") + '\0' + "x";
    EXPECT_EQ(Names(text), (std::vector<std::string>{"S:struct:", "ok:var:vec4"}));
    EXPECT_TRUE(Names("").empty());
}

TEST_F(SourceScan, CommentsAtAColumn)
{
    const struct {
        const char* line;
        std::uint8_t state;
        int column;
        bool comment;
    } cases[] = {
        {"a // b", 0, 5, true},  {"a // b", 0, 0, false},   {"x */ y", 1, 0, true},
        {"x */ y", 1, 5, false}, {"/* a */ b", 0, 3, true}, {"/* a */ b", 0, 8, false},
        {"1.0e5", 0, 3, false},  {"", 1, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InComment(scanner, c.line, c.state, c.column), c.comment) << c.line << " @" << c.column;
}

TEST_F(SourceScan, NumberAtAColumn)
{
    const struct {
        const char* line;
        std::uint8_t state;
        int column;
        const char* number; // empty: none
    } cases[] = {
        {"x = 2.5e+10;", 0, 8, "2.5e+10"},
        {"x = 1.2.3;", 0, 8, ".3"}, // the grammar ends the first literal at the second dot
        {"x = 1e;", 0, 5, ""},      // "1" then the word "e"
        {"vec4 v;", 0, 3, ""},      // a name's digit
        {"#define S 4.0 // 1.5", 0, 11, "4.0"},
        {"a; // by 1.5", 0, 10, "1.5"},
        {"//4.0", 0, 2, "4.0"}, // right behind the comment's start
        {"a /* 0x1F */ b", 0, 7, "0x1F"},
        {"4.0 */ 3u", 1, 0, "4.0"}, // inside a block comment from the line before
        {"4.0 */ 3u", 1, 8, "3u"},
        {"x = 4.0;", 0, 8, ""}, // past the end
        {"x = 4.0;", 0, -1, ""},
    };
    for (const auto& c : cases) {
        const auto [start, length] = NumberAt(scanner, c.line, c.state, c.column);
        EXPECT_EQ(
            std::string(c.line).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)),
            c.number)
            << c.line << " @" << c.column;
    }
}
