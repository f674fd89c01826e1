/*
 * Supplies the OpenGL groundwork for drawing code: matrix and vector arithmetic, material and
 * light setup, queries about the current context, vertical sync, frame timing, mapped buffers and
 * an offscreen framebuffer. Capability questions go through CurrentExtensions, which fills one
 * shared cache again when the current context has changed, so they need a context that is already
 * current. EGL is asked before GLX wherever both could answer. The buffer and framebuffer classes
 * read that cache when constructed; the framebuffer then keeps its choice between the core and EXT
 * entry points for life.
 */
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include "gl/uglUtils.h"

#include <chrono>
#include <cmath>
#include <dlfcn.h>
#include <numbers>
#include <string>

// --- vectors and matrices -------------------------------------------------------------------------

TgluMatrix4f IdentityMatrix()
{
    // Matrices are stored column by column, as glLoadMatrixf and glMultMatrixf expect: element
    // (row, col) is at index col * 4 + row.
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

TgluMatrix4f TranslationMatrix(const TgluVector3f& v)
{
    TgluMatrix4f m = IdentityMatrix();
    // Indices 12 to 14 are the fourth column, which a column vector with w = 1 adds to its
    // position.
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

// Builds the rotation about an axis through the origin, with the angle in degrees,
// counter-clockwise when the axis points at the viewer. For axis (0, 0, 1) and 90 degrees, c is 0
// and s is 1, so m[1] = 1 and m[4] = -1: the x axis turns onto the y axis.
TgluMatrix4f RotationMatrix(const TgluVector3f& axis, float angle)
{
    // The formulas below hold only for a unit axis. A zero axis comes back as NaN and spreads to
    // the nine rotation elements.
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

// Computes a * b for column vectors, so the product applies b first and a second. With a =
// translation by (5, 0, 0) and b = scaling by 2, the point (1, 0, 0) becomes 2 and then 7; with
// the arguments swapped it becomes 6 and then 12.
TgluMatrix4f MatrixMultiply(const TgluMatrix4f& a, const TgluMatrix4f& b)
{
    // A separate result keeps the inputs intact while their elements are still being read.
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

TgluVector3f VectorNormalize(const TgluVector3f& v)
{
    const float length = VectorLength(v);
    // A zero vector has no direction, so the result is NaN in each component; callers that may
    // pass one must test for it.
    if (length == 0) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan, nan};
    }
    return {v.x / length, v.y / length, v.z / length};
}

// Right-handed cross product: swapping the arguments negates the result, and parallel vectors give
// zero. (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
TgluVector3f VectorCross(const TgluVector3f& a, const TgluVector3f& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// --- fixed-function setters -----------------------------------------------------------------------

void ApplyMaterial(GLenum face, const TglMaterial& material)
{
    // GL reads four consecutive floats from each colour's address, so x, y, z and w must stay
    // adjacent and in this order.
    glMaterialfv(face, GL_AMBIENT, &material.Ambient.x);
    glMaterialfv(face, GL_DIFFUSE, &material.Diffuse.x);
    glMaterialfv(face, GL_SPECULAR, &material.Specular.x);
    glMaterialfv(face, GL_EMISSION, &material.Emission.x);
    glMaterialfv(face, GL_SHININESS, &material.Shininess);
}

// The array order is fixed: ambient, diffuse, specular, position. Despite the parameter's name,
// the last entry is no colour.
void ApplyLight(GLenum light, const std::array<TgluVector4f, 4>& colours)
{
    glLightfv(light, GL_AMBIENT, &colours[0].x);
    glLightfv(light, GL_DIFFUSE, &colours[1].x);
    glLightfv(light, GL_SPECULAR, &colours[2].x);
    // GL transforms the position by the modelview matrix current at this call, so the view must be
    // set up before it. A w of 0 makes the light directional.
    glLightfv(light, GL_POSITION, &colours[3].x);
    glEnable(light);
}

// --- the current context --------------------------------------------------------------------------

namespace {

// GLX is asked only when its library is present: epoxy aborts the process when it cannot load one.
bool GlxAvailable()
{
    // The probe runs once per process, on the first call; later calls reuse its answer.
    static const bool available = [] {
        void* library = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return false;
        // The handle served only to test for presence, so it is given back at once.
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
    // The short circuit matters: without EGL, eglGetCurrentContext is not reached.
    return EglAvailable() && eglGetCurrentContext() != EGL_NO_CONTEXT;
}

bool GlxContextCurrent()
{
    return GlxAvailable() && glXGetCurrentContext() != nullptr;
}

// The handle serves as an identity to compare with the cached one and is not dereferenced here.
const void* CurrentContextHandle()
{
    if (EglContextCurrent())
        return eglGetCurrentContext();
    if (GlxContextCurrent())
        return glXGetCurrentContext();
    return nullptr;
}

TglExtensions g_extensions;
// The context g_extensions was read from; null means the cache describes no context.
const void* g_extensionsContext = nullptr;

} // namespace

// Tells only that a GL window-system library can be reached, not that a context exists or is
// current.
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
    // A GLX context can be current without a drawable, so here the drawable is asked for as well.
    if (GlxContextCurrent())
        return glXGetCurrentDrawable() != 0;
    return false;
}

void RefreshExtensions()
{
    // Resetting first means that without a current context the defaults remain, rather than the
    // previous context's values.
    g_extensions = {};
    g_extensionsContext = CurrentContextHandle();
    if (!g_extensionsContext)
        return;
    // epoxy encodes the version as 10 * major + minor, so OpenGL 2.1 is 21 and the thresholds
    // below read the same way.
    const int version = epoxy_gl_version();
    TglExtensions& e = g_extensions;
    e.Version = version;
    // Core versions carry these without always listing them.
    e.ARB_vertex_buffer_object = version >= 15 || epoxy_has_gl_extension("GL_ARB_vertex_buffer_object");
    e.ARB_multisample = version >= 13 || epoxy_has_gl_extension("GL_ARB_multisample");
    e.EXT_multisample = epoxy_has_gl_extension("GL_EXT_multisample");
    e.EXT_texture_filter_anisotropic = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                                       epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
    e.ARB_framebuffer_object = version >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
    e.EXT_framebuffer_object = epoxy_has_gl_extension("GL_EXT_framebuffer_object");
    e.ARB_geometry_shader4 = version >= 32 || epoxy_has_gl_extension("GL_ARB_geometry_shader4");
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &e.MaxTextureUnits);
    glGetIntegerv(GL_MAX_LIGHTS, &e.MaxLights);
    // The query is valid only with the extension; otherwise MaxAnisotropy keeps its default.
    if (e.EXT_texture_filter_anisotropic)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &e.MaxAnisotropy);
}

// Returns a reference to the shared cache, not a snapshot: a later call under another context
// overwrites what it refers to.
const TglExtensions& CurrentExtensions()
{
    // The second test covers the case of no context before and none now, where the two handles are
    // equal but nothing has been read.
    if (CurrentContextHandle() != g_extensionsContext || !g_extensionsContext)
        RefreshExtensions();
    return g_extensions;
}

bool ShadersSupported()
{
    // GLSL entered the core with OpenGL 2.0; a 1.5 context gives 15 and is refused.
    return CurrentExtensions().Version >= 20;
}

bool Es30ShadersSupported()
{
    // OpenGL 4.3 took in ES 3.0 compatibility, so only older contexts need the extension.
    return CurrentExtensions().Version >= 43 || epoxy_has_gl_extension("GL_ARB_ES3_compatibility");
}

bool Es31ShadersSupported()
{
    return CurrentExtensions().Version >= 45 || epoxy_has_gl_extension("GL_ARB_ES3_1_compatibility");
}

std::string ContextDescription()
{
    const auto text = [](GLenum name) {
        // glGetString returns null on an error, which must not reach the std::string constructor.
        const auto* value = reinterpret_cast<const char*>(glGetString(name));
        return std::string(value ? value : "?");
    };
    std::string description = text(GL_VERSION);
    if (ShadersSupported())
        description += ", GLSL " + text(GL_SHADING_LANGUAGE_VERSION);
    // The wider support is tested first, since a context with ES 3.10 would also satisfy the ES
    // 3.00 branch.
    if (Es31ShadersSupported())
        description += ", GLSL ES 3.00 and 3.10";
    else if (Es30ShadersSupported())
        description += ", GLSL ES 3.00";
    return description;
}

bool FrameBuffersSupported()
{
    const TglExtensions& e = CurrentExtensions();
    return e.ARB_framebuffer_object || e.EXT_framebuffer_object;
}

// Works on the texture bound to the target at the active unit. A false result means no level was
// built, so the caller must not choose a mipmapping minification filter.
bool GenerateMipmaps(GLenum target)
{
    const TglExtensions& e = CurrentExtensions();
    if (e.ARB_framebuffer_object)
        glGenerateMipmap(target);
    else if (e.EXT_framebuffer_object)
        glGenerateMipmapEXT(target);
    else
        return false;
    return true;
}

// Returns the number of screen refreshes per buffer swap, 0 for no waiting, or -1 when it cannot
// be determined. SetVSync relies on -1 to leave the setting alone.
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
    // The EXT extension keeps the interval per drawable, so it is read from the drawable; the MESA
    // call below takes no drawable.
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
        // eglSwapInterval acts on the draw surface of the current context and fails for a
        // surfaceless one, so it is skipped there.
        if (eglGetCurrentSurface(EGL_DRAW) != EGL_NO_SURFACE)
            eglSwapInterval(display, wanted);
        return;
    }
    const int current = GetSwapInterval();
    // Beyond this point the interval was readable, so one of the two GLX extensions exists;
    // without EXT it must be MESA.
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
    if (!m_counter) {
        m_counter = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        // The built-in counter ticks in nanoseconds, so its frequency replaces whatever the caller
        // passed.
        m_frequency = 1'000'000'000;
    }
    // Keeps the division in Update away from zero.
    if (m_frequency <= 0)
        m_frequency = 1;
    // The first Update therefore measures from construction.
    m_last = m_counter();
}

