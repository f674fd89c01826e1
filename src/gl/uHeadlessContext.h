// A GL context without a window, a window system or a display: EGL on Mesa's surfaceless platform,
// current on no surface, so everything is drawn into framebuffer objects. The command line renders
// through it whether or not an X server or a Wayland compositor runs.
#pragma once

#include <string>

class THeadlessContext {
public:
    THeadlessContext() = default;
    ~THeadlessContext();
    THeadlessContext(const THeadlessContext&) = delete;
    THeadlessContext& operator=(const THeadlessContext&) = delete;

    // Creates a compatibility-profile context and makes it current. False with Error() set when the
    // EGL library, the surfaceless platform or a desktop GL context is not to be had.
    bool Create();
    const std::string& Error() const { return m_error; }

private:
    void* m_display = nullptr; // EGLDisplay
    void* m_context = nullptr; // EGLContext
    std::string m_error;
};
