/*
 * Supplies the OpenGL groundwork for rendering: column-major matrix and vector maths,
 * fixed-function setters, queries on the current context, a frame timer, and owners for buffer and
 * framebuffer objects. Context queries try EGL before GLX and check that the library is present
 * before calling into it. The extension data is cached for one context at a time and refreshed
 * when CurrentExtensions sees another, and TgluBufferObject relies on it before creating anything.
 * The GL owners need their context current from construction to destruction.
 */
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include "render/uglUtils.h"

#include <chrono>
#include <cmath>
#include <dlfcn.h>
#include <numbers>

// --- vectors and matrices -------------------------------------------------------------------------

TgluMatrix4f IdentityMatrix()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

TgluMatrix4f TranslationMatrix(const TgluVector3f& v)
{
    TgluMatrix4f m = IdentityMatrix();
    // Elements 12 to 14 are the fourth column, which holds the translation in OpenGL's
    // column-major layout.
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
    return m;
}

TgluMatrix4f ScaleMatrix(const TgluVector3f& v)
{
    TgluMatrix4f m = IdentityMatrix();
    m[0] = v.x;
    m[5] = v.y;
    m[10] = v.z;
    return m;
}

// Builds the axis-angle rotation with the angle in degrees, counter-clockwise when the axis points
// at the viewer. For axis (0, 0, 1) and 90 degrees, m[1] is 1 and m[4] is -1, up to rounding, so
// the x axis turns onto the y axis. A zero axis normalizes to NaN, which spreads into the upper
// 3x3 part.
TgluMatrix4f RotationMatrix(const TgluVector3f& axis, float angle)
{
    const TgluVector3f n = VectorNormalize(axis);
    const float radians = angle / 180.0f * std::numbers::pi_v<float>;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float x = n.x, y = n.y, z = n.z;
    TgluMatrix4f m{};
    m[0] = x * x + c * (1 - x * x);
    m[1] = x * y * (1 - c) + z * s;
    m[2] = x * z * (1 - c) - y * s;
    m[4] = x * y * (1 - c) - z * s;
    m[5] = y * y + c * (1 - y * y);
    m[6] = y * z * (1 - c) + x * s;
    m[8] = x * z * (1 - c) + y * s;
    m[9] = y * z * (1 - c) - x * s;
    m[10] = z * z + c * (1 - z * z);
    m[15] = 1;
    return m;
}

// Returns a * b for column vectors, so b acts on a vector first. With a translation by 5 in x as a
// and a scale by 2 as b, result[12] is 5; swapped, it is 10.
TgluMatrix4f MatrixMultiply(const TgluMatrix4f& a, const TgluMatrix4f& b)
{
    TgluMatrix4f result{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            result[col * 4 + row] = sum;
        }
    return result;
}

float VectorLength(const TgluVector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A zero vector has no direction and yields NaN in all three components, so callers that may pass
// one must check for it first.
TgluVector3f VectorNormalize(const TgluVector3f& v)
{
    const float length = VectorLength(v);
    if (length == 0) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan};
    }
    return {v.x / length, v.y / length, v.z / length};
}

