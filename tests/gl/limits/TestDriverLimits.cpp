// The GL layer on drivers that offer less than the development machine: OpenGL 1.5 without framebuffer
// objects, OpenGL 2.1 without them, and OpenGL 2.1 with only GL_EXT_framebuffer_object. Mesa's version
// and extension overrides must be set before the context exists, so this program runs once per driver
// profile, each run with its environment and a filter for its test suite (tests/CMakeLists.txt). The
// first test of each suite makes sure the driver really is the one the suite is about.
#include <epoxy/gl.h>

#include "gl/uglObjects.h"
#include "gl/uglShader.h"
#include "gl/uglTexture.h"
#include "gl/uglUtils.h"
#include "support/TempDir.h"

#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A native window (never shown) rather than an offscreen surface: under EGL an offscreen surface may be
// surfaceless, and before framebuffer objects a context without a default framebuffer cannot draw.
std::unique_ptr<QWindow> g_surface;
std::unique_ptr<QOpenGLContext> g_context;

template <class F> std::string ErrorOf(F action)
{
    try {
        action();
    } catch (const EShadeforge& e) {
        return e.what();
    }
    return "(nothing raised)";
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_context) {
            g_surface = std::make_unique<QWindow>();
            g_surface->setSurfaceType(QSurface::OpenGLSurface);
            g_surface->resize(64, 64);
            g_surface->create();
            g_context = std::make_unique<QOpenGLContext>();
            // Ask for the lowest version: EGL refuses a context above what the driver reports.
            QSurfaceFormat format;
            format.setVersion(1, 0);
            g_context->setFormat(format);
            ASSERT_TRUE(g_context->create()) << "no GL context";
        }
        ASSERT_TRUE(g_context->makeCurrent(g_surface.get()));
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void ExpectDriver(int version, bool arbFrameBuffers, bool extFrameBuffers)
    {
        EXPECT_EQ(epoxy_gl_version(), version) << "Mesa did not take the version override";
        EXPECT_EQ(epoxy_has_gl_extension("GL_ARB_framebuffer_object"), arbFrameBuffers);
        EXPECT_EQ(epoxy_has_gl_extension("GL_EXT_framebuffer_object"), extFrameBuffers);
    }

    void SaveImage(const std::filesystem::path& path, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
    }

    // Loads an image of the given size and checks filter, level count and texels.
    void ExpectTexture(int width, int height, bool mipMapped, int textureWidth, int textureHeight)
    {
        TempDir dir;
        SaveImage(dir / "red.png", width, height);
        TglTexture texture(dir / "red.png");
        EXPECT_EQ(texture.MipMapped(), mipMapped);
        EXPECT_EQ(texture.Width(), textureWidth);
        EXPECT_EQ(texture.Height(), textureHeight);
        texture.Bind();
        GLint minFilter = 0, width0 = 0, width1 = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width0);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &width1);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(textureWidth * textureHeight * 4));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        texture.Unbind();
        EXPECT_EQ(minFilter, mipMapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        EXPECT_EQ(width0, textureWidth);
        EXPECT_EQ(width1, mipMapped ? textureWidth / 2 : 0);
        EXPECT_EQ(std::vector<int>({pixels[0], pixels[1], pixels[2]}), std::vector<int>({255, 0, 0}));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // A driver without framebuffer objects: the wrapper constructs, and every use that needs the
    // buffers raises the one message without calling GL's framebuffer entry points.
    void ExpectFrameBuffersUnsupported()
    {
        EXPECT_FALSE(FrameBuffersSupported());
        EXPECT_EQ(TgluFrameBufferObject::MaxSize(), 0);
        std::unique_ptr<TgluFrameBufferObject> fbo;
        EXPECT_EQ(ErrorOf([&] { fbo = std::make_unique<TgluFrameBufferObject>(); }), "(nothing raised)");
        ASSERT_NE(fbo, nullptr);
        EXPECT_FALSE(fbo->Usable());
        EXPECT_EQ(fbo->FrameBuffer(), 0u);
        EXPECT_EQ(fbo->Texture(), 0u);

        glViewport(1, 2, 30, 40);
        GLint depthBefore = 0, depthAfter = 0;
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depthBefore);
        for (int frame = 0; frame < 2; ++frame)
            EXPECT_EQ(ErrorOf([&] { fbo->Bind(); }), "Framebufferobjects unsupported");
        fbo->Unbind();
        glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &depthAfter);
        EXPECT_EQ(depthAfter, depthBefore);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 40}));

        EXPECT_EQ(ErrorOf([&] { fbo->SetWidth(256); }), "Framebufferobjects unsupported");
        EXPECT_EQ(ErrorOf([&] { fbo->SetHeight(0); }), "Framebufferobjects unsupported");
        EXPECT_EQ(fbo->Width(), 512);
        EXPECT_EQ(fbo->Height(), 512);
        fbo->BindTexture(true);
        fbo->UnbindTexture(true);
        fbo.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
};

const char* const kVertexSource = "void main() { gl_Position = ftransform(); }\n";
const char* const kFragmentSource = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

} // namespace

// --- OpenGL 1.5 without framebuffer objects -------------------------------------------------------

class OpenGL15 : public DriverTest {};

TEST_F(OpenGL15, DriverIsOpenGL15WithoutFrameBufferObjects)
{
    ExpectDriver(15, false, false);
    EXPECT_FALSE(epoxy_has_gl_extension("GL_ARB_texture_non_power_of_two"));
}

