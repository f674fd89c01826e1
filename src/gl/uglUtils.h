// What the preview needs around OpenGL: vector and matrix routines in GL's conventions, the
// fixed-function material and light setters, the current context's capabilities, vertical sync, a frame
// timer, and wrappers for vertex/index buffers and the post-processing framebuffer.
#pragma once

#include <epoxy/gl.h>

#include "core/language/uStream.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// --- vectors and matrices -------------------------------------------------------------------------
struct TgluVector3f {
    float x = 0, y = 0, z = 0;
    bool operator==(const TgluVector3f&) const = default;
};

struct TgluVector4f {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const TgluVector4f&) const = default;
};

// 16 floats in GL column order: 0-3 the X axis, 4-7 the Y axis, 8-11 the Z axis, 12-15 the position.
using TgluMatrix4f = std::array<float, 16>;

// The record layout (68 bytes) is stored verbatim in project files, so the member order matters.
struct TglMaterial {
    TgluVector4f Specular;
    TgluVector4f Ambient;
    TgluVector4f Diffuse;
    TgluVector4f Emission;
    float Shininess = 0;
    bool operator==(const TglMaterial&) const = default;
};
static_assert(sizeof(TglMaterial) == 68);

TgluMatrix4f IdentityMatrix();
TgluMatrix4f TranslationMatrix(const TgluVector3f& v);
TgluMatrix4f ScaleMatrix(const TgluVector3f& v);
// The matrix glRotatef builds: the axis is normalized, the angle is in degrees.
TgluMatrix4f RotationMatrix(const TgluVector3f& axis, float angle);
TgluMatrix4f MatrixMultiply(const TgluMatrix4f& a, const TgluMatrix4f& b);
float VectorLength(const TgluVector3f& v);
// A zero vector yields NaN components.
TgluVector3f VectorNormalize(const TgluVector3f& v);
TgluVector3f VectorCross(const TgluVector3f& a, const TgluVector3f& b);

// --- fixed-function setters -----------------------------------------------------------------------
void ApplyMaterial(GLenum face, const TglMaterial& material);
// colours: ambient, diffuse, specular and position; enables GL_LIGHT0 + light.
void ApplyLight(GLenum light, const std::array<TgluVector4f, 4>& colours);

// --- the current context --------------------------------------------------------------------------
// Whether epoxy can load a GL library (GLX or EGL) at all.
bool GLLibraryAvailable();
// Whether the thread has a current GL context, and whether that context has a drawable/surface.
bool HasCurrentRenderContext();
bool HasCurrentDrawable();

struct TglExtensions {
    // epoxy's reading of the GL version: 10 * major + minor (21 for OpenGL 2.1); 0 without a context.
    int Version = 0;
    bool ARB_vertex_buffer_object = false;
    bool ARB_multisample = false;
    bool EXT_multisample = false;
    bool EXT_texture_filter_anisotropic = false;
    // Framebuffer objects and mipmap generation through the core entry points (OpenGL 3.0 or the ARB
    // extension), or through the EXT entry points of GL_EXT_framebuffer_object.
    bool ARB_framebuffer_object = false;
    bool EXT_framebuffer_object = false;
    bool ARB_geometry_shader4 = false;
    GLint MaxTextureUnits = 0;
    GLint MaxLights = 0;
    float MaxAnisotropy = 0;
};
// The flags and implementation values of the current context; read again whenever the current context
// differs from the one they were read for.
const TglExtensions& CurrentExtensions();
// Reads them again for the current context (after it was made current).
void RefreshExtensions();

// What the current context offers; every GL call of this library that needs more than OpenGL 1.4 asks
// one of these first, since a missing entry point would end the process.
// GLSL shaders: OpenGL 2.0.
bool ShadersSupported();
// "#version 300 es" and "310 es" shaders: OpenGL 4.3 / 4.5 or the ES compatibility extensions.
bool Es30ShadersSupported();
bool Es31ShadersSupported();
// What the current context is, for the log: its version string (with the profile the driver names in
// it), its GLSL version and the ES versions it compiles, e.g.
// "4.5 (Compatibility Profile) Mesa 22.3.6, GLSL 4.50, GLSL ES 3.00 and 3.10".
std::string ContextDescription();
// Framebuffer objects: OpenGL 3.0, GL_ARB_framebuffer_object or GL_EXT_framebuffer_object.
bool FrameBuffersSupported();
// Generates the mipmaps of the texture bound to target (glGenerateMipmap, or its EXT form); returns
// false and does nothing where the driver has neither (the same condition as FrameBuffersSupported).
bool GenerateMipmaps(GLenum target);

