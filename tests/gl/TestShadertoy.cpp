// Shadertoy shaders on the real compiler: the wrapped text compiles, its errors are reported on the
// user's own lines, and the inputs reach the program and the pixels.
#include "GLTestContext.h"

#include "core/uLogLine.h"
#include "core/uShadertoy.h"
#include "gl/uFrameRenderer.h"
#include "gl/uShaderInputs.h"
#include "gl/uShadertoySource.h"
#include "gl/uStageCheck.h"
#include "gl/uglShader.h"
#include "gl/uglUtils.h"

#include <QColor>
#include <QImage>

#include <array>
#include <cmath>
#include <ctime>

namespace {

// The errors the log window reads from compiling `source` as wrapped for a driver of `driverVersion`.
std::vector<TLogLineError> WrappedErrors(const std::string& source, int driverVersion,
                                         bool* compiled = nullptr)
{
    const std::optional<TShadertoyWrap> wrap = WrapShadertoy(source, driverVersion);
    if (!wrap)
        return {};
    std::vector<std::string> log;
    TglShaderObject object(GL_FRAGMENT_SHADER,
                           [&log](const TglShaderObject*, const std::string& line) { log.push_back(line); });
    object.Source = wrap->Source;
    object.Compile();
    if (compiled)
        *compiled = object.Compiled();
    std::vector<TLogLineError> errors;
    for (const std::string& line : log)
        if (std::optional<TLogLineError> error = ParseLogLine(ShaderStageTag(GL_FRAGMENT_SHADER) + line))
            errors.push_back(*error);
    return errors;
}

class Shadertoy : public GLTest {
protected:
    // Both forms the wrapper writes: the driver's own version and the fallback for old drivers.
    std::array<int, 2> Versions() const { return {DriverGlslVersion(), 130}; }

    // A program of the wrapped `source` alone (the vertices go through the fixed pipeline).
    std::unique_ptr<TglShaderProgram> Program(const std::string& source)
    {
        auto program = std::make_unique<TglShaderProgram>(
            [this](const TglShaderObject*, const std::string& line) { Log += line + "\n"; });
        auto object = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER, program->OnLog);
        object->Source = StageSource(GL_FRAGMENT_SHADER, source).Text;
        program->Add(std::move(object));
        program->Link();
        return program;
    }

    std::string Log;
};

} // namespace

TEST_F(Shadertoy, DriverNamesItsGlslVersion)
{
    // Mesa's compatibility context offers 4.50 or later here; the wrapper then writes 4.20.
    EXPECT_GE(DriverGlslVersion(), 330);
    EXPECT_EQ(StageSource(GL_FRAGMENT_SHADER, "void mainImage(out vec4 c, in vec2 p) { c = vec4(1); }")
                  .WrappedVersion,
              ShadertoyGlslVersion(DriverGlslVersion()));
    EXPECT_EQ(StageSource(GL_VERTEX_SHADER, "void mainImage(out vec4 c, in vec2 p) { c = vec4(1); }")
                  .WrappedVersion,
              0);
}

TEST_F(Shadertoy, ErrorsAreReportedOnTheUsersLines)
{
    const struct {
        const char* text;
        int line;
    } cases[] = {
        // An undeclared name on line 3.
        {"void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n    fragColor = vec4(undeclared);\n}\n",
         3},
        // A pasted #version and precision line before it: both kept out of the way, the numbers kept.
        {"#version 300 es\nprecision highp float;\nfloat f = oops;\n"
         "void mainImage(out vec4 c, in vec2 p) { c = vec4(f); }",
         3},
        // A comment block before; the error on the last line, which has no line break.
        {"/* one\n two */\n// three\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(1); }\nint x = 1.5;",
         5},
        // A mainImage of the wrong form: the call in the wrapper's main is reported where it is defined.
        {"// header\n\nvoid mainImage(out vec4 c) { c = vec4(1); }\n", 3},
    };
    for (const int version : Versions())
        for (const auto& c : cases) {
            bool compiled = true;
            const std::vector<TLogLineError> errors = WrappedErrors(c.text, version, &compiled);
            EXPECT_FALSE(compiled) << version << "\n" << c.text;
            ASSERT_FALSE(errors.empty()) << version << "\n" << c.text;
            EXPECT_EQ(errors.front().Line, c.line) << version << "\n"
                                                   << c.text << "\n"
                                                   << errors.front().Message;
        }
}

