#include "gl/uHeadlessContext.h"

#include <epoxy/egl.h>

#include <cstdio>
#include <string_view>

namespace {

std::string EglErrorText(const char* what)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

} // namespace

THeadlessContext::~THeadlessContext()
{
    if (!m_display)
        return;
    const auto display = static_cast<EGLDisplay>(m_display);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context)
        eglDestroyContext(display, static_cast<EGLContext>(m_context));
    // The display is not terminated: Mesa would unload its driver while allocations of the driver's
    // own are still held, and the process ends soon after anyway. A later Create gets the same display.
}

bool THeadlessContext::Create()
{
    // Client extensions come before any display: without the surfaceless platform there is nothing to do.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions ||
        std::string_view(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string_view::npos) {
        m_error = "the EGL library offers no surfaceless platform (EGL_MESA_platform_surfaceless)";
        return false;
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        m_error = EglErrorText("no surfaceless EGL display");
        return false;
    }
    m_display = display;
    if (!epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") ||
        !epoxy_has_egl_extension(display, "EGL_KHR_no_config_context")) {
        m_error = "the EGL display cannot make a context current without a surface";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        m_error = EglErrorText("no desktop OpenGL through EGL");
        return false;
    }
    // The compatibility profile: the scene and old shaders use the fixed-function inputs.
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        m_error = EglErrorText("no OpenGL context");
        return false;
    }
    m_context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        m_error = EglErrorText("the OpenGL context could not be made current");
        return false;
    }
    return true;
}
