/*
 * Builds Qt surface formats, creates, activates and destroys OpenGL contexts on windows, and
 * probes which multisample counts the driver grants. A format is chosen first, a context is
 * created from it, and that context must be made current before GL calls. Failures are not thrown:
 * an operation clears one file-wide error code on entry and leaves the reason there for the caller
 * to fetch. The multisample query works on hidden windows of its own and then hands the caller's
 * context back. The epoxy header stays first because it refuses to compile after the system's GL
 * header.
 */
#include <epoxy/gl.h>

#include "gl/uglContext.h"

#include "gl/uglUtils.h"

#include <QOpenGLContext>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

// Holds the outcome of the latest operation only, so read it before starting another one.
int g_lastContextError = ceNone;

bool Fail(int code)
{
    g_lastContextError = code;
    return false;
}

// Bit 1 of `options` asks for double buffering and bit 4 for stereo, so 5 asks for both. A colour
// depth other than 32, 24 or 16 leaves the channel sizes at Qt's defaults.
QSurfaceFormat BasicFormat(unsigned options, int colourBits, int depthBits, int stencilBits)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setSwapBehavior((options & 1) ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    if (options & 4)
        format.setOption(QSurfaceFormat::StereoBuffers);
    switch (colourBits) {
    case 32:
        format.setRedBufferSize(8), format.setGreenBufferSize(8), format.setBlueBufferSize(8);
        format.setAlphaBufferSize(8);
        break;
    case 24:
        format.setRedBufferSize(8), format.setGreenBufferSize(8), format.setBlueBufferSize(8);
        format.setAlphaBufferSize(0);
        break;
    case 16:
        format.setRedBufferSize(5), format.setGreenBufferSize(6), format.setBlueBufferSize(5);
        break;
    default:
        break;
    }
    format.setDepthBufferSize(depthBits);
    format.setStencilBufferSize(stencilBits);
    return format;
}

// A hidden native window with its own context in the given format, current while it lives.
struct TProbe {
    std::unique_ptr<QWindow> window;
    std::unique_ptr<QOpenGLContext> context;

    // 0 when current, else the error code of the step that failed.
    int Open(const QSurfaceFormat& format)
    {
        window = std::make_unique<QWindow>();
        window->setSurfaceType(QSurface::OpenGLSurface);
        window->setFormat(format);
        window->create();
        context = std::make_unique<QOpenGLContext>();
        context->setFormat(format);
        if (!context->create())
            return ceNoGLContext;
        if (!context->makeCurrent(window.get()))
            return ceMakeCurrentFailed;
        return ceNone;
    }
    void Close()
    {
        // Releases only its own context, so one made current since then stays current. The context
        // goes before the window it draws on.
        if (context && QOpenGLContext::currentContext() == context.get())
            context->doneCurrent();
        context.reset();
        window.reset();
    }
    ~TProbe() { Close(); }
};

} // namespace

int LastContextError()
{
    return g_lastContextError;
}

// Works from the arguments alone and does not ask the driver, so a format returned here can still
// be refused when the context is created. The unnamed parameters have no effect.
std::optional<QSurfaceFormat> ChooseBasicPixelFormat(QWindow* window, unsigned options, int colourBits,
                                                     int depthBits, int stencilBits, int /*accumBits*/,
                                                     int /*auxBuffers*/, int /*layer*/)
{
    g_lastContextError = ceNone;
    if (!window) {
        g_lastContextError = ceNoWindowSurface;
        return std::nullopt;
    }
    switch (window->surfaceType()) {
    case QSurface::RasterSurface:
    case QSurface::OpenGLSurface:
        break;
    default:
        g_lastContextError = ceSurfaceTypeUnusable;
        return std::nullopt;
    }
    return BasicFormat(options, colourBits, depthBits, stencilBits);
}