TEST_F(Shadertoy, PastedShadersCompileWithEveryVersion)
{
    // What pasted shaders commonly hold: a #version and precision lines, the old time name, lookups
    // with a level of detail and by texel, and all inputs.
    const char* text =
        "#version 300 es\n"
        "precision highp float;\n"
        "precision mediump int;\n"
        "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
        "{\n"
        "    vec2 uv = fragCoord / iResolution.xy;\n"
        "    vec4 a = textureLod(iChannel1, uv, 0.0) + texelFetch(iChannel2, ivec2(0), 0);\n"
        "    vec4 b = texture(iChannel3, uv) * iChannelResolution[1].x * iChannelTime[2];\n"
        "    fragColor = a + b + iMouse + iDate + vec4(iGlobalTime + iTimeDelta + iFrameRate,\n"
        "                                            float(iFrame), iSampleRate, 1.0);\n"
        "}\n";
    for (const int version : Versions()) {
        bool compiled = false;
        const std::vector<TLogLineError> errors = WrappedErrors(text, version, &compiled);
        EXPECT_TRUE(compiled) << version;
        EXPECT_TRUE(errors.empty()) << version << ": " << errors.front().Message;
    }
}

TEST_F(Shadertoy, LiveCheckMarksTheUsersLine)
{
    const std::vector<TLogLineError> errors = CheckShaderStage(
        GL_FRAGMENT_SHADER, "void mainImage(out vec4 c, in vec2 p)\n{\n    c = vec4(nothing);\n}\n");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().Line, 3);
    EXPECT_EQ(errors.front().Stage, ssFragment);
    EXPECT_TRUE(
        CheckShaderStage(GL_FRAGMENT_SHADER, "void mainImage(out vec4 c, in vec2 p) { c = vec4(iTime); }")
            .empty());
}

