// GL tests: a QGuiApplication and one real GL context for every test.
#include "GLTestContext.h"

#include <QGuiApplication>

GLTestContext::GLTestContext()
{
    m_surface = std::make_unique<QOffscreenSurface>();
    m_surface->create();
    m_context = std::make_unique<QOpenGLContext>();
    if (!m_context->create())
        throw std::runtime_error("no GL context: the GL tests need an X server with GLX (xvfb-run)");
}

namespace {
std::unique_ptr<GLTestContext> g_instance;
}

GLTestContext& GLTestContext::Instance()
{
    if (!g_instance)
        g_instance.reset(new GLTestContext);
    return *g_instance;
}

int main(int argc, char* argv[])
{
    // The application (and with it the X connection) stays open to the end of the process: closing the
    // display unloads Mesa's driver, after which the leak checker can no longer name the driver's own
    // process-lifetime allocations, and they could not be told apart from ours.
    auto* application = new QGuiApplication(argc, argv);
    (void)application;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // GL objects of the context go before the application's platform connection does.
    if (g_instance)
        g_instance->MakeCurrent();
    g_instance.reset();
    return result;
}
