// The values of a program's own uniforms on the real driver: what a link reports and the comments give,
// values that reach the drawn pixels and survive a relink, and their text form.
#include "GLTestContext.h"

#include "gl/uFrameRenderer.h"
#include "gl/uScene.h"
#include "gl/uUniformValues.h"
#include "gl/uglObjects.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"
#include "support/TempDir.h"

#include <QColor>
#include <QImage>

#include <random>

namespace {

constexpr int kSize = 128;

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

class UniformValues : public GLTest {
protected:
    // A scene of one unlit cube that fills the middle of the frame, drawn with the shader switch on.
    void SetUp() override
    {
        GLTest::SetUp();
        Program = std::make_unique<TglShaderProgram>();
        auto cube = std::make_unique<TglCube>();
        cube->Matrix = ScaleMatrix({3, 3, 3});
        Scene.AddNode(Scene.Root(), std::move(cube));
        Scene.Switches.FrontMode = Scene.Switches.BackMode = 2;
        Scene.Switches.Shader = true;
        Scene.Camera.RotX = Scene.Camera.RotY = 0;
        Renderer.Uniforms = &Values;
    }
    void TearDown() override
    {
        Scene.ReleaseGLObjects();
        Program.reset();
    }

    // Replaces the program's shaders with this fragment shader, links, and reads the uniforms.
    void Link(const std::string& fragment)
    {
        Program->Clear();
        auto object = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER);
        object->Source = fragment;
        Program->Add(std::move(object));
        Program->Link();
        ASSERT_TRUE(Program->Linked()) << fragment;
        Values.Rebuild(*Program);
    }

    // The colour a little off the middle of the frame (the axis markers start in the middle).
    QColor Drawn()
    {
        const QImage image = Renderer.RenderImage(Scene, Program.get(), nullptr, kSize, kSize);
        return image.pixelColor(kSize / 2 - 12, kSize / 2 + 12);
    }

    TglTextureList Textures;
    TScene Scene{Textures};
    TFrameRenderer Renderer;
    std::unique_ptr<TglShaderProgram> Program; // needs the context current
    TUniformValues Values;
};

const char* kTintShader = "#version 110\n"
                          "uniform vec3 tint; // color 0 1 0\n"
                          "uniform float gain; // 1 [0, 2]\n"
                          "void main() { gl_FragColor = vec4(tint * gain, 1.0); }\n";

TEST_F(UniformValues, ValuesReachThePixelsAndSurviveARelinkOfTheSameNameAndType)
{
    Link(kTintShader);
    EXPECT_TRUE(Near(Drawn(), Qt::green)) << Drawn().name().toStdString(); // the comment's default

    ASSERT_TRUE(Values.Set("tint", {1, 0, 0, 0}));
    EXPECT_TRUE(Near(Drawn(), Qt::red)) << Drawn().name().toStdString();
    ASSERT_TRUE(Values.Set("gain", {0.5, 0, 0, 0}));
    EXPECT_TRUE(Near(Drawn(), QColor(128, 0, 0))) << Drawn().name().toStdString();

    // The same names and types after a relink keep their values, even with another comment.
    Link("#version 110\nuniform float gain; // 2\nuniform vec3 tint;\n"
         "void main() { gl_FragColor = vec4(tint * gain, 1.0); }\n");
    EXPECT_TRUE(Near(Drawn(), QColor(128, 0, 0))) << Drawn().name().toStdString();

    // A type that changed takes its new default; Reset brings every default back.
    Link("#version 110\nuniform vec4 tint; // 0 0 1 1\nuniform float gain;\n"
         "void main() { gl_FragColor = tint * gain; }\n");
    EXPECT_EQ(Values.Find("tint")->Value, (std::array<double, 4>{0, 0, 1, 1}));
    EXPECT_TRUE(Near(Drawn(), QColor(0, 0, 128))) << Drawn().name().toStdString();
    Values.Reset();
    EXPECT_TRUE(Near(Drawn(), Qt::black)) << Drawn().name().toStdString(); // gain's default is 0
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(UniformValues, SamplerDrawsTheChosenTextureSlotOnAUnitOfItsOwn)
{
    TempDir folder;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "orange.png").string())));
    Textures.AddSlot();
    Textures.AddSlot();
    ASSERT_TRUE(Textures.LoadSlot(1, folder / "orange.png", false));
    Values.TextureList = &Textures;

    Link("#version 110\nuniform sampler2D pic;\n"
         "void main() { gl_FragColor = texture2D(pic, vec2(0.5)) + vec4(0.0, 0.0, 0.0, 1.0); }\n");
    EXPECT_TRUE(Near(Drawn(), Qt::black)) << Drawn().name().toStdString(); // unit 0 holds nothing
    Values.Set("pic", {1, 0, 0, 0});
    EXPECT_TRUE(Near(Drawn(), QColor(200, 100, 50))) << Drawn().name().toStdString();
    // The objects' units stay theirs, and an empty slot leaves the shader's own unit.
    GLint unit0 = -1;
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit0);
    EXPECT_EQ(unit0, 0);
    Values.Set("pic", {0, 0, 0, 0});
    EXPECT_TRUE(Near(Drawn(), Qt::black)) << Drawn().name().toStdString();

    // A deleted slot before the chosen one: the choice follows its texture down.
    Values.Set("pic", {1, 0, 0, 0});
    Textures.DeleteSlot(0);
    Values.RenumberTextureSlots(0);
    EXPECT_EQ(Values.Find("pic")->Value[0], 0);
    EXPECT_TRUE(Near(Drawn(), QColor(200, 100, 50))) << Drawn().name().toStdString();
    Textures.DeleteSlot(0);
    Values.RenumberTextureSlots(0);
    EXPECT_EQ(Values.Find("pic")->Value[0], -1);
    Textures.Clear();
}