bool CreateRenderContext(QWindow* window, const std::optional<QSurfaceFormat>& pixelFormat,
                         TRenderContext& context)
{
    g_lastContextError = ceNone;
    // Overwritten without deleting what it held, so a live context must be destroyed before its
    // record is reused here.
    context = {};
    if (!GLLibraryAvailable())
        return Fail(ceNoGLLibrary);
    if (!pixelFormat)
        return Fail(ceNoPixelFormat);
    if (!window)
        return Fail(ceNoWindow);
    context.Window = window;
    // Surface type and format take effect when the native window is created, hence the order. A
    // window that already has a handle keeps its own.
    if (!window->handle()) {
        window->setSurfaceType(QSurface::OpenGLSurface);
        window->setFormat(*pixelFormat);
        window->create();
    }
    if (!window->handle() || !window->supportsOpenGL()) {
        context = {};
        return Fail(cePixelFormatRefused);
    }
    auto glContext = std::make_unique<QOpenGLContext>();
    glContext->setFormat(*pixelFormat);
    if (!glContext->create()) {
        context = {};
        return Fail(ceCreateContextFailed);
    }
    context.Surface = window;
    // From here the caller's record owns the context, until DestroyRenderContext deletes it.
    context.Context = glContext.release();
    return true;
}

bool ActivateRenderContext(const TRenderContext& context)
{
    g_lastContextError = ceNone;
    if (!context.Surface)
        return Fail(ceNoSurface);
    if (!context.Context)
        return Fail(ceNoGLContext);
    if (!context.Context->makeCurrent(context.Surface))
        return Fail(ceMakeCurrentFailed);
    // Extensions can be read only with a context current, and may differ between contexts.
    RefreshExtensions();
    return true;
}

bool DestroyRenderContext(TRenderContext& context)
{
    g_lastContextError = ceNone;
    // Releases whichever context is current, even if it is not the one being destroyed.
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
        current->doneCurrent();
        if (QOpenGLContext::currentContext())
            return Fail(ceReleaseCurrentFailed);
    }
    delete context.Context;
    context = {};
    return true;
}

bool QueryMultisampleFormats(std::vector<int>& samples, int maximum, int& count)
{
    g_lastContextError = ceNone;
    samples.clear();
    count = 0;
    QOpenGLContext* previous = QOpenGLContext::currentContext();
    QSurface* previousSurface = previous ? previous->surface() : nullptr;
    const auto restore = [&] {
        if (previous && previousSurface)
            previous->makeCurrent(previousSurface);
    };

    const QSurfaceFormat basic = BasicFormat(1, 32, 24, 0);
    {
        // This probe's scope ends before the loop, so its window and context are gone when the
        // next ones open.
        TProbe probe;
        if (const int error = probe.Open(basic)) {
            probe.Close();
            restore();
            return Fail(error);
        }
        RefreshExtensions();
        const TglExtensions& extensions = CurrentExtensions();
        if (!extensions.ARB_multisample && !extensions.EXT_multisample) {
            probe.Close();
            restore();
            return Fail(ceNoMultisample);
        }
    }

    for (const int requested : {16, 8, 4, 2}) {
        if (static_cast<int>(samples.size()) >= maximum)
            break;
        QSurfaceFormat format = basic;
        format.setSamples(requested);
        TProbe probe;
        if (probe.Open(format) != ceNone)
            continue;
        // The driver may grant another count than requested: if 16 and 8 both yield 8, the list
        // gets a single 8. A count of 0 or 1 means no multisampling and is dropped.
        GLint granted = 0;
        glGetIntegerv(GL_SAMPLES, &granted);
        if (granted > 1 && std::find(samples.begin(), samples.end(), granted) == samples.end())
            samples.push_back(granted);
    }
    // Sorting through reverse iterators puts the largest count first, even if the grants came out
    // of order.
    std::sort(samples.rbegin(), samples.rend());
    count = static_cast<int>(samples.size());
    restore();
    // The first probe refreshed the extension data for its own context, so it is read again for
    // the caller's.
    if (previous)
        RefreshExtensions();
    return true;
}
