// Core-profile and ES shaders read the scene through the generic attributes and the u_ uniforms; they
// must see the same geometry, transforms and light as a compatibility shader reading the built-ins.
#include "GLTestContext.h"

#include "gl/uFrameRenderer.h"
#include "gl/uScene.h"
#include "gl/uSceneUniforms.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"

#include <QImage>

#include <cstdlib>
#include <string>

namespace {

// Side of the square test images in pixels. The coverage checks derive from it: 200 * 200 / 20 =
// 2000 pixels must be drawn.
constexpr int kSize = 200;

// With a tolerance of zero or more, a pixel that differs has a non-black side, so Different never
// exceeds Covered.
struct TPixelDifference {
    int Covered = 0;   // pixels either image draws (not black)
    int Different = 0; // pixels whose channels differ by more than the tolerance
};

// Walks the size of a, so b must be at least as large. Swapping the images gives the same counts.
TPixelDifference Compare(const QImage& a, const QImage& b, int tolerance)
{
    TPixelDifference result;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // The mask drops alpha, so a black pixel counts as empty whatever its alpha is.
            if ((p & 0xFFFFFF) != 0 || (q & 0xFFFFFF) != 0)
                ++result.Covered;
            // One channel beyond the tolerance is enough, and the pixel still counts once: with
            // tolerance 2, red 100 against 102 passes, 100 against 103 does not.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++result.Different;
        }
    return result;
}

class CoreProfile : public GLTest {
protected:
    // A rotated, unevenly scaled parent cube with a moved child cube, and a light beside them: every
    // matrix of the tree and the normal matrix take part.
    void SetUp() override
    {
        GLTest::SetUp();
        auto parent = std::make_unique<TglCube>();
        parent->Color = {1, 0.5f, 0.25f, 1};
        // The uneven scale matters: under a uniform one, normals sent through the plain model
        // matrix would look right after normalize(), and a wrong normal matrix would go unnoticed.
        parent->Matrix = MatrixMultiply(RotationMatrix({0, 1, 1}, 30), ScaleMatrix({1.5f, 0.6f, 1}));
        // The move leaves parent empty, so the returned pointer is what the child is attached to
        // below.
        TSceneNode* parentNode = Scene.AddNode(Scene.Root(), std::move(parent));
        auto child = std::make_unique<TglCube>();
        child->Color = {0.2f, 0.6f, 1, 1};
        child->Matrix = MatrixMultiply(TranslationMatrix({0, 2, 0}), RotationMatrix({1, 0, 0}, 45));
        Scene.AddNode(parentNode, std::move(child));
        auto light = std::make_unique<TglLightObj>();
        // The w of 1 makes this a light at a point, which fits the lit shaders: they subtract the
        // surface position from it.
        light->Position = {3, 4, 5, 1};
        // Three different channel values, so swapped channels would show in the comparison.
        light->Diffuse = {0.9f, 0.8f, 0.7f, 1};
        Scene.AddNode(Scene.Root(), std::move(light));
        Scene.Switches.FrontMode = Scene.Switches.BackMode = 2;
        Scene.Switches.Shader = true;
        Scene.Camera.Distance = -6;
    }

    // Runs before the fixture's members are destroyed, while Scene is still whole.
    void TearDown() override { Scene.ReleaseGLObjects(); }

    // Checks nothing itself: callers assert Linked() and print Log when it is false.
    std::unique_ptr<TglShaderProgram> Build(const std::string& vertex, const std::string& fragment)
    {
        // The handler captures the fixture, so a program must not outlive it. All programs of a
        // test append to the same Log.
        auto program = std::make_unique<TglShaderProgram>(
            [this](const TglShaderObject*, const std::string& line) { Log += line + "\n"; });
        // Only the first element spells out std::pair; the list's type is deduced from it, and the
        // second pair's braces follow that type.
        for (const auto& [type, source] :
             {std::pair{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}) {
            // The shader object reports through its program's handler, so its messages reach Log
            // too.
            auto object = std::make_unique<TglShaderObject>(type, program->OnLog);
            object->Source = source;
            program->Add(std::move(object));
        }
        program->Link();
        return program;
    }

    // Every call draws the same Scene with the same Renderer, so between two calls only the
    // program and any switch the test changed can alter the image.
    QImage Render(TglShaderProgram& program)
    {
        return Renderer.RenderImage(Scene, &program, nullptr, kSize, kSize);
    }

    std::string Log;
    TglTextureList Textures;
    // Built from Textures, so it must stay declared after it; destruction then runs in reverse and
    // the scene goes first.
    TScene Scene{Textures};
    TFrameRenderer Renderer;
};

// The colours and lights: an unlit colour pass, and a diffuse pass with the light's colour.
const char* const kCompatVertex = R"(#version 120
varying vec4 colour;
void main() {
    colour = gl_Color;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
})";
const char* const kCompatFragment = R"(#version 120
varying vec4 colour;
void main() { gl_FragColor = colour; })";
// Takes a_position as a vec3 and supplies w itself, while the lit core shader declares the same
// attribute as a vec4, so both forms are exercised.
const char* const kCoreVertex = R"(#version 330 core
in vec3 a_position;
in vec4 a_color;
uniform mat4 u_modelViewProjectionMatrix;
out vec4 colour;
void main() {
    colour = a_color;
    gl_Position = u_modelViewProjectionMatrix * vec4(a_position, 1.0);
})";
const char* const kCoreFragment = R"(#version 330 core
in vec4 colour;
out vec4 fragColour;
void main() { fragColour = colour; })";

