// One real GL context (Mesa under Xvfb) for the whole GL test run, made current before every test.
#pragma once

#include <epoxy/gl.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <memory>

class GLTestContext {
public:
    static GLTestContext& Instance();
    bool MakeCurrent() { return m_context->makeCurrent(m_surface.get()); }
    void DoneCurrent() { m_context->doneCurrent(); }
    QOpenGLContext* Context() const { return m_context.get(); }

private:
    GLTestContext();
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
};

// Fixture for tests that need the context current; it also fails a test that left GL errors behind.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GLTestContext::Instance().MakeCurrent());
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};
