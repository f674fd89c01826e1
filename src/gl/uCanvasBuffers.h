// The buffer passes of a canvas: up to four fragment shaders (buffers A-D) drawn in that order into
// textures of their own before the image, each reading its four channels from texture slots, other
// buffers or its own previous frame. A buffer holds two textures and writes the one the others do not
// read: whatever reads itself or a later buffer gets that buffer's last frame, as in Shadertoy.
#pragma once

#include "gl/uglShader.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TShaderInputs;
class TglTextureList;

enum class TChannelSource : std::int32_t { Slot = 0, Buffer = 1, None = 2 };
enum class TChannelFilter : std::int32_t { Linear = 0, Nearest = 1, Mipmap = 2 };
enum class TChannelWrap : std::int32_t { Clamp = 0, Repeat = 1 };
enum class TBufferFormat : std::int32_t { RGBA8 = 0, RGBA16F = 1, RGBA32F = 2 };

// What one of iChannel0..3 reads, and how: the filter and wrap hold for this read alone (a texture slot's
// own sampling stays as the scene's objects use it, where the driver has sampler objects).
struct TChannelInput {
    TChannelSource Source = TChannelSource::Slot;
    int Index = 0; // the texture slot, or the buffer (0 = A)
    TChannelFilter Filter = TChannelFilter::Linear;
    TChannelWrap Wrap = TChannelWrap::Clamp;
    // A slot's picture upside down. Unflipped, a picture shows upright: its top row at the top of the
    // canvas (texture coordinate t = 1).
    bool Flip = false;
    bool operator==(const TChannelInput&) const = default;
};

using TChannelInputs = std::array<TChannelInput, 4>;

// Channel n reads texture slot n with mipmaps and repeat, the sampling a slot's texture has of its own:
// what a canvas without buffers has always drawn.
TChannelInputs DefaultChannels();

// One buffer as the project keeps it.
struct TBufferSettings {
    TChannelInputs Channels = DefaultChannels();
    TBufferFormat Format = TBufferFormat::RGBA16F;
    // 0 x 0 follows the frame's size.
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::string File; // the buffer's source file; empty for one never saved
    bool operator==(const TBufferSettings&) const = default;
};

class TCanvasBuffers {
public:
    static constexpr int MaxBuffers = 4;
    static constexpr std::int32_t MaxFixedSide = 16384;

    TCanvasBuffers();
    ~TCanvasBuffers();
    TCanvasBuffers(const TCanvasBuffers&) = delete;
    TCanvasBuffers& operator=(const TCanvasBuffers&) = delete;

    int Count() const { return static_cast<int>(m_buffers.size()); }
    // The buffer's letter: 'A' for 0.
    static char Letter(int index) { return static_cast<char>('A' + index); }

    // Appends the next buffer (its channels read slots until the user says otherwise); -1 when there are
    // four already.
    int Add();
    // Removes a buffer with its program and textures (its context current). Channels that read it read
    // nothing; those that read a later buffer follow it to its new letter.
    void Remove(int index);
    // Back to no buffers; the image reads slots 0-3 again.
    void Reset();

    TBufferSettings& Settings(int index) { return m_buffers[static_cast<std::size_t>(index)].Settings; }
    const TBufferSettings& Settings(int index) const
    {
        return m_buffers[static_cast<std::size_t>(index)].Settings;
    }
    // What the image pass reads on units 0-3.
    TChannelInputs ImageChannels = DefaultChannels();

    // The program a buffer is drawn with: the last one that linked; null draws nothing and keeps the
    // buffer's content.
    void SetProgram(int index, std::unique_ptr<TglShaderProgram> program);
    TglShaderProgram* Program(int index) const;

    // The size a buffer is drawn at for a frame of width x height.
    std::array<std::int32_t, 2> BufferSize(int index, int frameWidth, int frameHeight) const;

    // Makes the buffer's textures that size and format (cleared when they change) and binds its
    // framebuffer with the texture it writes. False when the driver refuses (the buffer is then left
    // out of the frame).
    bool BeginPass(int index, int width, int height);
    // The written texture becomes the one read.
    void EndPass(int index);
    // Binds the channels on units 0-3 and tells `inputs` their sizes. A slot is sampled as its channel
    // says through a sampler object; a driver without them keeps the slot's own sampling.
    void BindChannels(const TChannelInputs& channels, const TglTextureList& textures,
                      TShaderInputs* inputs) const;
    static void UnbindChannels();

    // The texture slot a new picture for image channel `channel` goes into: the empty or missing slot the
    // channel reads (channel n reads slot n from the start), else a new slot after the last. A channel
    // that reads that new number, a slot missing so far, reads nothing instead of picking it up.
    int PictureSlot(int channel, const TglTextureList& textures);

    // Slot `deletedNumber` left the texture list: channels on it read nothing, those on later slots follow
    // their texture down one number.
    void RenumberTextureSlots(int deletedNumber);

    // Every buffer's content back to zero (Restart time); sizes stay.
    void Clear();
    // The buffer's last frame, as floats RGBA, bottom row first; empty before its first frame.
    std::vector<float> ReadContent(int index) const;
    GLuint ContentTexture(int index) const;

    // Programs, textures and framebuffers go while the context is still current.
    void ReleaseGLObjects();

    // The buffer list as the project's setting: a line per buffer and channel, the image's channels too.
    std::string WriteText() const;
    // Replaces the list with one read from WriteText's form; lines it cannot use are passed over and
    // values out of range fall back to their defaults. A channel line without the flip word is the older
    // form, whose slots kept their own sampling: it reads as mipmap and repeat. Programs and textures go
    // (context current).
    void ReadText(const std::string& text);

private:
    struct TBuffer {
        TBufferSettings Settings;
        std::unique_ptr<TglShaderProgram> Program;
        std::array<GLuint, 2> Textures{};
        GLuint FrameBuffer = 0;
        int Read = 0; // the texture holding the last complete frame
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        TBufferFormat Format = TBufferFormat::RGBA8;
        bool Drawn = false;
    };
    static void ReleaseTargets(TBuffer& buffer);
    // Source number `removed` (a buffer or a texture slot) is gone: channels on it read nothing, those
    // on later numbers follow theirs down one.
    void FollowRemoval(TChannelSource source, int removed);
    static void ClearTargets(TBuffer& buffer);
    // The sampler object of a channel's filter and wrap, made on first use.
    GLuint Sampler(TChannelFilter filter, TChannelWrap wrap) const;

    std::vector<TBuffer> m_buffers;
    mutable std::array<GLuint, 6> m_samplers{};
};

// Draws the canvas quad with the bound program: clip-space corners in gl_Vertex, 0..1 in
// gl_MultiTexCoord0.
void DrawClipSpaceQuad();

// A buffer's program: its fragment shader alone, as the quad needs no vertex stage; a Shadertoy text is
// compiled wrapped with its inputs. Compiled and linked (its context current); the log gets every
// compiler line, the objects with it. Its #include files are found through `includes`.
std::unique_ptr<TglShaderProgram> BuildBufferProgram(const std::string& source, const TglLogHandler& log,
                                                     const TIncludeSearch& includes = {});