TEST_F(UniformValues, LinkListsTheUniformsWithAControlAndTheirDefaults)
{
    Link("#version 120\n"
         "uniform float u_time;\n"
         "uniform vec2 iResolution;\n"
         "uniform vec3 u_lightColor;\n" // the scene sets it
         "uniform float speed = 3.0;\n" // the initializer beyond [0, 1] widens the range
         "uniform int steps; // 8 [1, 64]\n"
         "uniform bool on; // true\n"
         "uniform ivec2 cells; // 2\n"     // one number for every component
         "uniform vec4 lineColour;\n"      // a colour by its name
         "uniform vec3 dir; // color\n"    // ... or by its comment
         "uniform vec2 offset; // color\n" // a vec2 is no colour
         "uniform sampler2D tex;\n"
         "uniform float weights[2];\n"
         "uniform mat2 turn;\n"
         "uniform float unused;\n"
         "void main() {\n"
         "  vec4 c = texture2D(tex, vec2(0.5)) * speed * float(steps) * lineColour;\n"
         "  c.xy += u_time * iResolution + offset + vec2(cells) + weights[0] + weights[1] + turn[0];\n"
         "  c.xyz += dir + u_lightColor;\n"
         "  gl_FragColor = on ? c : vec4(0.0);\n"
         "}\n");
    std::vector<std::string> names;
    for (const TUniformValue& uniform : Values.Uniforms())
        names.push_back(uniform.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"cells", "dir", "lineColour", "offset", "on", "speed", "steps",
                                               "tex"}));

    const TUniformValue* speed = Values.Find("speed");
    EXPECT_EQ(speed->Kind, TUniformKind::Float);
    EXPECT_EQ(speed->Value[0], 3.0);
    EXPECT_EQ(speed->Min, 0);
    EXPECT_EQ(speed->Max, 3.0);
    const TUniformValue* steps = Values.Find("steps");
    EXPECT_EQ(steps->Kind, TUniformKind::Int);
    EXPECT_EQ(steps->Value[0], 8);
    EXPECT_EQ(std::pair(steps->Min, steps->Max), std::pair(1.0, 64.0));
    EXPECT_EQ(Values.Find("on")->Kind, TUniformKind::Bool);
    EXPECT_EQ(Values.Find("on")->Value[0], 1);
    EXPECT_EQ(Values.Find("cells")->Value, (std::array<double, 4>{2, 2, 2, 2}));
    EXPECT_EQ(Values.Find("cells")->Max, 100);
    EXPECT_TRUE(Values.Find("lineColour")->Colour);
    EXPECT_TRUE(Values.Find("dir")->Colour);
    EXPECT_FALSE(Values.Find("offset")->Colour);
    EXPECT_EQ(Values.Find("tex")->Kind, TUniformKind::Sampler);
    EXPECT_EQ(Values.Find("tex")->Value[0], -1);
}

