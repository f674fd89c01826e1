// A GL context without any window system (Mesa's surfaceless EGL platform with a small pbuffer), for the
// fuzz targets and benchmarks, which run without an X server.
#pragma once

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <stdexcept>

// Construction runs from display through config to surface and context, and leaves the context
// current on the constructing thread, so GL calls can follow at once on that thread. A step that
// fails throws std::runtime_error. Destruction undoes the steps in reverse, so GL objects must be
// deleted before this object goes.
class THeadlessGL {
public:
    THeadlessGL()
    {
        m_display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor))
            throw std::runtime_error("no surfaceless EGL display");
        // EGL starts with OpenGL ES as the current API; without this, eglCreateContext would not
        // make a desktop GL context.
        eglBindAPI(EGL_OPENGL_API);
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        eglChooseConfig(m_display, configAttributes, &config, 1, &count);
        // Finding no match is not an error to eglChooseConfig, so the count decides; it stays 0 if
        // the call itself fails.
        if (count < 1)
            throw std::runtime_error("no EGL config with pbuffers");
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        m_surface = eglCreatePbufferSurface(m_display, config, surfaceAttributes);
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, nullptr);
        if (m_surface == EGL_NO_SURFACE || m_context == EGL_NO_CONTEXT ||
            !eglMakeCurrent(m_display, m_surface, m_surface, m_context))
            throw std::runtime_error("no EGL context");
    }
    ~THeadlessGL()
    {
        // A context that is still current would only be marked for deletion, so it is released
        // first.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        eglDestroySurface(m_display, m_surface);
        eglTerminate(m_display);
    }
    THeadlessGL(const THeadlessGL&) = delete;
    THeadlessGL& operator=(const THeadlessGL&) = delete;

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
};