// gl_LightSource[0].position is already in eye space, so it is subtracted from directly, without a
// view matrix.
const char* const kCompatLitVertex = R"(#version 120
varying vec3 normal;
varying vec3 toLight;
void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    normal = gl_NormalMatrix * gl_Normal;
    toLight = gl_LightSource[0].position.xyz - eye.xyz;
    gl_Position = gl_ProjectionMatrix * eye;
})";
// Surfaces facing away from the light clamp to black, so Compare counts them as covered only if
// the other image has colour there.
const char* const kCompatLitFragment = R"(#version 120
varying vec3 normal;
varying vec3 toLight;
void main() {
    float diffuse = max(dot(normalize(normal), normalize(toLight)), 0.0);
    gl_FragColor = vec4(gl_LightSource[0].diffuse.rgb * diffuse, 1.0);
})";
// The light and the camera come in world space; the same sums in eye space.
const char* const kCoreLitVertex = R"(#version 330 core
in vec4 a_position;
in vec3 a_normal;
uniform mat4 u_modelViewMatrix;
uniform mat4 u_projectionMatrix;
uniform mat4 u_viewMatrix;
uniform mat4 u_modelMatrix;
uniform mat3 u_normalMatrix;
uniform vec3 u_lightPosition;
uniform vec3 u_cameraPosition;
out vec3 normal;
out vec3 toLight;
out float cameraCheck;
void main() {
    vec4 eye = u_modelViewMatrix * a_position;
    normal = u_normalMatrix * a_normal;
    toLight = (u_viewMatrix * vec4(u_lightPosition, 1.0)).xyz - eye.xyz;
    // The camera sits where the view takes it to the eye's origin, and the model and view matrices
    // make the model-view matrix.
    cameraCheck = length((u_viewMatrix * vec4(u_cameraPosition, 1.0)).xyz)
                + length((u_viewMatrix * u_modelMatrix * a_position - eye).xyz);
    gl_Position = u_projectionMatrix * eye;
})";
// cameraCheck sums two lengths, which cannot cancel each other, and 0.01 leaves room for rounding.
// Red shows up in the comparison: 255 against at most about 230 from the light's 0.9.
const char* const kCoreLitFragment = R"(#version 330 core
in vec3 normal;
in vec3 toLight;
in float cameraCheck;
uniform vec4 u_lightColor;
out vec4 fragColour;
void main() {
    float diffuse = max(dot(normalize(normal), normalize(toLight)), 0.0);
    // A wrong camera or model matrix turns the picture red.
    fragColour = cameraCheck > 0.01 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(u_lightColor.rgb * diffuse, 1.0);
})";

} // namespace