TEST_F(Shadertoy, InputsReachTheProgram)
{
    // Every input used, so none is optimised away.
    const std::unique_ptr<TglShaderProgram> program = Program(
        "void mainImage(out vec4 c, in vec2 p)\n{\n"
        "    c = iResolution.xyzx + vec4(iTime, iTimeDelta, iFrameRate, float(iFrame)) + iMouse + iDate\n"
        "      + texture(iChannel0, p) + texture(iChannel1, p) + texture(iChannel2, p) + texture(iChannel3, "
        "p)\n"
        "      + vec4(iChannelResolution[0] + iChannelResolution[1] + iChannelResolution[2]\n"
        "             + iChannelResolution[3], iChannelTime[0] + iChannelTime[3] + iSampleRate);\n}\n");
    ASSERT_TRUE(program->AllCompiled() && program->Linked()) << Log;
    const GLuint id = program->ID();
    auto floats = [id](const char* name, int count) {
        std::array<float, 4> values{-7, -7, -7, -7};
        const GLint at = glGetUniformLocation(id, name);
        EXPECT_GE(at, 0) << name;
        glGetUniformfv(id, at, values.data());
        return std::vector<float>(values.begin(), values.begin() + count);
    };
    auto integer = [id](const char* name) {
        GLint value = -7;
        glGetUniformiv(id, glGetUniformLocation(id, name), &value);
        return value;
    };

    std::int64_t now = 0;
    TShaderInputs inputs([&now] { return now; });
    inputs.SetChannelSize(1, 256, 128);
    inputs.SetChannelSize(2, 0, 0);
    program->Bind();
    now = 2'000'000'000;
    inputs.FrameDrawn();
    now = 2'500'000'000;
    inputs.FrameDrawn();
    inputs.MousePressed(10, 20);
    inputs.Apply(id, 64, 32);
    EXPECT_EQ(floats("iResolution", 3), (std::vector<float>{64, 32, 1}));
    EXPECT_FLOAT_EQ(floats("iTime", 1)[0], 2.5f);
    EXPECT_FLOAT_EQ(floats("iTimeDelta", 1)[0], 0.5f);
    EXPECT_FLOAT_EQ(floats("iFrameRate", 1)[0], 2.0f);
    EXPECT_EQ(integer("iFrame"), 2);
    // The frame of the press: z and w positive.
    EXPECT_EQ(floats("iMouse", 4), (std::vector<float>{10, 20, 10, 20}));
    for (const int unit : {0, 1, 2, 3})
        EXPECT_EQ(integer(("iChannel" + std::to_string(unit)).c_str()), unit);
    EXPECT_EQ(floats("iChannelResolution[0]", 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(floats("iChannelResolution[1]", 3), (std::vector<float>{256, 128, 1}));
    EXPECT_EQ(floats("iChannelResolution[2]", 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(floats("iChannelTime[3]", 1)[0], 0.0f);
    EXPECT_EQ(floats("iSampleRate", 1)[0], 44100.0f);
    const std::vector<float> date = floats("iDate", 4);
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    EXPECT_EQ(date[0], static_cast<float>(local.tm_year + 1900));
    EXPECT_EQ(date[1], static_cast<float>(local.tm_mon));
    EXPECT_EQ(date[2], static_cast<float>(local.tm_mday));
    EXPECT_NEAR(date[3], local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 2.0);

    // A drag: xy follow the pointer, w turns negative once the press was drawn, z once released.
    inputs.FrameDrawn();
    inputs.SetMouse(30, 5);
    inputs.Apply(id, 64, 32);
    EXPECT_EQ(floats("iMouse", 4), (std::vector<float>{30, 5, 10, -20}));
    inputs.MouseReleased();
    inputs.SetMouse(50, 50); // a move without the button leaves iMouse alone
    inputs.Apply(id, 64, 32);
    EXPECT_EQ(floats("iMouse", 4), (std::vector<float>{30, 5, -10, -20}));
    program->Unbind();
}

TEST_F(Shadertoy, DrawnOnAQuadGivesTheExpectedPixels)
{
    // Red from the texture on unit 0, green from the time, blue left of the pressed point.
    const std::unique_ptr<TglShaderProgram> program =
        Program("void mainImage(out vec4 fragColor, in vec2 fragCoord)\n{\n"
                "    float left = fragCoord.x < iMouse.z ? 1.0 : 0.0;\n"
                "    fragColor = vec4(texture(iChannel0, vec2(0.5)).r, iTime / 10.0, left, 1.0);\n}\n");
    ASSERT_TRUE(program->AllCompiled() && program->Linked()) << Log;

    constexpr int kSize = 64;
    std::int64_t now = 0;
    TShaderInputs inputs([&now] { return now; });
    now = 5'000'000'000;
    inputs.MousePressed(16, 40);

    TgluFrameBufferObject target;
    target.SetWidth(kSize);
    target.SetHeight(kSize);
    target.Bind();
    // Bound after the buffer was made, which binds a texture of its own.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::array<unsigned char, 4> texel = {204, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    program->Bind();
    inputs.Apply(program->ID(), kSize, kSize);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    program->Unbind();
    const QImage image = TFrameRenderer::ReadPixels(kSize, kSize);
    target.Unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);

    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    const QColor left = image.pixelColor(5, 30), right = image.pixelColor(40, 30);
    EXPECT_TRUE(near(left, QColor(204, 128, 255))) << left.name().toStdString();
    EXPECT_TRUE(near(right, QColor(204, 128, 0))) << right.name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(15, 60), QColor(204, 128, 255)));
    EXPECT_TRUE(near(image.pixelColor(16, 60), QColor(204, 128, 0)));
}