// The swap interval of the current drawable, or -1 where no swap-control extension exists.
int GetSwapInterval();
// Switches vertical sync; does nothing where no swap-control extension exists.
void SetVSync(bool on);

// --- frame timer ----------------------------------------------------------------------------------
class TgluTimer {
public:
    // The counter defaults to the monotonic clock in nanoseconds.
    using TCounter = std::function<std::int64_t()>;
    explicit TgluTimer(TCounter counter = {}, std::int64_t frequency = 0);

    // Once per frame.
    void Update();

    std::int32_t Frames = 0;
    float FrameTime = 0;   // ms
    float Accumulated = 0; // ms of the current interval
    float Interval = 1000; // ms
    float FPS = 0;
    std::function<void(TgluTimer&)> OnUpdate;

private:
    TCounter m_counter;
    std::int64_t m_frequency;
    std::int64_t m_last;
};

// --- buffers --------------------------------------------------------------------------------------
class TgluBufferObject {
public:
    // Raises EShadeforge when buffers are unsupported or the target is neither array nor element array.
    explicit TgluBufferObject(GLenum target);
    ~TgluBufferObject();
    TgluBufferObject(const TgluBufferObject&) = delete;
    TgluBufferObject& operator=(const TgluBufferObject&) = delete;

    // Binds, allocates count * elementSize bytes and maps them write-only into Data; stays bound.
    void Allocate(std::int64_t count, std::int32_t elementSize, GLenum usage);
    void Unmap();
    void Bind() const;
    void Unbind() const;

    GLuint ID = 0;
    GLenum Target = 0;
    void* Data = nullptr;
    std::int64_t Count = 0;
    std::int32_t ElementSize = 0;
};

// The framebuffer of the post-processing pass: a colour texture (GL_RGBA8, mipmapped) and a depth
// renderbuffer of Width x Height.
//
// Construction never raises, so the render window can create it at start-up on any driver. Where the
// driver has no framebuffer objects (see FrameBuffersSupported), or the first build failed, the object
// holds no GL names and Usable() is false; then Bind, SetWidth and SetHeight raise EShadeforge with
// the reason ("Framebufferobjects unsupported" on such a driver) without changing any GL state, and
// Unbind, BindTexture and UnbindTexture do nothing harmful. A frame that calls Bind inside its error
// handling therefore draws on into the window; the render window reports the message once and switches
// the pass off (or asks Usable() before it binds).
class TgluFrameBufferObject {
public:
    TgluFrameBufferObject();
    ~TgluFrameBufferObject();
    TgluFrameBufferObject(const TgluFrameBufferObject&) = delete;
    TgluFrameBufferObject& operator=(const TgluFrameBufferObject&) = delete;

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    // Rebuilds the buffers at the new size. A size outside 1 .. MaxSize() is refused with an EShadeforge
    // naming it; the new buffers are built before the old ones go, so a refused size or a build that
    // fails the completeness check (raising the check's message) leaves size and buffers as they were.
    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);
    // The largest width and height the driver takes for both the texture and the renderbuffer; 0 where
    // framebuffers are unsupported.
    static std::int32_t MaxSize();

    // Whether the buffers exist and can be bound.
    bool Usable() const { return m_frameBuffer != 0; }
    // Binds the framebuffer and sets the viewport to its size (the old viewport and the framebuffer bound
    // before are saved). Raises EShadeforge, changing nothing, when the buffers are not usable.
    void Bind();
    // Restores the viewport and the framebuffer bound before Bind (an offscreen target stays the target);
    // does nothing unless Bind succeeded.
    void Unbind();
    void BindTexture(bool enable);
    void UnbindTexture(bool disable);

    GLuint FrameBuffer() const { return m_frameBuffer; }
    GLuint DepthBuffer() const { return m_depthBuffer; }
    GLuint Texture() const { return m_texture; }

private:
    struct TNames {
        GLuint FrameBuffer = 0;
        GLuint DepthBuffer = 0;
        GLuint Texture = 0;
    };
    // Builds a complete set of buffers of the given size, or raises and keeps none of its names.
    TNames Build(std::int32_t width, std::int32_t height) const;
    void Resize(const char* operation, std::int32_t width, std::int32_t height);
    void Release(TNames& names) const;
    void CheckStatus() const;
    void BindFrameBuffer(GLuint name) const;

    bool m_supported = false;
    bool m_ext = false; // the EXT entry points instead of the core ones
    GLuint m_frameBuffer = 0;
    GLuint m_depthBuffer = 0;
    GLuint m_texture = 0;
    std::int32_t m_width = 512;
    std::int32_t m_height = 512;
    bool m_bound = false;
    GLint m_boundBefore = 0;
    std::string m_fault; // why the buffers are not usable
};