void TgluTimer::Update()
{
    // One reading serves as this frame's end and the next frame's start, so no time falls between frames.
    const std::int64_t now = m_counter();
    // Ticks become milliseconds, in double because float would lose digits of large tick counts.
    // At 1'000'000'000 ticks per second, a difference of 16'000'000 gives 16 ms.
    FrameTime =
        static_cast<float>(static_cast<double>(now - m_last) / static_cast<double>(m_frequency) * 1000.0);
    m_last = now;
    Accumulated += FrameTime;
    ++Frames;
    if (Accumulated >= Interval) {
        // Averages over the time that really passed, so overshooting Interval does not distort the
        // rate: 30 frames in 500 ms give 60.
        FPS = static_cast<float>(Frames) * 1000.0f / Accumulated;
        Accumulated = 0;
        Frames = 0;
        // The callback runs after the counters are reset, so it sees the new FPS with Accumulated
        // and Frames at 0.
        if (OnUpdate)
            OnUpdate(*this);
    }
}

// --- buffers --------------------------------------------------------------------------------------

TgluBufferObject::TgluBufferObject(GLenum target)
{
    // Both checks come before glGenBuffers: a throwing constructor runs no destructor, so a name
    // made earlier would leak.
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
        Bind();
        glUnmapBuffer(Target);
        Unbind();
    }
    glDeleteBuffers(1, &ID);
}

