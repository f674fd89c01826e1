// Creating, activating and releasing the render context on Qt's QOpenGLContext, choosing a pixel format
// (a QSurfaceFormat) and finding the multisample counts the driver grants. These routines never raise:
// they return whether they succeeded and leave a code in LastContextError (0 on success).
#pragma once

#include <QSurfaceFormat>

#include <optional>
#include <vector>

class QOpenGLContext;
class QSurface;
class QWindow;

// The codes left in LastContextError.
enum TContextError : int {
    ceNone = 0,
    ceNoWindowSurface = 10,     // ChooseBasicPixelFormat: no window
    ceSurfaceTypeUnusable = 11, // ChooseBasicPixelFormat: the window's surface cannot carry GL
    ceNoGLContext = 12,         // ActivateRenderContext, QueryMultisampleFormats
    ceNoSurface = 13,           // ActivateRenderContext
    ceNoPixelFormat = 14,       // CreateRenderContext
    ceMakeCurrentFailed = 20,   // ActivateRenderContext, QueryMultisampleFormats
    ceNoMultisample = 21,       // QueryMultisampleFormats
    ceNoGLLibrary = 22,         // CreateRenderContext
    ceNoWindow = 23,            // CreateRenderContext
    cePixelFormatRefused = 24,  // CreateRenderContext
    ceCreateContextFailed = 25, // CreateRenderContext
    ceReleaseCurrentFailed = 26 // DestroyRenderContext
};

int LastContextError();

// The surface, the GL context (owned once created) and the window; all null when empty.
struct TRenderContext {
    QSurface* Surface = nullptr;
    QOpenGLContext* Context = nullptr;
    QWindow* Window = nullptr;
};

// Option bits: 1 double buffering, 2 (no counterpart here, accepted), 4 stereo. Accumulation and
// auxiliary buffers and layers have no counterpart in Qt and are accepted without effect.
// Returns no format (the "pixel format 0") on failure.
std::optional<QSurfaceFormat> ChooseBasicPixelFormat(QWindow* window, unsigned options, int colourBits,
                                                     int depthBits, int stencilBits, int accumBits,
                                                     int auxBuffers, int layer);
bool CreateRenderContext(QWindow* window, const std::optional<QSurfaceFormat>& pixelFormat,
                         TRenderContext& context);
bool ActivateRenderContext(const TRenderContext& context);
// Makes no context current, deletes the GL context and empties the record.
bool DestroyRenderContext(TRenderContext& context);
// Asks for 16, 8, 4 and 2 samples on a hidden window and lists the counts the driver really granted,
// highest first, at most `maximum`. The previously current context is current again afterwards.
bool QueryMultisampleFormats(std::vector<int>& samples, int maximum, int& count);