TEST_F(CoreProfile, CoreShadersDrawTheSceneAtTheSamePixelsAsCompatibilityShaders)
{
    const auto compat = Build(kCompatVertex, kCompatFragment);
    const auto core = Build(kCoreVertex, kCoreFragment);
    ASSERT_TRUE(compat->Linked()) << Log;
    ASSERT_TRUE(core->Linked()) << Log;
    // The names are bound before the link, whatever the driver would have chosen.
    EXPECT_EQ(glGetAttribLocation(core->ID(), "a_position"), 0);
    // An attribute the linker drops would report -1; the shader uses both, so they stay active.
    EXPECT_EQ(glGetAttribLocation(core->ID(), "a_color"), 3);

    const QImage expected = Render(*compat);
    const TPixelDifference difference = Compare(expected, Render(*core), 2);
    // Two black images would match perfectly, so this makes sure something was drawn.
    EXPECT_GT(difference.Covered, kSize * kSize / 20);
    // A few pixels may differ, since the two shaders reach their positions through different
    // inputs and edges can round differently.
    EXPECT_LE(difference.Different, 4) << "of " << difference.Covered;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CoreProfile, NormalsAndTheLightGiveTheSameLighting)
{
    Scene.Switches.Lighting = true; // the built-in normals and gl_LightSource need it; the core pair does not
    const auto compat = Build(kCompatLitVertex, kCompatLitFragment);
    const auto core = Build(kCoreLitVertex, kCoreLitFragment);
    ASSERT_TRUE(compat->Linked()) << Log;
    ASSERT_TRUE(core->Linked()) << Log;

    // Drawn while lighting is on and kept as the reference for the second comparison, after the
    // switch is turned off.
    const QImage expected = Render(*compat);
    const QImage lit = Render(*core);
    const TPixelDifference difference = Compare(expected, lit, 3);
    EXPECT_GT(difference.Covered, kSize * kSize / 20);
    EXPECT_LE(difference.Different, 8) << "of " << difference.Covered;

    // Without the lighting switch the core pair still gets its normals and light.
    Scene.Switches.Lighting = false;
    // Coverage needs no second check: a black image would differ from expected in far more than 8
    // pixels.
    EXPECT_LE(Compare(expected, Render(*core), 3).Different, 8);
}

TEST_F(CoreProfile, AnEs300PairCompilesAndDrawsWhereTheDriverAllowsIt)
{
    // epoxy_gl_version() gives ten times the major version plus the minor, so 43 is OpenGL 4.3,
    // where this compatibility became core. The skip needs both the extension and that version to
    // be absent.
    if (!epoxy_has_gl_extension("GL_ARB_ES3_compatibility") && epoxy_gl_version() < 43)
        GTEST_SKIP() << "the driver offers no ES 3.0 compatibility";
    // The #version line must come first, so the text starts right after the raw string's opening.
    // ES fragment shaders have no default float precision, hence the precision statement in the
    // second source.
    const auto es = Build(R"(#version 300 es
in vec3 a_position;
in vec4 a_color;
uniform mat4 u_modelViewProjectionMatrix;
out vec4 colour;
void main() {
    colour = a_color;
    gl_Position = u_modelViewProjectionMatrix * vec4(a_position, 1.0);
})",
                          R"(#version 300 es
precision mediump float;
in vec4 colour;
out vec4 fragColour;
void main() { fragColour = colour; })");
    ASSERT_TRUE(es->Linked()) << Log;
    const auto compat = Build(kCompatVertex, kCompatFragment);
    const TPixelDifference difference = Compare(Render(*compat), Render(*es), 2);
    EXPECT_GT(difference.Covered, kSize * kSize / 20);
    EXPECT_LE(difference.Different, 4);
}

TEST(NormalMatrix, IsTheInverseTransposeOfTheUpperThreeByThree)
{
    // Scaling x by 2 halves the normal's x; a singular matrix gives zeros rather than infinities.
    const std::array<float, 9> scaled = NormalMatrix(ScaleMatrix({2, 1, 4}));
    // Indices 0, 4 and 8 are the diagonal of the 3x3 result, here the reciprocals of 2, 1 and 4.
    EXPECT_FLOAT_EQ(scaled[0], 0.5f);
    EXPECT_FLOAT_EQ(scaled[4], 1.0f);
    EXPECT_FLOAT_EQ(scaled[8], 0.25f);
    // A rotation's inverse is its transpose, so its inverse transpose is the rotation itself.
    const std::array<float, 9> rotated = NormalMatrix(RotationMatrix({0, 0, 1}, 90));
    const TgluMatrix4f rotation = RotationMatrix({0, 0, 1}, 90);
    // Both arrays are stored by column, with strides of 3 and 4: column 1, row 0 is index 3 in one
    // and 4 in the other.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(rotated[static_cast<std::size_t>(col * 3 + row)],
                        rotation[static_cast<std::size_t>(col * 4 + row)], 1e-6);
    // A y scale of 0 makes the determinant 0. EXPECT_EQ also fails on NaN, so a division by zero
    // could not slip through.
    for (float value : NormalMatrix(ScaleMatrix({1, 0, 1})))
        EXPECT_EQ(value, 0.0f);
}