// Replaces the storage and maps it for writing through Data. The buffer stays bound on return;
// call Unmap after filling it, before GL draws from it.
void TgluBufferObject::Allocate(std::int64_t count, std::int32_t elementSize, GLenum usage)
{
    Bind();
    if (Data)
        glUnmapBuffer(Target);
    // Negative counts and element sizes become 0. Allocate(100, 12, usage) maps 1200 bytes and
    // keeps Count at 100, whereas Allocate(5, 0, usage) maps nothing and ends with Count 0.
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
    // A null Data marks the buffer as unmapped, so a second Unmap or the destructor does not unmap
    // again.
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

namespace {
const char* const kFrameBuffersUnsupported = "Framebufferobjects unsupported";
}

// Does not throw when framebuffers are unsupported or the build fails with an EShadeforge: the
// reason is kept in m_fault, and Bind raises it later.
TgluFrameBufferObject::TgluFrameBufferObject()
{
    if (!FrameBuffersSupported()) {
        m_fault = kFrameBuffersUnsupported;
        return;
    }
    // Stays true even if the build below fails, so that a later SetWidth or SetHeight may try
    // again.
    m_supported = true;
    m_ext = !CurrentExtensions().ARB_framebuffer_object;
    // A driver may take less than the usual size (OpenGL 2.1 only promises 64).
    m_width = m_height = std::min(m_width, MaxSize());
    try {
        const TNames names = Build(m_width, m_height);
        m_frameBuffer = names.FrameBuffer;
        m_depthBuffer = names.DepthBuffer;
        m_texture = names.Texture;
    } catch (const EShadeforge& e) {
        m_fault = e.what();
    }
}

TgluFrameBufferObject::~TgluFrameBufferObject()
{
    TNames names{m_frameBuffer, m_depthBuffer, m_texture};
    Release(names);
}

std::int32_t TgluFrameBufferObject::MaxSize()
{
    if (!FrameBuffersSupported())
        return 0;
    GLint textureSize = 0, renderbufferSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSize); // the EXT constant has the same value
    // One size serves both the colour texture and the depth renderbuffer, so the smaller limit
    // counts: 16384 and 8192 give 8192.
    return std::max(std::min(textureSize, renderbufferSize), 0);
}

