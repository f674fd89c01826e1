// A project's scene read into the scene model and drawn by the frame renderer into an offscreen
// framebuffer, with no widget anywhere: this test program links Qt Gui only.
#include "GLTestContext.h"

#include "core/uCanvasTemplates.h"
#include "gl/uFrameRenderer.h"
#include "gl/uProjectFile.h"
#include "gl/uScene.h"
#include "gl/uShaderInputs.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"
#include "support/TempDir.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

namespace {

constexpr int kSize = 256;

// Where a scene point lands in a kSize x kSize frame (top-left origin) for the scene's camera.
QPoint FramePoint(const TScene& scene, const TgluVector3f& point)
{
    const TSceneCamera& camera = scene.Camera;
    TgluMatrix4f modelView = TranslationMatrix({0, 0, camera.Distance});
    modelView = MatrixMultiply(modelView, RotationMatrix({1, 0, 0}, camera.RotX));
    modelView = MatrixMultiply(modelView, RotationMatrix({0, 1, 0}, camera.RotY));
    modelView = MatrixMultiply(modelView, TranslationMatrix(camera.Target));
    const float in[4] = {point.x, point.y, point.z, 1};
    float eye[4] = {};
    for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k)
            eye[row] += modelView[static_cast<std::size_t>(k * 4 + row)] * in[k];
    const double f = 1.0 / std::tan(45.0 * std::numbers::pi / 360.0);
    const double ndcX = f * eye[0] / -eye[2];
    const double ndcY = f * eye[1] / -eye[2];
    return {static_cast<int>(std::lround((ndcX + 1) / 2 * kSize)),
            static_cast<int>(std::lround((1 - ndcY) / 2 * kSize))};
}

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 &&
           std::abs(a.blue() - b.blue()) <= 6;
}

class SceneRendering : public GLTest {
protected:
    // A project file whose scene holds one red cube, named "box", to the right of the origin.
    std::filesystem::path WriteProject()
    {
        TglTextureList textures;
        TScene scene(textures);
        auto cube = std::make_unique<TglCube>();
        cube->Name = "box";
        cube->Color = {1, 0, 0, 1};
        cube->Matrix = TranslationMatrix(kCubeCentre);
        scene.AddNode(scene.Root(), std::move(cube));
        scene.Switches.FrontMode = scene.Switches.BackMode = 2;
        const std::filesystem::path file = Dir / "scene.sfp";
        TFileStream stream(file, TFileStream::Mode::Create);
        WriteProjectHeader(stream, {"", "", ""});
        scene.WriteToStream(stream);
        textures.WriteTextureBlock(stream, (Dir / "texture").string() + "/");
        return file;
    }

    void ReadProject(const std::filesystem::path& file)
    {
        TFileStream stream(file, TFileStream::Mode::Read);
        TProjectData data = ReadProjectData(stream);
        Scene.CreatePostProcessBuffer();
        Scene.ApplyRenderBlock(std::move(data.Render));
    }

    QImage Render(TglShaderProgram* program = nullptr)
    {
        return Renderer.RenderImage(Scene, program, nullptr, kSize, kSize);
    }

    void TearDown() override { Scene.ReleaseGLObjects(); }

    static constexpr TgluVector3f kCubeCentre{1.5f, 0, 0};
    TempDir Dir;
    TglTextureList Textures;
    TScene Scene{Textures};
    TFrameRenderer Renderer;
};