TEST_F(UniformValues, TextFormRoundTripsAndWaitsForTheProgram)
{
    Link(kTintShader);
    Values.Set("tint", {0.25, 1e-7, 1, 0});
    Values.Set("gain", {1.5, 0, 0, 0});
    const std::string text = Values.WriteText();
    EXPECT_EQ(text, "gain float 1.5\ntint vec3 0.25 1e-07 1\n");

    // Read before the program is linked, the values wait for it and are written back as read.
    TUniformValues later;
    EXPECT_EQ(later.ReadText(text + "other int 7\n"), 3);
    EXPECT_EQ(later.WriteText(), "gain float 1.5\nother int 7\ntint vec3 0.25 1e-07 1\n");
    later.Rebuild(*Program);
    EXPECT_EQ(later.WriteText(), text); // after a link: the program's uniforms
    EXPECT_EQ(later.Find("tint")->Value, (std::array<double, 4>{0.25, 1e-7, 1, 0}));

    // Lines that do not fit are skipped, the rest is taken.
    TUniformValues junk;
    EXPECT_EQ(junk.ReadText("gain float 2\r\n"
                            "tint vec3 1 2\n"     // too few
                            "tint vec3 1 2 3 4\n" // too many
                            "tint mat3 1\n"       // no type of ours
                            "9lives float 1\n"    // no name
                            "gain float nan\n"
                            "gain float 1e999\n"
                            "tex sampler2D -2\n"
                            "tex sampler2D 3\n"
                            "\n \xff\xfe\x01 float 1\n"
                            "steps int 2.6\n"), // rounded
              3);
    junk.Rebuild(*Program);
    EXPECT_EQ(junk.Find("gain")->Value[0], 2);
    EXPECT_EQ(junk.Find("tint")->Value, (std::array<double, 4>{0, 1, 0, 0})); // its default

    // Random bytes, and a text beyond the limits, are read without harm.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string noise;
    for (int i = 0; i < 20000; ++i)
        noise += static_cast<char>(byte(random));
    EXPECT_NO_THROW(junk.ReadText(noise));
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "v" + std::to_string(i) + " float 1\n";
    EXPECT_EQ(junk.ReadText(many), 1024);
}

TEST_F(UniformValues, AssignmentsFromTheCommandLine)
{
    Link("#version 110\n"
         "uniform vec3 tint;\nuniform float gain;\nuniform int steps;\nuniform bool on;\nuniform sampler2D "
         "tex;\n"
         "void main() { gl_FragColor = texture2D(tex, vec2(0.5)) + vec4(tint * gain * float(steps), on);"
         " }\n");
    struct TCase {
        const char* assignment;
        bool fits;
    };
    const TCase cases[] = {
        {"gain=2", true},      {"gain = -0.5", true}, {"tint=1,0,0", true},    {"tint=1 0.5 0", true},
        {"tint=0.5", true},    {"steps=12", true},    {"on=true", true},       {"on=0", true},
        {"tex=3", true},       {"tex=-1", true},      {"gain", false},         {"=2", false},
        {"nothing=1", false},  {"u_time=1", false},   {"gain=", false},        {"gain=x", false},
        {"gain=1,2", false},   {"tint=1,0", false},   {"tint=1,2,3,4", false}, {"steps=1.5", false},
        {"on=2", false},       {"on=yes", false},     {"tex=-2", false},       {"tex=0.5", false},
        {"gain=1e999", false}, {"gain=nan", false},
    };
    for (const TCase& c : cases) {
        const std::string message = Values.Assign(c.assignment);
        EXPECT_EQ(message.empty(), c.fits) << c.assignment << ": " << message;
    }
    Values.Assign("tint=1,0.5,0");
    EXPECT_EQ(Values.Find("tint")->Value, (std::array<double, 4>{1, 0.5, 0, 0}));
    Values.Assign("tint=0.25");
    EXPECT_EQ(Values.Find("tint")->Value, (std::array<double, 4>{0.25, 0.25, 0.25, 0.25}));
    // The message names what did not fit.
    EXPECT_NE(Values.Assign("tint=1,0").find("tint (vec3)"), std::string::npos);
    EXPECT_NE(Values.Assign("nothing=1").find("nothing"), std::string::npos);
}

} // namespace