void TgluFrameBufferObject::SetWidth(std::int32_t width)
{
    Resize("SetWidth", width, m_height);
}

void TgluFrameBufferObject::SetHeight(std::int32_t height)
{
    Resize("SetHeight", m_width, height);
}

// Validates, builds the new set and only then swaps it in, so an exception leaves size and buffers
// as they were. The operation name only feeds the error message. Changing both sides through the
// setters builds twice, and the intermediate size must be valid too.
void TgluFrameBufferObject::Resize(const char* operation, std::int32_t width, std::int32_t height)
{
    if (!m_supported)
        throw EShadeforge(kFrameBuffersUnsupported);
    const std::int32_t maxSize = MaxSize();
    for (const std::int32_t size : {width, height})
        if (size < 1 || size > maxSize)
            throw EShadeforge(std::string("TgluFrameBufferObject.") + operation + " - size out of range (" +
                              std::to_string(size) + "), the driver takes 1 to " + std::to_string(maxSize));
    // The new buffers first: when they fail, the old ones are still whole.
    const TNames names = Build(width, height);
    TNames old{m_frameBuffer, m_depthBuffer, m_texture};
    Release(old);
    m_frameBuffer = names.FrameBuffer;
    m_depthBuffer = names.DepthBuffer;
    m_texture = names.Texture;
    m_width = width;
    m_height = height;
    m_fault.clear();
}