TEST_F(SceneRendering, ProjectSceneDrawsAndPicksOffscreen)
{
    ReadProject(WriteProject());
    ASSERT_EQ(Scene.ObjectCount(), 1);
    ASSERT_NE(Scene.NodeAt(1), nullptr);
    EXPECT_EQ(Scene.NodeAt(1)->Object->Name, "box");

    const QPoint cube = FramePoint(Scene, kCubeCentre);
    const QPoint mirrored = FramePoint(Scene, {-kCubeCentre.x, 0, 0});
    ASSERT_TRUE(QRect(0, 0, kSize, kSize).contains(cube));
    ASSERT_GT(std::abs(cube.x() - mirrored.x()), 40); // far enough apart to tell object from background

    const QImage plain = Render();
    ASSERT_EQ(plain.size(), QSize(kSize, kSize));
    EXPECT_TRUE(Near(plain.pixelColor(cube), Qt::red)) << plain.pixelColor(cube).name().toStdString();
    EXPECT_TRUE(Near(plain.pixelColor(mirrored), Qt::black));
    EXPECT_TRUE(Near(plain.pixelColor(2, 2), Qt::black));
    EXPECT_TRUE(Near(plain.pixelColor(kSize - 3, kSize - 3), Qt::black));

    // Through the post-processing buffer the frame still ends in the target, not in the window system's;
    // the buffer is twice the frame's size, so the pass samples its smaller levels, built anew each frame.
    ASSERT_EQ(Scene.PostProcessBuffer()->Width(), 2 * kSize);
    Scene.Switches.PostProcessing = true;
    const QImage processed = Render();
    EXPECT_TRUE(Near(processed.pixelColor(cube), Qt::red)) << processed.pixelColor(cube).name().toStdString();
    EXPECT_TRUE(Near(processed.pixelColor(mirrored), Qt::black));
    Scene.Switches.PostProcessing = false;

    // The pick pass names the cube's node where it is drawn and nothing beside it (y from the bottom). It
    // draws too, so it needs a framebuffer: an EGL offscreen surface may have none of its own.
    TgluFrameBufferObject target;
    target.Bind();
    EXPECT_EQ(Renderer.Pick(Scene, kSize, kSize, cube.x(), kSize - cube.y()), 1u);
    EXPECT_EQ(Renderer.Pick(Scene, kSize, kSize, mirrored.x(), kSize - mirrored.y()), 0u);
    target.Unbind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A size the driver cannot take is refused, not drawn.
    EXPECT_THROW(Renderer.RenderImage(Scene, nullptr, nullptr, 0, kSize), EShadeforge);
    EXPECT_THROW(Renderer.RenderImage(Scene, nullptr, nullptr, TgluFrameBufferObject::MaxSize() + 1, 4),
                 EShadeforge);
}

TEST_F(SceneRendering, ShaderSwitchDrawsTheObjectsWithTheProgram)
{
    ReadProject(WriteProject());
    TglShaderProgram program;
    auto fragment = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER);
    fragment->Source = "#version 110\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    program.Add(std::move(fragment));
    program.Link();
    ASSERT_TRUE(program.Linked());

    const QPoint cube = FramePoint(Scene, kCubeCentre);
    EXPECT_TRUE(Near(Render(&program).pixelColor(cube), Qt::red)); // the switch is off
    Scene.Switches.Shader = true;
    const QImage shaded = Render(&program);
    EXPECT_TRUE(Near(shaded.pixelColor(cube), Qt::green)) << shaded.pixelColor(cube).name().toStdString();
    EXPECT_TRUE(Near(shaded.pixelColor(2, 2), Qt::black));
}

// A canvas draws the program on one quad over the whole frame: gl_FragCoord, the texture coordinate of
// the canvas vertex shader and the inputs agree at every corner, texture slot 0 is on unit 0, and the
// scene's objects, switches and picking have no part in it.
TEST_F(SceneRendering, CanvasDrawsTheProgramOverTheWholeFrame)
{
    ReadProject(WriteProject());
    Scene.Switches.Lighting = Scene.Switches.CullFace = true;
    Scene.Mode = TSceneMode::Canvas;
    {
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.fill(QColor(0, 0, 255));
        ASSERT_TRUE(picture.save(QString::fromStdString((Dir / "blue.png").string())));
        Textures.AddSlot();
        ASSERT_TRUE(Textures.LoadSlot(0, Dir / "blue.png", false));
    }

    TglShaderProgram program;
    auto vertex = std::make_unique<TglShaderObject>(GL_VERTEX_SHADER);
    vertex->Source = kCanvasVertexTemplate;
    program.Add(std::move(vertex));
    auto fragment = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER);
    fragment->Source = "uniform float u_time; uniform vec2 u_resolution; uniform sampler2D picture;\n"
                       "void main() {\n"
                       "  vec2 uv = gl_FragCoord.xy / u_resolution;\n"
                       "  float blue = texture2D(picture, vec2(0.5)).b;\n"
                       "  gl_FragColor = vec4(uv.x, fract(u_time), gl_TexCoord[0].y * blue, 1.0);\n"
                       "}\n";
    program.Add(std::move(fragment));
    program.Link();
    ASSERT_TRUE(program.Linked());

    std::int64_t now = 0;
    TShaderInputs inputs([&now] { return now; });
    const auto render = [&] { return Renderer.RenderImage(Scene, &program, &inputs, kSize, kSize); };
    const auto expect = [](const QImage& image, int x, int y, double green) {
        const QColor pixel = image.pixelColor(x, y);
        SCOPED_TRACE(testing::Message() << x << "," << y << " " << pixel.name().toStdString());
        EXPECT_NEAR(pixel.redF(), (x + 0.5) / kSize, 0.01);
        EXPECT_NEAR(pixel.greenF(), green, 0.01);
        EXPECT_NEAR(pixel.blueF(), 1 - (y + 0.5) / kSize, 0.01); // top row first, t = 0 at the bottom
    };
    now = 250'000'000;
    const QImage early = render();
    for (const QPoint corner : {QPoint(0, 0), QPoint(kSize - 1, 0), QPoint(0, kSize - 1),
                                QPoint(kSize - 1, kSize - 1), QPoint(100, 30)})
        expect(early, corner.x(), corner.y(), 0.25);
    now = 2'750'000'000;
    expect(render(), 100, 30, 0.75);

    // No program yet: a black canvas, not the scene.
    const QImage empty = Renderer.RenderImage(Scene, nullptr, nullptr, kSize, kSize);
    EXPECT_TRUE(Near(empty.pixelColor(FramePoint(Scene, kCubeCentre)), Qt::black));

    TgluFrameBufferObject target;
    target.Bind();
    const QPoint cube = FramePoint(Scene, kCubeCentre);
    EXPECT_EQ(Renderer.Pick(Scene, kSize, kSize, cube.x(), kSize - cube.y()), 0u);
    target.Unbind();

    // Back in the scene, the cube is there again.
    Scene.Mode = TSceneMode::Scene;
    Scene.Switches.Lighting = Scene.Switches.CullFace = false;
    EXPECT_TRUE(Near(Render().pixelColor(cube), Qt::red));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A picture shows upright both on the scene's objects and on a canvas: red above, blue below.