TgluVector3f VectorCross(const TgluVector3f& a, const TgluVector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// --- fixed-function setters -----------------------------------------------------------------------

void ApplyMaterial(GLenum face, const TglMaterial& material)
{
    // GL reads four floats from the address of x, so the colour's components must lie next to each
    // other in memory. Shininess is a single float.
    glMaterialfv(face, GL_AMBIENT, &material.Ambient.x);
    glMaterialfv(face, GL_DIFFUSE, &material.Diffuse.x);
    glMaterialfv(face, GL_SPECULAR, &material.Specular.x);
    glMaterialfv(face, GL_EMISSION, &material.Emission.x);
    glMaterialfv(face, GL_SHININESS, &material.Shininess);
}

// The array order is fixed: ambient, diffuse, specular, position. GL transforms the position by
// the modelview matrix in force at this call, so the view has to be set up beforehand.
void ApplyLight(GLenum light, const std::array<TgluVector4f, 4>& colours)
{
    glLightfv(light, GL_AMBIENT, &colours[0].x);
    glLightfv(light, GL_DIFFUSE, &colours[1].x);
    glLightfv(light, GL_SPECULAR, &colours[2].x);
    glLightfv(light, GL_POSITION, &colours[3].x);
    glEnable(light);
}

// --- the current context --------------------------------------------------------------------------

namespace {

// GLX is asked only when its library is present: epoxy aborts the process when it cannot load one.
bool GlxAvailable()
{
    // The probe runs once and its answer holds for the rest of the process.
    static const bool available = [] {
        void* library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return false;
        dlclose(library);
        return true;
    }();
    return available;
}

bool EglAvailable()
{
    static const bool available = epoxy_has_egl();
    return available;
}

bool EglContextCurrent()
{
    // The availability test must come first, since the short circuit keeps the EGL call from being
    // made without the library.
    return EglAvailable() && eglGetCurrentContext() != EGL_NO_CONTEXT;
}

bool GlxContextCurrent()
{
    return GlxAvailable() && glXGetCurrentContext() != nullptr;
}

const void* CurrentContextHandle()
{
    if (EglContextCurrent())
        return eglGetCurrentContext();
    if (GlxContextCurrent())
        return glXGetCurrentContext();
    return nullptr;
}

TglExtensions g_extensions;
// Identifies the context that g_extensions describes; null means that no context has been queried.
const void* g_extensionsContext = nullptr;

} // namespace

bool GLLibraryAvailable()
{
    return GlxAvailable() || EglAvailable();
}

bool HasCurrentRenderContext()
{
    return EglContextCurrent() || GlxContextCurrent();
}

bool HasCurrentDrawable()
{
    // A current EGL context may be surfaceless (EGL_KHR_surfaceless_context, which Qt uses for
    // offscreen surfaces): it draws into framebuffer objects and is as good as one with a surface.
    if (EglContextCurrent())
        return true;
    if (GlxContextCurrent())
        return glXGetCurrentDrawable() != 0;
    return false;
}

void RefreshExtensions()
{
    // Resetting first means that without a context the defaults remain, rather than the values of
    // the previous one.
    g_extensions = {};
    g_extensionsContext = CurrentContextHandle();
    if (!g_extensionsContext)
        return;
    // The version is coded as major * 10 + minor, so 3.2 reads as 32 and passes the tests for 30
    // and 32.
    const int version = epoxy_gl_version();
    TglExtensions& e = g_extensions;
    // Core versions carry these without always listing them.
    e.ARB_vertex_buffer_object = version >= 15 || epoxy_has_gl_extension("GL_ARB_vertex_buffer_object");
    e.ARB_multisample = version >= 13 || epoxy_has_gl_extension("GL_ARB_multisample");
    e.EXT_multisample = epoxy_has_gl_extension("GL_EXT_multisample");
    e.EXT_texture_filter_anisotropic = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                       epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    e.ARB_framebuffer_object = version >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
    e.ARB_geometry_shader4 = version >= 32 || epoxy_has_gl_extension("GL_ARB_geometry_shader4");
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &e.MaxTextureUnits);
    glGetIntegerv(GL_MAX_LIGHTS, &e.MaxLights);
    if (e.EXT_texture_filter_anisotropic)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &e.MaxAnisotropy);
}

// The reference points at the shared cache, so its contents change when a later call finds another
// context. Without a context each call refreshes again and returns the defaults.
const TglExtensions& CurrentExtensions()
{
    if (CurrentContextHandle() != g_extensionsContext || !g_extensionsContext)
        RefreshExtensions();
    return g_extensions;
}