// Creates framebuffer, depth renderbuffer and colour texture without touching the members; the
// caller owns the returned names. Afterwards 0 is bound as 2D texture, renderbuffer and
// framebuffer, not what was bound before.
TgluFrameBufferObject::TNames TgluFrameBufferObject::Build(std::int32_t width, std::int32_t height) const
{
    TNames names;
    if (m_ext) {
        glGenFramebuffersEXT(1, &names.FrameBuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, names.FrameBuffer);
        glGenRenderbuffersEXT(1, &names.DepthBuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, names.DepthBuffer);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     names.DepthBuffer);
    } else {
        glGenFramebuffers(1, &names.FrameBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, names.FrameBuffer);
        glGenRenderbuffers(1, &names.DepthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, names.DepthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, names.DepthBuffer);
    }

    glGenTextures(1, &names.Texture);
    glBindTexture(GL_TEXTURE_2D, names.Texture);
    // The null pointer reserves storage without filling it; the content is undefined until
    // something is drawn.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This filter reads mipmap levels, so the texture is incomplete for sampling until the chain
    // below exists.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    GenerateMipmaps(GL_TEXTURE_2D); // framebuffer support brings mipmap generation
    if (m_ext)
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, names.Texture,
                                  0);
    else
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, names.Texture, 0);

    const auto unbind = [this] {
        glBindTexture(GL_TEXTURE_2D, 0);
        if (m_ext)
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
        else
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
        BindFrameBuffer(0);
    };
    try {
        // The status query examines the bound framebuffer, so it must run before unbind.
        CheckStatus();
    } catch (...) {
        // An incomplete set keeps none of its names.
        unbind();
        Release(names);
        throw;
    }
    unbind();
    return names;
}

void TgluFrameBufferObject::CheckStatus() const
{
    const GLenum status =
        m_ext ? glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) : glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The EXT and core status constants share their values, so one switch serves both paths.
    switch (status) {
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
        throw EShadeforge(kFrameBuffersUnsupported);
    default:
        break;
    }
}

// Skips zero names, so an unsupported object is destroyed without calling framebuffer functions
// the driver may lack. Clearing the names at the end makes a repeated release harmless.
void TgluFrameBufferObject::Release(TNames& names) const
{
    if (names.FrameBuffer) {
        if (m_ext)
            glDeleteFramebuffersEXT(1, &names.FrameBuffer);
        else
            glDeleteFramebuffers(1, &names.FrameBuffer);
    }
    if (names.DepthBuffer) {
        if (m_ext)
            glDeleteRenderbuffersEXT(1, &names.DepthBuffer);
        else
            glDeleteRenderbuffers(1, &names.DepthBuffer);
    }
    if (names.Texture)
        glDeleteTextures(1, &names.Texture);
    names = {};
}

void TgluFrameBufferObject::BindFrameBuffer(GLuint name) const
{
    if (m_ext)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, name);
    else
        glBindFramebuffer(GL_FRAMEBUFFER, name);
}

void TgluFrameBufferObject::Bind()
{
    if (!Usable())
        throw EShadeforge(m_fault.empty() ? std::string(kFrameBuffersUnsupported) : m_fault);
    // Only the first of several Binds saves the state. A second save would record this framebuffer
    // as the one to return to and push a viewport that Unbind never pops.
    if (!m_bound) {
        // The ARB and EXT binding queries share one value.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_boundBefore);
        glPushAttrib(GL_VIEWPORT_BIT);
    }
    BindFrameBuffer(m_frameBuffer);
    m_bound = true;
    glViewport(0, 0, m_width, m_height);
}

void TgluFrameBufferObject::Unbind()
{
    // Without a matching Bind, glPopAttrib would take an entry that belongs to other code. Any
    // attributes pushed since Bind must be popped before this call.
    if (!m_bound)
        return;
    m_bound = false;
    glPopAttrib();
    // Returns to the framebuffer found at the first Bind, which need not be 0: with 3 bound
    // before, 3 is bound again.
    BindFrameBuffer(static_cast<GLuint>(m_boundBefore));
}

// Call it after drawing into the framebuffer is finished, since the mipmaps are rebuilt from the
// picture at each call. It affects only the active texture unit, and after a failed build it binds
// texture 0.
void TgluFrameBufferObject::BindTexture(bool enable)
{
    if (enable)
        glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // The smaller levels follow what was drawn since: a target smaller than the buffer samples them.
    if (m_texture)
        GenerateMipmaps(GL_TEXTURE_2D);
}

// Acts on the active unit, so the unit chosen for BindTexture must be active again. Pass false to
// leave 2D texturing enabled for a texture that follows.
void TgluFrameBufferObject::UnbindTexture(bool disable)
{
    if (disable)
        glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}
