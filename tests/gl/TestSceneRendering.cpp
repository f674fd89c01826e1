// A project's scene read into the scene model and drawn by the frame renderer into an offscreen
// framebuffer, with no widget anywhere: this test program links Qt Gui only.
#include "GLTestContext.h"

#include "gl/uFrameRenderer.h"
#include "gl/uProjectFile.h"
#include "gl/uScene.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"
#include "support/TempDir.h"

#include <QColor>
#include <QImage>
#include <QPoint>

#include <cmath>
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

    // Through the post-processing buffer the frame still ends in the target, not in the window system's.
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

} // namespace
