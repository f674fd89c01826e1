/*
 * Checks the GL helper layer from the bottom up: matrix and vector math, the frame timer, buffer
 * and frame buffer objects, material and light setters, context creation and mouse button state.
 * Expected values come from hand-worked numbers or from GL itself, read back with its query
 * functions. Tests on the GLUtilsTest fixture work in the test context, while the context routine
 * tests mostly create a window and context of their own. Failures are observed in two ways: as the
 * text of a raised EShadeforge, or as a false result followed by a code from LastContextError.
 */
#include "GLTestContext.h"

#include "gl/uKeyState.h"
#include "gl/uglContext.h"
#include "gl/uglUtils.h"

#include <gmock/gmock.h>

#include <QOpenGLContext>
#include <QTest>
#include <QWindow>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// Turns a raised EShadeforge into its text so that it can be compared like a value. The fixed text
// for no exception makes a missing error show up as a plain mismatch, and exceptions of unrelated
// types pass through and fail the test.
template <class F> std::string ErrorOf(F action)
{
    try {
        action();
    } catch (const EShadeforge& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// Compares element by element with a small tolerance, since sines and cosines are not exact in
// float. EXPECT goes on after a mismatch, so every wrong element is listed with its index.
void ExpectMatrixNear(const TgluMatrix4f& actual, const TgluMatrix4f& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "element " << i;
}

} // namespace

// --- pure math ------------------------------------------------------------------------------------

TEST(GLMath, RotationMatchesGLsRotateAndNormalizesTheAxis)
{
    // An axis of length 2 must give the same matrix as the unit axis. The elements are stored
    // column by column, so the first four, 0 1 0 0, say that a 90 degree turn about z takes x to
    // y.
    const TgluMatrix4f m = RotationMatrix({0, 0, 2}, 90);
    ExpectMatrixNear(m, RotationMatrix({0, 0, 1}, 90));
    ExpectMatrixNear(m, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    // An arbitrary axis and angle against what GL itself builds.
    ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());
    // This test has no fixture, so it made the context current itself. The push and pop around the
    // rotation leave the modelview matrix as it was.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRotatef(37, 1, -2, 0.5f);
    TgluMatrix4f fromGL;
    glGetFloatv(GL_MODELVIEW_MATRIX, fromGL.data());
    glPopMatrix();
    ExpectMatrixNear(RotationMatrix({1, -2, 0.5f}, 37), fromGL);
}

TEST(GLMath, MultiplyTranslateScaleAndVectors)
{
    const TgluMatrix4f m = RotationMatrix({1, 1, 0}, 30);
    ExpectMatrixNear(MatrixMultiply(m, IdentityMatrix()), m);
    ExpectMatrixNear(MatrixMultiply(IdentityMatrix(), m), m);
    // Translation after scaling: the column-order product applies b first.
    ExpectMatrixNear(MatrixMultiply(TranslationMatrix({1, 2, 3}), ScaleMatrix({2, 3, 4})),
                     {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1});
    // With the factors swapped the translation is applied first and then scaled, so 1, 2, 3 become
    // 2, 6, 12.
    ExpectMatrixNear(MatrixMultiply(ScaleMatrix({2, 3, 4}), TranslationMatrix({1, 2, 3})),
                     {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 6, 12, 1});

    // The square root of 9 + 16 + 144 = 169 is 13.
    EXPECT_FLOAT_EQ(VectorLength({3, 4, 12}), 13);
    const TgluVector3f n = VectorNormalize({0, 3, 4});
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    // Normalizing a zero vector divides zero by zero and gives NaN without raising anything, so
    // callers have to rule out a zero length themselves.
    EXPECT_TRUE(std::isnan(VectorNormalize({0, 0, 0}).x));
    EXPECT_EQ(VectorCross({1, 0, 0}, {0, 1, 0}), (TgluVector3f{0, 0, 1}));
    EXPECT_EQ(VectorCross({0, 1, 0}, {1, 0, 0}), (TgluVector3f{0, 0, -1}));
}

TEST(GLTimer, ReportsFramesPerSecondOncePerInterval)
{
    // A counter in microseconds that advances 16.7 ms per frame.
    std::int64_t now = 0;
    // The clock is passed in with its ticks per second, so the test controls time exactly: 16'700
    // ticks at 1'000'000 a second are 16.7 ms. The lambda refers to the local counter, which
    // therefore has to outlive the timer.
    TgluTimer timer([&] { return now; }, 1'000'000);
    int updates = 0;
    timer.OnUpdate = [&](TgluTimer&) { ++updates; };
    // 59 frames make 985.3 ms, just short of the one second interval, so no update may come yet.
    for (int frame = 1; frame <= 59; ++frame) {
        now += 16'700;
        timer.Update();
    }
    EXPECT_EQ(updates, 0);
    EXPECT_NEAR(timer.FrameTime, 16.7f, 1e-3f);
    now += 16'700;
    timer.Update(); // 1002 ms accumulated
    EXPECT_EQ(updates, 1);
    // 60 frames in 1.002 s give 59.88. The real elapsed time is the divisor, not the nominal
    // second, which would give 60.
    EXPECT_NEAR(timer.FPS, 59.88f, 0.01f);
    EXPECT_EQ(timer.Frames, 0);
    // The 2 ms beyond the second are dropped, not carried into the next interval.
    EXPECT_EQ(timer.Accumulated, 0);

    // The next interval starts afresh.
    now += 500'000;
    timer.Update();
    EXPECT_EQ(timer.Frames, 1);
    EXPECT_NEAR(timer.Accumulated, 500, 1e-3f);
    EXPECT_EQ(updates, 1);
}

// --- GL helpers -----------------------------------------------------------------------------------

class GLUtilsTest : public GLTest {};

TEST_F(GLUtilsTest, BufferObjectTargetsAndMapping)
{
    // Only the two buffer targets are accepted; the constructor raises for others.
    EXPECT_EQ(ErrorOf([] { TgluBufferObject buffer(GL_TEXTURE_2D); }),
              "target must be GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER");

    TgluBufferObject buffer(GL_ELEMENT_ARRAY_BUFFER);
    EXPECT_NE(buffer.ID, 0u);
    EXPECT_EQ(buffer.Data, nullptr);
    // Allocate reserves 3 x 4 = 12 bytes, leaves the buffer bound and maps it, so Data can be
    // written directly until Unmap.
    buffer.Allocate(3, sizeof(GLuint), GL_STATIC_DRAW);
    ASSERT_NE(buffer.Data, nullptr);
    GLint bound = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), buffer.ID);
    const GLuint values[3] = {7, 8, 9};
    std::memcpy(buffer.Data, values, sizeof values);
    // Unmap also clears Data and unbinds the buffer, which is why it is bound again before reading
    // back. GL refuses to read a buffer this way while it is mapped.
    buffer.Unmap();
    EXPECT_EQ(buffer.Data, nullptr);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    buffer.Bind();
    GLuint back[3] = {};
    glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof back, back);
    buffer.Unbind();
    EXPECT_EQ(std::vector<GLuint>(back, back + 3), std::vector<GLuint>(values, values + 3));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLUtilsTest, FrameBufferRendersIntoItsTextureAndRestoresTheViewport)
{
    // Unusual numbers, so that a viewport that was merely reset could not pass for one that was
    // restored.
    glViewport(1, 2, 30, 40);
    TgluFrameBufferObject fbo;
    EXPECT_EQ(fbo.Width(), 512);
    fbo.SetWidth(64);
    fbo.SetHeight(32);
    ASSERT_NE(fbo.Texture(), 0u);

    // Bind makes the viewport cover the whole texture, 64 x 32 from the origin. The old viewport
    // has to be remembered until Unbind, which brings it back.
    fbo.Bind();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, 64, 32}));
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fbo.Unbind();
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 30, 40}));

    // With true, the call also switches GL_TEXTURE_2D on, and UnbindTexture with true switches it
    // off again.
    fbo.BindTexture(true);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 64);
    std::vector<std::uint8_t> pixels(64 * 32 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels[1], 255); // green
    EXPECT_EQ(pixels[0], 0);
    fbo.UnbindTexture(true);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLUtilsTest, FrameBufferRefusesSizesTheDriverCannotTakeAndKeepsItsBuffers)
{
    TgluFrameBufferObject fbo;
    ASSERT_TRUE(fbo.Usable());
    fbo.SetWidth(64);
    fbo.SetHeight(32);
    // The three GL names are noted so that each refusal can be shown to have kept the very same
    // objects.
    const GLuint frameBuffer = fbo.FrameBuffer(), depthBuffer = fbo.DepthBuffer(), texture = fbo.Texture();
    const std::int32_t maxSize = TgluFrameBufferObject::MaxSize();
    GLint textureMax = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureMax);
    ASSERT_GE(maxSize, 64);
    EXPECT_LE(maxSize, textureMax);
    // Makes sure that maxSize + 1 in the table below cannot overflow.
    ASSERT_LT(maxSize, std::numeric_limits<std::int32_t>::max());

    // Each setter is tried just outside both ends of its range, at 0 and maxSize + 1, and with
    // negative sizes down to the smallest 32 bit value.
    const struct {
        const char* operation;
        std::int32_t size;
    } cases[] = {{"SetWidth", 0},   {"SetWidth", -1},           {"SetWidth", maxSize + 1}, {"SetHeight", 0},
                 {"SetHeight", -1}, {"SetHeight", maxSize + 1}, {"SetWidth", INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + std::to_string(c.size));
        const std::string message = ErrorOf([&] {
            if (std::string(c.operation) == "SetWidth")
                fbo.SetWidth(c.size);
            else
                fbo.SetHeight(c.size);
        });
        // The message names the setter, the refused size and the accepted range. With a limit of
        // 16384, for example, SetWidth(0) ends in "(0), the driver takes 1 to 16384".
        EXPECT_EQ(message, "TgluFrameBufferObject." + std::string(c.operation) + " - size out of range (" +
                               std::to_string(c.size) + "), the driver takes 1 to " +
                               std::to_string(maxSize));
        EXPECT_EQ(fbo.Width(), 64);
        EXPECT_EQ(fbo.Height(), 32);
        EXPECT_EQ(fbo.FrameBuffer(), frameBuffer);
        EXPECT_EQ(fbo.DepthBuffer(), depthBuffer);
        EXPECT_EQ(fbo.Texture(), texture);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The kept buffers still work: a clear through them reaches the texture.
    fbo.Bind();
    // Blue differs from the green used in the other frame buffer test, and the pixels are read
    // from the texture itself to show that it is still attached.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fbo.Unbind();
    fbo.Unbind(); // a second Unbind pops nothing
    fbo.BindTexture(false);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    std::vector<std::uint8_t> pixels(64 * 32 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    fbo.UnbindTexture(false);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(std::vector<int>({pixels[0], pixels[1], pixels[2]}), std::vector<int>({0, 0, 255}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A size it takes gives new buffers and frees the old ones.
    fbo.SetHeight(maxSize >= 128 ? 128 : maxSize);
    // GL may hand out a freed name again, so the names are sure to differ only if the new texture
    // is made before the old one is deleted. The new height always differs from 32, as maxSize is
    // at least 64 here.
    EXPECT_NE(fbo.Texture(), texture);
    EXPECT_FALSE(glIsTexture(texture));
    EXPECT_FALSE(glIsFramebuffer(frameBuffer));
    EXPECT_FALSE(glIsRenderbuffer(depthBuffer));
    GLint bound = -1;
    // Rebuilding must not leave the new frame buffer bound, or later drawing would go into it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLUtilsTest, MaterialAndLightSetters)
{
    const TglMaterial material{
        {0.1f, 0.2f, 0.3f, 1}, {0.4f, 0.5f, 0.6f, 1}, {0.7f, 0.8f, 0.9f, 1}, {0, 0, 0.5f, 1}, 20};
    ApplyMaterial(GL_BACK, material);
    TgluVector4f diffuse, specular;
    // GL writes four floats from the address of x, which relies on the vector holding its
    // components one after another.
    glGetMaterialfv(GL_BACK, GL_DIFFUSE, &diffuse.x);
    glGetMaterialfv(GL_BACK, GL_SPECULAR, &specular.x);
    EXPECT_EQ(diffuse, material.Diffuse);
    EXPECT_EQ(specular, material.Specular);
    float shininess = 0;
    glGetMaterialfv(GL_BACK, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 20);

    glMatrixMode(GL_MODELVIEW);
    // GL multiplies a light position by the modelview matrix at the moment it is set and returns
    // the transformed value. Only with the identity loaded does 1, 2, 3 come back unchanged.
    glLoadIdentity();
    ApplyLight(GL_LIGHT3, {TgluVector4f{0.1f, 0, 0, 1}, {0, 0.9f, 0, 1}, {0, 0, 0.3f, 1}, {1, 2, 3, 1}});
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    TgluVector4f position, lightDiffuse;
    glGetLightfv(GL_LIGHT3, GL_POSITION, &position.x);
    glGetLightfv(GL_LIGHT3, GL_DIFFUSE, &lightDiffuse.x);
    EXPECT_EQ(position, (TgluVector4f{1, 2, 3, 1}));
    EXPECT_EQ(lightDiffuse, (TgluVector4f{0, 0.9f, 0, 1}));
    // ApplyLight switched the light on, and that state belongs to the context, not to this test.
    glDisable(GL_LIGHT3);
}

TEST_F(GLUtilsTest, ExtensionsOfTheCurrentContext)
{
    const TglExtensions& extensions = CurrentExtensions();
    EXPECT_TRUE(extensions.ARB_vertex_buffer_object);
    EXPECT_GE(extensions.MaxTextureUnits, 2);
    EXPECT_GE(extensions.MaxLights, 8);
    EXPECT_TRUE(HasCurrentRenderContext());
    EXPECT_TRUE(HasCurrentDrawable());
    EXPECT_GE(extensions.Version, 30);
    EXPECT_TRUE(ShadersSupported());
    EXPECT_TRUE(FrameBuffersSupported());
    // From here on the same queries run with no current context. They must answer no or zero
    // without calling GL.
    GLTestContext::Instance().DoneCurrent();
    EXPECT_FALSE(HasCurrentRenderContext());
    EXPECT_FALSE(HasCurrentDrawable());
    // Without a context nothing is offered, so no entry point is called.
    EXPECT_FALSE(ShadersSupported());
    EXPECT_FALSE(FrameBuffersSupported());
    // With a limit of 0 there is no size that would be accepted.
    EXPECT_EQ(TgluFrameBufferObject::MaxSize(), 0);
}

// --- context routines -----------------------------------------------------------------------------

TEST(GLContextRoutines, CreateActivateDestroy)
{
    QWindow window;
    const auto format = ChooseBasicPixelFormat(&window, 1, 32, 24, 8, 0, 0, 0);
    ASSERT_TRUE(format.has_value());
    // A success sets the code back to 0. Later calls replace the code, so it is read straight
    // after each one.
    EXPECT_EQ(LastContextError(), 0);
    EXPECT_EQ(format->swapBehavior(), QSurfaceFormat::DoubleBuffer);
    EXPECT_EQ(format->depthBufferSize(), 24);

    // Without a window there is no format to choose; the result is empty and nothing is raised.
    EXPECT_FALSE(ChooseBasicPixelFormat(nullptr, 1, 32, 24, 8, 0, 0, 0).has_value());
    EXPECT_EQ(LastContextError(), 10);

    TRenderContext context;
    // The missing format, the missing window and the activation of a context that was never
    // created each report a code of their own: 14, 23 and 13.
    EXPECT_FALSE(CreateRenderContext(&window, std::nullopt, context));
    EXPECT_EQ(LastContextError(), 14);
    EXPECT_FALSE(CreateRenderContext(nullptr, format, context));
    EXPECT_EQ(LastContextError(), 23);
    EXPECT_FALSE(ActivateRenderContext(context));
    EXPECT_EQ(LastContextError(), 13);

    ASSERT_TRUE(CreateRenderContext(&window, format, context));
    EXPECT_EQ(LastContextError(), 0);
    ASSERT_NE(context.Context, nullptr);
    // A copy with only its Context cleared gives 12, where the record that was never created gave
    // 13, so the two cases stay distinguishable. The original stays usable for the steps below.
    TRenderContext withoutGL = context;
    withoutGL.Context = nullptr;
    EXPECT_FALSE(ActivateRenderContext(withoutGL));
    EXPECT_EQ(LastContextError(), 12);

    ASSERT_TRUE(ActivateRenderContext(context));
    EXPECT_EQ(QOpenGLContext::currentContext(), context.Context);
    EXPECT_TRUE(HasCurrentDrawable());
    // Destroying a context that is still current must also release it and clear both pointers in
    // the record, so the caller keeps none to deleted objects.
    EXPECT_TRUE(DestroyRenderContext(context));
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr);
    EXPECT_EQ(context.Context, nullptr);
    EXPECT_EQ(context.Surface, nullptr);
}

TEST(GLContextRoutines, MultisampleQueryListsGrantedCountsAndRestoresTheContext)
{
    ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());
    // Both start with values that cannot be a right answer, so the query has to replace the list
    // and the count.
    std::vector<int> samples{99};
    int count = -1;
    ASSERT_TRUE(QueryMultisampleFormats(samples, 8, count));
    EXPECT_EQ(LastContextError(), 0);
    EXPECT_EQ(count, static_cast<int>(samples.size()));
    // The counts must be above 1 and strictly falling, which also rules out duplicates: 8, 4, 2
    // passes, 4, 4 does not.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        EXPECT_GT(samples[i], 1);
        if (i > 0) {
            EXPECT_LT(samples[i], samples[i - 1]);
        }
    }
    // The test context was current before the query and must be current again after it.
    EXPECT_EQ(QOpenGLContext::currentContext(), GLTestContext::Instance().Context());

    // The list still holds the first result, so a shorter answer must replace it. With a limit of
    // 1, at most one entry may come back.
    ASSERT_TRUE(QueryMultisampleFormats(samples, 1, count));
    EXPECT_LE(count, 1);
    EXPECT_EQ(count, static_cast<int>(samples.size()));
}

TEST_F(GLUtilsTest, VSyncFollowsTheSwitchWhereTheDriverHasSwapControl)
{
    QWindow window;
    TRenderContext context;
    // The swap interval is read and set for the current context, so the test activates one on its
    // own window.
    ASSERT_TRUE(
        CreateRenderContext(&window, ChooseBasicPixelFormat(&window, 1, 32, 24, 0, 0, 0, 0), context));
    ASSERT_TRUE(ActivateRenderContext(context));
    // A negative interval means that the driver offers no swap control. Both branches are valid
    // results, depending on the machine.
    if (GetSwapInterval() < 0) {
        SetVSync(true); // must do nothing at all
        EXPECT_EQ(GetSwapInterval(), -1);
    } else {
        SetVSync(true);
        EXPECT_EQ(GetSwapInterval(), 1);
        // Switching on twice must leave the interval at 1.
        SetVSync(true);
        EXPECT_EQ(GetSwapInterval(), 1);
        SetVSync(false);
        EXPECT_EQ(GetSwapInterval(), 0);
    }
    EXPECT_TRUE(DestroyRenderContext(context));
}

TEST(KeyState, MouseButtonsAreSeenWhileHeld)
{
    QWindow window;
    window.resize(64, 64);
    window.show();
    // The press below is sent to this window, so the test waits until it is really on screen and
    // stops if that never happens.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_FALSE(IsKeyDown(TVirtualKey::LeftButton));
    // A press without a release keeps the button held, and only that button may read as down.
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(IsKeyDown(TVirtualKey::LeftButton));
    EXPECT_FALSE(IsKeyDown(TVirtualKey::RightButton));
    // The release ends the held state, so it does not carry over into what runs next.
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FALSE(IsKeyDown(TVirtualKey::LeftButton));
}