TEST_F(SceneRendering, TexturesStandUprightOnObjectsAndOnTheCanvas)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            picture.setPixelColor(x, y, Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((Dir / "upright.png").string())));
    Textures.AddSlot();
    ASSERT_TRUE(Textures.LoadSlot(0, Dir / "upright.png", false));

    // Straight onto the cube's front face, then round to its side faces and onto a sphere and a cylinder.
    Scene.Camera = {};
    Scene.Camera.RotX = 0;
    Scene.Camera.RotY = 0;
    Scene.Camera.Distance = -2.5f;
    Scene.Switches.Texturing = true;
    const auto addTextured = [&](std::unique_ptr<TglDrawObject> object) {
        object->Color = {1, 1, 1, 1};
        object->Textures.at(0) = 0;
        return Scene.AddNode(Scene.Root(), std::move(object));
    };
    const std::pair<const char*, std::function<std::unique_ptr<TglDrawObject>()>> shapes[] = {
        {"cube", [] { return std::make_unique<TglCube>(); }},
        {"sphere", [] { return std::make_unique<TglSphere>(); }},
        {"cylinder", [] { return std::make_unique<TglCylinder>(); }},
    };
    for (const auto& [name, make] : shapes) {
        TSceneNode* node = addTextured(make());
        for (const float turn : {0.0f, 90.0f, 180.0f}) {
            SCOPED_TRACE(testing::Message() << name << " turned " << turn);
            Scene.Camera.RotY = turn;
            const QImage frame = Render();
            const QColor above = frame.pixelColor(kSize / 2, kSize / 2 - 50);
            const QColor below = frame.pixelColor(kSize / 2, kSize / 2 + 50);
            EXPECT_TRUE(Near(above, Qt::red)) << above.name().toStdString();
            EXPECT_TRUE(Near(below, Qt::blue)) << below.name().toStdString();
        }
        Scene.DeleteNode(node);
    }

    // On a canvas a sampler read at the fragment's place on the panel shows the picture as it is.
    Scene.Mode = TSceneMode::Canvas;
    TglShaderProgram program;
    auto fragment = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER);
    fragment->Source = "uniform sampler2D picture; uniform vec2 u_resolution;\n"
                       "void main() { gl_FragColor = texture2D(picture, gl_FragCoord.xy / u_resolution); }\n";
    program.Add(std::move(fragment));
    program.Link();
    ASSERT_TRUE(program.Linked());
    TShaderInputs inputs;
    const QImage canvas = Renderer.RenderImage(Scene, &program, &inputs, kSize, kSize);
    const QColor upper = canvas.pixelColor(kSize / 2, kSize / 4),
                 lower = canvas.pixelColor(kSize / 2, kSize * 3 / 4);
    EXPECT_TRUE(Near(upper, Qt::red)) << upper.name().toStdString();
    EXPECT_TRUE(Near(lower, Qt::blue)) << lower.name().toStdString();
}

} // namespace
