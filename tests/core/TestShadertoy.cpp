// Recognising a pasted Shadertoy shader and wrapping it into a complete fragment shader.
#include "core/uShadertoy.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kImage = "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                               "{\n"
                               "    fragColor = vec4(fragCoord / iResolution.xy, 0.5, 1.0);\n"
                               "}\n";

// The lines of `text` that follow the first "#line" directive, up to the second.
std::vector<std::string> UserPart(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = text.find("#line ");
    start = text.find('\n', start) + 1;
    const std::size_t end = text.find("#line ", start);
    for (std::size_t at = start; at < end;) {
        const std::size_t next = text.find('\n', at);
        lines.push_back(text.substr(at, next - at));
        at = next + 1;
    }
    return lines;
}

} // namespace

TEST(Shadertoy, DetectsMainImageWithoutMain)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {kImage, true},
        {"void mainImage( out vec4 c, in vec2 p ) { c = vec4(1); }", true},
        // A definition over several lines, with comments between the name and the body.
        {"void mainImage(out vec4 c,\n   in vec2 p) /* body: */\n{ c = vec4(0); }", true},
        // Comments and directives that mention main are no definitions of it.
        {"// void main() { }\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(0); }", true},
        {"/* void main()\n{ } */ void mainImage(out vec4 c, in vec2 p) { c = vec4(0); }", true},
        {"#define main() foo\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(0); }", true},
        {"#version 300 es\nprecision highp float;\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(0); }",
         true},
        // A shader of its own: main defined, mainImage only a helper.
        {"void mainImage(out vec4 c, in vec2 p) { c = vec4(0); }\nvoid main() { mainImage(gl_FragColor, "
         "gl_FragCoord.xy); }",
         false},
        {"void main() { gl_FragColor = vec4(1); }", false},
        {"", false},
        // No definition: a prototype, a call, a comment, a name that only begins alike.
        {"void mainImage(out vec4 c, in vec2 p);", false},
        {"// void mainImage(out vec4 c, in vec2 p) { }", false},
        {"void mainImage2(out vec4 c, in vec2 p) { c = vec4(0); }", false},
        {"void f() { mainImage(c, p); }", false},
        // An unfinished text while typing.
        {"void mainImage(out vec4 c, in vec2 p", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsShadertoyShader(c.text), c.expected) << c.text;
}

TEST(Shadertoy, VersionFollowsTheDriver)
{
    const std::pair<int, int> cases[] = {{460, 420}, {450, 420}, {420, 420}, {410, 410},
                                         {330, 330}, {150, 130}, {130, 130}, {120, 130}};
    for (const auto& [driver, expected] : cases)
        EXPECT_EQ(ShadertoyGlslVersion(driver), expected) << driver;
}

TEST(Shadertoy, WrapKeepsTheUserTextBetweenPreludeAndMain)
{
    for (const int driver : {450, 130}) {
        const std::optional<TShadertoyWrap> wrap = WrapShadertoy(kImage, driver);
        ASSERT_TRUE(wrap) << driver;
        const std::string& text = wrap->Source;
        EXPECT_EQ(text.rfind("#version " + std::to_string(wrap->Version) + "\n", 0), 0u) << text;
        for (const char* input :
             {"uniform vec3 iResolution;", "uniform float iTime;", "uniform float iTimeDelta;",
              "uniform float iFrameRate;", "uniform int iFrame;", "uniform vec4 iMouse;",
              "uniform vec4 iDate;", "uniform sampler2D iChannel0;", "uniform sampler2D iChannel3;",
              "uniform vec3 iChannelResolution[4];", "uniform float iChannelTime[4];",
              "uniform float iSampleRate;", "#define iGlobalTime iTime"})
            EXPECT_NE(text.find(input), std::string::npos) << input;
        // The user's lines follow the first #line unchanged, then main calls mainImage.
        const std::vector<std::string> expected = {
            "void mainImage(out vec4 fragColor, in vec2 fragCoord)", "{",
            "    fragColor = vec4(fragCoord / iResolution.xy, 0.5, 1.0);", "}", ""};
        EXPECT_EQ(UserPart(text), expected);
        const std::string colour = driver >= 330 ? "shadeforge_FragColor = color" : "gl_FragColor = color";
        EXPECT_NE(text.find("mainImage(color, gl_FragCoord.xy); " + colour), std::string::npos) << text;
        EXPECT_EQ(text.find("out vec4 shadeforge_FragColor;") != std::string::npos, driver >= 330);
    }
}

TEST(Shadertoy, PastedVersionLineMakesWayForTheWrappersOwn)
{
    const std::optional<TShadertoyWrap> wrap =
        WrapShadertoy("// from the site\n#version 300 es\nprecision highp float;\n"
                      "void mainImage(out vec4 c, in vec2 p) { c = vec4(1); }",
                      450);
    ASSERT_TRUE(wrap);
    // One #version only, the line kept blank so the lines after it keep their numbers; the precision
    // statement stays (desktop GLSL accepts it).
    EXPECT_EQ(wrap->Source.find("#version", 1), std::string::npos);
    const std::vector<std::string> expected = {"// from the site", "", "precision highp float;",
                                               "void mainImage(out vec4 c, in vec2 p) { c = vec4(1); }"};
    EXPECT_EQ(UserPart(wrap->Source), expected);
}

TEST(Shadertoy, LineDirectivesNumberTheUserLinesFromOne)
{
    // GLSL 3.30 made #line name the next line; before, it named the line before it.
    EXPECT_EQ(LineDirectiveFor(420, 1), 1);
    EXPECT_EQ(LineDirectiveFor(330, 7), 7);
    EXPECT_EQ(LineDirectiveFor(130, 1), 0);
    // The main after the text is numbered as the line that defines mainImage.
    const std::optional<TShadertoyWrap> wrap =
        WrapShadertoy("// a\n\n/* b\n*/ void mainImage(out vec4 c, in vec2 p)\n{ c = vec4(1); }", 450);
    ASSERT_TRUE(wrap);
    const std::size_t last = wrap->Source.rfind("#line ");
    EXPECT_EQ(wrap->Source.substr(last, 8), "#line 4\n");
}

TEST(Shadertoy, OtherTextsAreNotWrapped)
{
    EXPECT_FALSE(WrapShadertoy("void main() { gl_FragColor = vec4(1); }", 450));
    EXPECT_FALSE(WrapShadertoy("", 450));
}

TEST(Shadertoy, InputsForCompletionAreTheDeclaredOnes)
{
    const std::optional<TShadertoyWrap> wrap = WrapShadertoy(kImage, 450);
    ASSERT_TRUE(wrap);
    for (const TShadertoyInput& input : ShadertoyInputs()) {
        EXPECT_FALSE(input.Description.empty());
        EXPECT_NE(wrap->Source.find(std::string(input.Name)), std::string::npos) << input.Name;
    }
}
