// #include on the real compiler: the driver's messages about an included file name it and its line,
// the editor's own lines keep their numbers, and a program of nested includes draws.
#include "GLTestContext.h"

#include "gl/uFrameRenderer.h"
#include "gl/uShadertoySource.h"
#include "gl/uglShader.h"
#include "gl/uglUtils.h"
#include "support/TempDir.h"

#include <QColor>
#include <QImage>

#include <gmock/gmock.h>

#include <fstream>

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class ShaderIncludes : public GLTest {
protected:
    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((m_dir / name).parent_path());
        std::ofstream(m_dir / name, std::ios::binary) << text;
    }
    // Compiles `source` as if it were the file main.frag in the folder; the log's lines come back.
    std::vector<std::string> CompileLog(const std::string& source, bool* compiled = nullptr)
    {
        std::vector<std::string> log;
        TglShaderObject object(GL_FRAGMENT_SHADER, [&log](const TglShaderObject*, const std::string& line) {
            log.push_back(line);
        });
        object.Source = source;
        object.CompileSource = StageSource(GL_FRAGMENT_SHADER, source).Text;
        if (object.CompileSource == source)
            object.CompileSource.clear();
        object.Includes = {m_dir / "main.frag", {}};
        object.Compile();
        if (compiled)
            *compiled = object.Compiled();
        return log;
    }
    // The lines that start with `position`, e.g. "lib/common.glsl:2(".
    static bool Reported(const std::vector<std::string>& log, const std::string& position)
    {
        for (const std::string& line : log)
            if (line.rfind(position, 0) == 0 && line.find("error") != std::string::npos)
                return true;
        return false;
    }

    TempDir m_dir;
};

} // namespace

TEST_F(ShaderIncludes, ErrorsAreReportedInTheFileAndLineTheyAreIn)
{
    // The include's error on its line 3, the editor's own after the include on the line it has, for both
    // rules of "#line" (before and from GLSL 3.30) and for a wrapped Shadertoy shader.
    Write("lib/common.glsl",
          "// shared\nfloat shared1() { return 1.0; }\nfloat shared2() { return 2.0 * missingA; }\n");
    const struct {
        std::string text;
        int mainErrorLine;
    } cases[] = {
        {"#include \"lib/common.glsl\"\nvoid main() { gl_FragColor = vec4(missingB); }\n", 2},
        {"#version 130\n\n#include \"lib/common.glsl\"\nvoid main() { gl_FragColor = vec4(missingB); }\n", 4},
        {"#version 330\nout vec4 color;\n#include \"lib/common.glsl\"\nvoid main() { color = vec4(missingB); "
         "}\n",
         4},
        {"#include \"lib/common.glsl\"\n\nvoid mainImage(out vec4 c, in vec2 p) { c = vec4(missingB); }\n",
         3},
    };
    for (const auto& c : cases) {
        bool compiled = true;
        const std::vector<std::string> log = CompileLog(c.text, &compiled);
        EXPECT_FALSE(compiled) << c.text;
        EXPECT_TRUE(Reported(log, "lib/common.glsl:3(")) << c.text << ::testing::PrintToString(log);
        EXPECT_TRUE(Reported(log, "0:" + std::to_string(c.mainErrorLine) + "("))
            << c.text << ::testing::PrintToString(log);
    }
}

TEST_F(ShaderIncludes, AMissingIncludeIsAnErrorOnItsLineAndNothingCompiles)
{
    Write("a.glsl", "float a;\n\n#include \"gone.glsl\"\n");
    bool compiled = true;
    const std::vector<std::string> log = CompileLog("\n#include \"a.glsl\"\nvoid main() {}\n", &compiled);
    EXPECT_FALSE(compiled);
    // Where it lies, and the editor's #include it came through.
    EXPECT_THAT(log, Contains(AllOf(StartsWith("a.glsl:3(1): error: "), HasSubstr("gone.glsl"))));
    EXPECT_THAT(log, Contains(AllOf(StartsWith("0:2(1): error: "), HasSubstr("a.glsl"))));
}

TEST_F(ShaderIncludes, NestedIncludesLinkAndDraw)
{
    // The extension line of the innermost file moves up behind the #version, where the driver wants it.
    Write("shading/colors.glsl", "#include \"base.glsl\"\nvec4 Color() { return vec4(Base(), 1.0); }\n");
    Write(
        "shading/base.glsl",
        "#extension GL_ARB_shading_language_packing : enable\nvec3 Base() { return vec3(1.0, 0.5, 0.0); }\n");
    std::string log;
    TglShaderProgram program([&log](const TglShaderObject*, const std::string& line) { log += line + "\n"; });
    auto object = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER, program.OnLog);
    object->Source = "#version 130\nvoid unused() {}\n#include \"shading/colors.glsl\"\n"
                     "void main() { gl_FragColor = Color(); }\n";
    object->Includes = {m_dir / "main.frag", {}};
    program.Add(std::move(object));
    program.Link();
    ASSERT_TRUE(program.AllCompiled() && program.Linked()) << log;

    constexpr int kSize = 8;
    TgluFrameBufferObject target;
    target.SetWidth(kSize);
    target.SetHeight(kSize);
    target.Bind();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    program.Bind();
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    program.Unbind();
    const QImage image = TFrameRenderer::ReadPixels(kSize, kSize);
    target.Unbind();
    const QColor pixel = image.pixelColor(4, 4);
    EXPECT_EQ(pixel.red(), 255);
    EXPECT_NEAR(pixel.green(), 128, 1);
    EXPECT_EQ(pixel.blue(), 0);
}