// Returns -1 when the interval cannot be determined, which SetVSync takes as a reason to leave GLX
// alone.
int GetSwapInterval()
{
    if (EglContextCurrent())
        return -1; // EGL sets the interval but cannot read it back
    if (!GlxContextCurrent())
        return -1;
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable)
        return -1;
    const int screen = DefaultScreen(display);
    if (epoxy_has_glx_extension(display, screen, "GLX_EXT_swap_control")) {
        unsigned int interval = 0;
        glXQueryDrawable(display, drawable, GLX_SWAP_INTERVAL_EXT, &interval);
        return static_cast<int>(interval);
    }
    if (epoxy_has_glx_extension(display, screen, "GLX_MESA_swap_control"))
        return glXGetSwapIntervalMESA();
    return -1;
}

void SetVSync(bool on)
{
    const int wanted = on ? 1 : 0;
    if (EglContextCurrent()) {
        EGLDisplay display = eglGetCurrentDisplay();
        // The interval belongs to the draw surface, so a surfaceless context has nothing to set.
        if (eglGetCurrentSurface(EGL_DRAW) != EGL_NO_SURFACE)
            eglSwapInterval(display, wanted);
        return;
    }
    const int current = GetSwapInterval();
    // Passing this line proves that a GLX display and drawable are current and that one of the two
    // swap extensions exists. The final else can therefore rely on the MESA call.
    if (current < 0 || current == wanted)
        return;
    Display* display = glXGetCurrentDisplay();
    const int screen = DefaultScreen(display);
    if (epoxy_has_glx_extension(display, screen, "GLX_EXT_swap_control"))
        glXSwapIntervalEXT(display, glXGetCurrentDrawable(), wanted);
    else
        glXSwapIntervalMESA(static_cast<unsigned int>(wanted));
}

// --- frame timer ----------------------------------------------------------------------------------

TgluTimer::TgluTimer(TCounter counter, std::int64_t frequency)
    : m_counter(std::move(counter)), m_frequency(frequency)
{
    // Without a counter of the caller's, the steady clock is used in nanoseconds and the frequency
    // passed in is replaced to match.
    if (!m_counter) {
        m_counter = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        m_frequency = 1'000'000'000;
    }
    // The frequency is a divisor in Update, so it must stay positive.
    if (m_frequency <= 0)
        m_frequency = 1;
    m_last = m_counter();
}

void TgluTimer::Update()
{
    // One reading serves as this frame's end and the next frame's start, so no time falls between frames.
    const std::int64_t now = m_counter();
    // Ticks become milliseconds: 16,000,000 ticks at 1,000,000,000 per second give 16. The
    // division is done in double because float would lose digits of large tick counts.
    FrameTime =
        static_cast<float>(static_cast<double>(now - m_last) / static_cast<double>(m_frequency) * 1000.0);
    m_last = now;
    Accumulated += FrameTime;
    ++Frames;
    if (Accumulated >= Interval) {
        // FPS is an average over the interval, not the rate of the last frame: 30 frames in 500 ms
        // give 60.
        FPS = static_cast<float>(Frames) * 1000.0f / Accumulated;
        Accumulated = 0;
        Frames = 0;
        if (OnUpdate)
            OnUpdate(*this);
    }
}

// --- buffers --------------------------------------------------------------------------------------

TgluBufferObject::TgluBufferObject(GLenum target)
{
    // Both checks come before glGenBuffers, so a throwing constructor leaves no buffer name
    // behind.
    if (!CurrentExtensions().ARB_vertex_buffer_object)
        throw EShadeforge("VertexBuffer: not supported");
    if (target != GL_ARRAY_BUFFER && target != GL_ELEMENT_ARRAY_BUFFER)
        throw EShadeforge("target must be GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER");
    Target = target;
    glGenBuffers(1, &ID);
}

TgluBufferObject::~TgluBufferObject()
{
    if (Data) {
        // glUnmapBuffer acts on whatever is bound to the target, so this buffer must be bound
        // first.
        Bind();
        glUnmapBuffer(Target);
        Unbind();
    }
    glDeleteBuffers(1, &ID);
}

