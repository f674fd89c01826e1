// Test main for the GL tests: a GUI application and a current OpenGL context on an offscreen surface.
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // llvmpipe offers GLSL 4.50; Mesa's compiler also knows GLSL 4.60, which these variables switch on so
    // that the 4.60 built-ins can be checked too. Everything else is compiled as 4.50 or older.
    setenv("MESA_GL_VERSION_OVERRIDE", "4.6COMPAT", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "460", 0);
    // Every shader is really compiled: the disk cache would skip shaders that compiled before.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("MESA_GLSL_CACHE_DISABLE", "true", 1);
    QGuiApplication application(argc, argv);
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        fprintf(stderr, "no OpenGL context\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
