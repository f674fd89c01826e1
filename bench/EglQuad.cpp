// The floor of bench_render_cli: the least a program can do to turn the canvas shader into PNG files. It
// makes a surfaceless EGL context, compiles the shader, draws one quad per frame into a framebuffer, reads
// it back and encodes it with the same PNG writer, without any of the program's own units.
// Usage: bench_egl_quad WIDTH HEIGHT FRAMES FOLDER
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern const char* const kBenchCanvasShader;

int main(int argc, char* argv[])
{
    if (argc != 5)
        return 2;
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]), frames = std::atoi(argv[3]);
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (!eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
        return 1;
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return 1;

    GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(shader, 1, &kBenchCanvasShader, nullptr);
    glCompileShader(shader);
    GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
        return 1;

    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, width, height);
    glUseProgram(program);
    const GLint time = glGetUniformLocation(program, "u_time");
    glUniform2f(glGetUniformLocation(program, "u_resolution"), static_cast<float>(width),
                static_cast<float>(height));
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int frame = 0; frame < frames; ++frame) {
        glUniform1f(time, static_cast<float>(frame) / 60.0f);
        glBegin(GL_TRIANGLE_STRIP);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(-1, 1);
        glVertex2f(1, 1);
        glEnd();
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        char name[64];
        std::snprintf(name, sizeof name, "/floor_%04d.png", frame);
        if (!image.mirrored().save(QString::fromLocal8Bit(argv[4]) + name, "PNG"))
            return 1;
    }
    return 0;
}