// Replaces the storage and maps it for writing through Data. The buffer stays bound and mapped
// until Unmap, which must be called before GL draws from it. Negative sizes count as zero, and an
// empty allocation ends with Data null and Count 0.
void TgluBufferObject::Allocate(std::int64_t count, std::int32_t elementSize, GLenum usage)
{
    Bind();
    if (Data)
        glUnmapBuffer(Target);
    Count = std::max<std::int64_t>(count, 0);
    ElementSize = std::max(elementSize, 0);
    glBufferData(Target, static_cast<GLsizeiptr>(Count * ElementSize), nullptr, usage);
    Data = Count * ElementSize > 0 ? glMapBuffer(Target, GL_WRITE_ONLY) : nullptr;
    // A driver that cannot map leaves the buffer empty rather than writable at a stale address.
    if (!Data)
        Count = 0;
}

void TgluBufferObject::Unmap()
{
    Bind();
    if (Data)
        glUnmapBuffer(Target);
    Data = nullptr;
    Unbind();
}

void TgluBufferObject::Bind() const
{
    glBindBuffer(Target, ID);
}

void TgluBufferObject::Unbind() const
{
    glBindBuffer(Target, 0);
}

// --- framebuffer ----------------------------------------------------------------------------------

TgluFrameBufferObject::TgluFrameBufferObject()
{
    Build();
}

TgluFrameBufferObject::~TgluFrameBufferObject()
{
    Release();
}

// The size is fixed when the attachments are created, so a change rebuilds them all. The old
// contents are lost and the GL names change, even if the width is the same.
void TgluFrameBufferObject::SetWidth(std::int32_t width)
{
    Release();
    m_width = width;
    Build();
}

void TgluFrameBufferObject::SetHeight(std::int32_t height)
{
    Release();
    m_height = height;
    Build();
}

// Creates the depth buffer and colour texture at the current size, attaches both and checks the
// result. Whether it succeeds or throws, the texture, renderbuffer and framebuffer bindings end at
// 0, not at what the caller had bound.
void TgluFrameBufferObject::Build()
{
    glGenFramebuffers(1, &m_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);

    glGenRenderbuffers(1, &m_depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, m_width, m_height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthBuffer);

    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    // The minifying filter reads mipmaps, so the texture is incomplete for sampling until all its
    // levels exist; this allocates them.
    glGenerateMipmap(GL_TEXTURE_2D);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);

    try {
        CheckStatus();
    } catch (...) {
        // An incomplete framebuffer keeps none of its names, so a failed resize or creation leaks nothing.
        Release();
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        throw;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Examines the framebuffer bound at the moment, so Build calls it before unbinding.
void TgluFrameBufferObject::CheckStatus()
{
    switch (glCheckFramebufferStatus(GL_FRAMEBUFFER)) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        throw EShadeforge("Incomplete attachment");
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        throw EShadeforge("Missing attachment");
    case 0x8CD9: // GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT
        throw EShadeforge("Incomplete dimensions");
    case 0x8CDA: // GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT
        throw EShadeforge("Incomplete formats");
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        throw EShadeforge("Incomplete draw buffer");
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        throw EShadeforge("Incomplete read buffer");
    case GL_FRAMEBUFFER_UNSUPPORTED:
        throw EShadeforge("Framebufferobjects unsupported");
    default:
        break;
    }
}

void TgluFrameBufferObject::Release()
{
    if (m_frameBuffer)
        glDeleteFramebuffers(1, &m_frameBuffer);
    if (m_depthBuffer)
        glDeleteRenderbuffers(1, &m_depthBuffer);
    if (m_texture)
        glDeleteTextures(1, &m_texture);
    // Zeroing the names makes a repeated Release harmless, as when the destructor follows a failed
    // rebuild.
    m_frameBuffer = m_depthBuffer = m_texture = 0;
}

void TgluFrameBufferObject::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    // The caller's viewport goes onto the attribute stack and comes back in Unbind, so the two
    // calls must be paired and properly nested.
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(0, 0, m_width, m_height);
}

void TgluFrameBufferObject::Unbind()
{
    glPopAttrib();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void TgluFrameBufferObject::BindTexture(bool enable)
{
    if (enable)
        glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_texture);
}

void TgluFrameBufferObject::UnbindTexture(bool disable)
{
    if (disable)
        glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}