TEST_F(OpenGL15, ShaderCreationRaisesInsteadOfEndingTheProcess)
{
    EXPECT_FALSE(ShadersSupported());
    int logged = 0;
    const TglLogHandler log = [&](const TglShaderObject*, const std::string&) { ++logged; };
    EXPECT_EQ(ErrorOf([&] { TglShaderProgram program(log); }),
              "TglShaderProgram.Create - shaders unsupported (OpenGL 2.0 needed)");
    EXPECT_EQ(ErrorOf([&] { TglShaderObject object(GL_VERTEX_SHADER, log); }),
              "TglShaderObject.Create - shaders unsupported (OpenGL 2.0 needed)");
    EXPECT_EQ(logged, 0);
}

TEST_F(OpenGL15, FrameBufferReportsUnsupported)
{
    ExpectFrameBuffersUnsupported();
}

TEST_F(OpenGL15, TextureLoadsWithoutMipmapsAtPowerOfTwoSize)
{
    ExpectTexture(8, 4, false, 8, 4);
    ExpectTexture(3, 5, false, 4, 8);
}

TEST_F(OpenGL15, SceneObjectsDrawWithTheirBuffers)
{
    EXPECT_TRUE(CurrentExtensions().ARB_vertex_buffer_object); // core since 1.5
    TglCube cube;
    TglSphere sphere;
    TglCylinder cylinder;
    TglPlane plane;
    for (TglDrawObject* object : std::initializer_list<TglDrawObject*>{&cube, &sphere, &cylinder, &plane})
        object->Draw(dfLighting | dfTexturing);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// --- OpenGL 2.1 without framebuffer objects -------------------------------------------------------

class OpenGL21WithoutFrameBuffers : public DriverTest {};

TEST_F(OpenGL21WithoutFrameBuffers, DriverIsOpenGL21WithoutFrameBufferObjects)
{
    ExpectDriver(21, false, false);
}

TEST_F(OpenGL21WithoutFrameBuffers, ShadersCompileAndLink)
{
    EXPECT_TRUE(ShadersSupported());
    TglShaderProgram program;
    program.Add(std::make_unique<TglShaderObject>(GL_VERTEX_SHADER));
    program.Last()->Source = kVertexSource;
    program.Add(std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER));
    program.Last()->Source = kFragmentSource;
    program.Link();
    EXPECT_TRUE(program.AllCompiled());
    EXPECT_TRUE(program.Linked());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGL21WithoutFrameBuffers, FrameBufferReportsUnsupported)
{
    ExpectFrameBuffersUnsupported();
}

TEST_F(OpenGL21WithoutFrameBuffers, TextureLoadsWithoutMipmaps)
{
    ExpectTexture(3, 5, false, 3, 5);
}

// --- OpenGL 2.1 with GL_EXT_framebuffer_object only -----------------------------------------------

class OpenGL21WithExtFrameBuffers : public DriverTest {};

TEST_F(OpenGL21WithExtFrameBuffers, DriverIsOpenGL21WithTheExtExtensionOnly)
{
    ExpectDriver(21, false, true);
}

TEST_F(OpenGL21WithExtFrameBuffers, FrameBufferBuildsRendersAndRefusesSizesThroughExt)
{
    ASSERT_TRUE(FrameBuffersSupported());
    TgluFrameBufferObject fbo;
    ASSERT_TRUE(fbo.Usable());
    EXPECT_TRUE(glIsFramebufferEXT(fbo.FrameBuffer()));
    EXPECT_TRUE(glIsRenderbufferEXT(fbo.DepthBuffer()));
    fbo.SetWidth(64);
    fbo.SetHeight(32);

    fbo.Bind();
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE_EXT));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 64, 32}));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fbo.Unbind();
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);

    const GLuint texture = fbo.Texture();
    const std::int32_t maxSize = TgluFrameBufferObject::MaxSize();
    ASSERT_GE(maxSize, 64);
    EXPECT_EQ(ErrorOf([&] { fbo.SetWidth(maxSize + 1); }),
              "TgluFrameBufferObject.SetWidth - size out of range (" + std::to_string(maxSize + 1) +
                  "), the driver takes 1 to " + std::to_string(maxSize));
    EXPECT_EQ(fbo.Texture(), texture);
    EXPECT_EQ(fbo.Width(), 64);

    fbo.BindTexture(false);
    GLint levelOneWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
    std::vector<std::uint8_t> pixels(64 * 32 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    fbo.UnbindTexture(false);
    EXPECT_EQ(levelOneWidth, 32); // mipmaps through glGenerateMipmapEXT
    EXPECT_EQ(std::vector<int>({pixels[0], pixels[1], pixels[2]}), std::vector<int>({0, 255, 0}));

    const GLuint frameBuffer = fbo.FrameBuffer();
    fbo.SetWidth(16);
    EXPECT_FALSE(glIsFramebufferEXT(frameBuffer));
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_TRUE(glIsFramebufferEXT(fbo.FrameBuffer()));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGL21WithExtFrameBuffers, TextureGetsMipmaps)
{
    ExpectTexture(8, 4, true, 8, 4);
}

int main(int argc, char* argv[])
{
    // The application (and its display connection) lives to the end of the process, as in the other GL
    // tests: Mesa's driver stays loaded for the leak checker.
    auto* application = new QGuiApplication(argc, argv);
    (void)application;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (g_context)
        g_context->makeCurrent(g_surface.get());
    g_context.reset();
    g_surface.reset();
    return result;
}
