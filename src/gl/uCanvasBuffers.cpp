/*
 * Keeps the list of buffer passes of a canvas, draws them into pairs of OpenGL textures and saves
 * the list as text. For a frame, BeginPass makes or rebuilds a buffer's textures and leaves its
 * framebuffer bound, BindChannels puts its inputs on the texture units, the caller draws with the
 * buffer's program, and EndPass swaps the two textures. What connects the passes is each buffer's
 * `Read` index: channels sample that texture while drawing goes to the other. Channels name
 * buffers and slots by number, so a removal in either list must be followed by renumbering.
 * Whatever creates or deletes OpenGL names needs the context current, and the settings outlive
 * those names.
 */
#include "gl/uCanvasBuffers.h"

#include "core/uLineEscape.h"
#include "gl/uSceneAttributes.h"
#include "gl/uShaderInputs.h"
#include "gl/uShadertoySource.h"
#include "gl/uglShader.h"
#include "gl/uglTexture.h"
#include "gl/uglTextureList.h"
#include "gl/uglUtils.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace {

GLenum InternalFormat(TBufferFormat format)
{
    switch (format) {
    case TBufferFormat::RGBA16F:
        return GL_RGBA16F;
    case TBufferFormat::RGBA32F:
        return GL_RGBA32F;
    default:
        return GL_RGBA8;
    }
}

// Works on the texture bound to the active unit, so the caller binds first. Magnification has no
// mipmap mode, hence Mipmap falls back to linear there. With Mipmap the smaller levels are
// generated anew on each call, because drawing into a buffer changes level 0 only.
void SetSampling(TChannelFilter filter, TChannelWrap wrap)
{
    const GLint wrapMode = wrap == TChannelWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    const GLint magnify = filter == TChannelFilter::Nearest ? GL_NEAREST : GL_LINEAR;
    const GLint minify = filter == TChannelFilter::Nearest  ? GL_NEAREST
                         : filter == TChannelFilter::Mipmap ? GL_LINEAR_MIPMAP_LINEAR
                                                            : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
    if (filter == TChannelFilter::Mipmap)
        glGenerateMipmap(GL_TEXTURE_2D);
}

// Sampler objects: OpenGL 3.3 or GL_ARB_sampler_objects.
bool SamplersSupported()
{
    return CurrentExtensions().Version >= 33 || epoxy_has_gl_extension("GL_ARB_sampler_objects");
}

// Whole-string integers of the text form; nothing for anything else.
bool ParseInt(std::string_view text, int& value)
{
    // from_chars takes no leading blank or plus sign and reports a number too large for int as an
    // error. Comparing `stop` with `end` rejects a partly numeric word: "12px" stops after "12"
    // and fails.
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// The position of a word in these tables is the numeric value of its enumerator, in both
// directions: "buffer" at 1 is TChannelSource::Buffer. A reordered enum or table would change the
// meaning of saved projects, so new words go at the end of both.
constexpr const char* kSourceNames[] = {"slot", "buffer", "none"};
constexpr const char* kFilterNames[] = {"linear", "nearest", "mipmap"};
constexpr const char* kWrapNames[] = {"clamp", "repeat"};
constexpr const char* kFormatNames[] = {"rgba8", "rgba16f", "rgba32f"};
constexpr const char* kFlipNames[] = {"upright", "flipped"};

// Compares exactly, letter case included; -1 tells the parsers that the word is unknown.
template <std::size_t N> int NameIndex(const char* const (&names)[N], std::string_view word)
{
    for (std::size_t i = 0; i < N; ++i)
        if (word == names[i])
            return static_cast<int>(i);
    return -1;
}

std::string ChannelText(const TChannelInput& channel)
{
    return std::string(kSourceNames[static_cast<int>(channel.Source)]) + ' ' + std::to_string(channel.Index) +
           ' ' + kFilterNames[static_cast<int>(channel.Filter)] + ' ' +
           kWrapNames[static_cast<int>(channel.Wrap)] + ' ' + kFlipNames[channel.Flip ? 1 : 0];
}

// "SOURCE INDEX FILTER WRAP FLIP" (the older form ends before FLIP); the default channel for words it
// cannot use.
TChannelInput ParseChannel(const std::vector<std::string>& words, std::size_t first, int number)
{
    // `first` is where SOURCE stands. For "channel 0 buffer 1 linear clamp flipped" it is 2,
    // giving source 1, index 1, filter 0, wrap 0 and flip 1. One unusable word discards the whole
    // channel, so a half-read mixture never results.
    const TChannelInput fallback = DefaultChannels()[static_cast<std::size_t>(number)];
    if (words.size() < first + 4)
        return fallback;
    const int source = NameIndex(kSourceNames, words[first]);
    int index = 0;
    const int filter = NameIndex(kFilterNames, words[first + 2]);
    const int wrap = NameIndex(kWrapNames, words[first + 3]);
    // Exactly four words mean the older form; missing FLIP then counts as upright. Words after
    // FLIP are ignored.
    const bool older = words.size() == first + 4;
    const int flip = older ? 0 : NameIndex(kFlipNames, words[first + 4]);
    // A buffer index is checked here only against the highest possible count, since the buffers
    // may not all have been read yet; ReadText compares it with the real count at the end.
    if (source < 0 || !ParseInt(words[first + 1], index) || filter < 0 || wrap < 0 || flip < 0 || index < 0 ||
        (source == 1 && index >= TCanvasBuffers::MaxBuffers) || index > 1'000'000)
        return fallback;
    TChannelInput channel;
    channel.Source = static_cast<TChannelSource>(source);
    channel.Index = index;
    channel.Filter = static_cast<TChannelFilter>(filter);
    channel.Wrap = static_cast<TChannelWrap>(wrap);
    channel.Flip = flip == 1;
    // The older form's words for a slot were never used: the slot drew with its own sampling.
    if (older && channel.Source == TChannelSource::Slot) {
        channel.Filter = TChannelFilter::Mipmap;
        channel.Wrap = TChannelWrap::Repeat;
    }
    return channel;
}

std::vector<std::string> Words(std::string_view line)
{
    std::vector<std::string> words;
    std::istringstream stream{std::string(line)};
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

} // namespace

TChannelInputs DefaultChannels()
{
    TChannelInputs channels;
    // Flip is left out of the braces and keeps its default, so pictures start upright.
    for (int n = 0; n < 4; ++n)
        channels[static_cast<std::size_t>(n)] = {TChannelSource::Slot, n, TChannelFilter::Mipmap,
                                                 TChannelWrap::Repeat};
    return channels;
}

TCanvasBuffers::TCanvasBuffers() = default;

// The destructor frees the C++ objects but not the textures, framebuffers and samplers, which are
// plain numbers here. ReleaseGLObjects has to run before it, while the context is current.
TCanvasBuffers::~TCanvasBuffers() = default;

int TCanvasBuffers::Add()
{
    if (Count() >= MaxBuffers)
        return -1;
    // The vector may move its elements when it grows, so a reference taken from Settings before
    // this call must not be used after it.
    m_buffers.emplace_back();
    return Count() - 1;
}

void TCanvasBuffers::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    // The OpenGL names go first: erasing the entry destroys its program but would only forget the
    // numbers of its textures and framebuffer.
    ReleaseTargets(m_buffers[static_cast<std::size_t>(index)]);
    m_buffers.erase(m_buffers.begin() + index);
    FollowRemoval(TChannelSource::Buffer, index);
}

void TCanvasBuffers::FollowRemoval(TChannelSource source, int removed)
{
    // Example: after buffer 1 is removed, a channel on buffer 1 reads nothing, one on buffer 2 now
    // reads 1, and one on buffer 0 stays. The test of the source keeps the two numberings apart,
    // so slot 2 is untouched when a buffer goes. Filter and wrap survive for the next choice of
    // source.
    auto follow = [source, removed](TChannelInputs& channels) {
        for (TChannelInput& channel : channels) {
            if (channel.Source != source)
                continue;
            if (channel.Index == removed)
                channel = {TChannelSource::None, 0, channel.Filter, channel.Wrap};
            else if (channel.Index > removed)
                --channel.Index;
        }
    };
    for (TBuffer& buffer : m_buffers)
        follow(buffer.Settings.Channels);
    follow(ImageChannels);
}

void TCanvasBuffers::Reset()
{
    // Must come before the list is cleared, as the buffers hold the only record of their OpenGL
    // names.
    ReleaseGLObjects();
    m_buffers.clear();
    ImageChannels = DefaultChannels();
}

void TCanvasBuffers::SetProgram(int index, std::unique_ptr<TglShaderProgram> program)
{
    // Takes ownership; the assignment destroys the buffer's former program. With an index out of
    // range the new program is destroyed instead, when the parameter goes.
    if (index >= 0 && index < Count())
        m_buffers[static_cast<std::size_t>(index)].Program = std::move(program);
}

TglShaderProgram* TCanvasBuffers::Program(int index) const
{
    return index >= 0 && index < Count() ? m_buffers[static_cast<std::size_t>(index)].Program.get() : nullptr;
}

std::array<std::int32_t, 2> TCanvasBuffers::BufferSize(int index, int frameWidth, int frameHeight) const
{
    // The index is not checked, so it must be that of an existing buffer. A fixed size needs both
    // sides: 512 x 0 follows the frame, while 20000 x 100 becomes 16384 x 100.
    const TBufferSettings& settings = Settings(index);
    if (settings.Width > 0 && settings.Height > 0)
        return {std::min(settings.Width, MaxFixedSide), std::min(settings.Height, MaxFixedSide)};
    return {frameWidth, frameHeight};
}

void TCanvasBuffers::ReleaseTargets(TBuffer& buffer)
{
    if (buffer.FrameBuffer)
        glDeleteFramebuffers(1, &buffer.FrameBuffer);
    // Both textures are made by one call, so the first name stands for the pair.
    if (buffer.Textures[0])
        glDeleteTextures(2, buffer.Textures.data());
    // Zeroed names make a second release harmless and make the next BeginPass build everything
    // again.
    buffer.FrameBuffer = 0;
    buffer.Textures = {};
    buffer.Width = buffer.Height = 0;
    buffer.Drawn = false;
}

void TCanvasBuffers::ClearTargets(TBuffer& buffer)
{
    if (!buffer.FrameBuffer)
        return;
    // The framebuffer binding and the clear colour belong to the whole context, so both are put
    // back for the caller.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.FrameBuffer);
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    glClearColor(0, 0, 0, 0);
    // Both textures are cleared by attaching them in turn; clearing one alone would let old
    // content return after the next swap. The second stays attached, which does no harm because
    // BeginPass attaches its own target each time.
    for (const GLuint texture : buffer.Textures) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    buffer.Drawn = false;
}

bool TCanvasBuffers::BeginPass(int index, int width, int height)
{
    // The passes use the framebuffer calls of OpenGL 3.0 / ARB_framebuffer_object.
    if (index < 0 || index >= Count() || width <= 0 || height <= 0 ||
        !CurrentExtensions().ARB_framebuffer_object)
        return false;
    TBuffer& buffer = m_buffers[static_cast<std::size_t>(index)];
    // Width, Height and Format record what the textures were made with, while Settings holds what
    // is wanted. A changed setting therefore takes effect at the next pass, at the cost of the old
    // content. After a failed build these fields are zero, so the next call tries again.
    if (buffer.Width != width || buffer.Height != height || buffer.Format != buffer.Settings.Format ||
        !buffer.FrameBuffer) {
        ReleaseTargets(buffer);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGenTextures(2, buffer.Textures.data());
        for (const GLuint texture : buffer.Textures) {
            glBindTexture(GL_TEXTURE_2D, texture);
            // A new texture's default minification filter expects mipmaps; with level 0 alone it
            // would be incomplete and sample as black.
            SetSampling(TChannelFilter::Linear, TChannelWrap::Clamp);
            // No pixels are passed, so GL_RGBA and GL_FLOAT describe nothing here; the internal
            // format alone decides the storage.
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormat(buffer.Settings.Format)), width,
                         height, 0, GL_RGBA, GL_FLOAT, nullptr);
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        glGenFramebuffers(1, &buffer.FrameBuffer);
        buffer.Width = width;
        buffer.Height = height;
        buffer.Format = buffer.Settings.Format;
        buffer.Read = 0;
        // Storage made without pixels has undefined content. A buffer that reads itself must find
        // zeros in its first frame.
        ClearTargets(buffer);
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_FRAMEBUFFER, buffer.FrameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.Textures[0], 0);
        // One texture is enough for the test, as both have the same size and format.
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        if (!complete) {
            ReleaseTargets(buffer);
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.FrameBuffer);
    // Drawing goes to the texture that is not being read: with Read 0 the target is texture 1.
    // This is what lets a shader sample its own buffer without reading the texture it writes.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           buffer.Textures[static_cast<std::size_t>(1 - buffer.Read)], 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // The framebuffer and the viewport stay set on return, and EndPass does not restore them; that
    // is up to the caller.
    glViewport(0, 0, width, height);
    return true;
}

void TCanvasBuffers::EndPass(int index)
{
    // Call it only after BeginPass returned true for the same index, which is not checked here.
    // The swap makes the new frame visible to the buffers drawn later in this frame, while those
    // drawn earlier have read the previous one.
    TBuffer& buffer = m_buffers[static_cast<std::size_t>(index)];
    buffer.Read = 1 - buffer.Read;
    buffer.Drawn = true;
}

void TCanvasBuffers::BindChannels(const TChannelInputs& channels, const TglTextureList& textures,
                                  TShaderInputs* inputs) const
{
    // At least one and at most four units: a reported 0 gives 1, and 32 gives 4. UnbindChannels
    // must use the same count, or a unit would keep its texture.
    const int units = std::min(4, std::max(CurrentExtensions().MaxTextureUnits, 1));
    for (int unit = 0; unit < units; ++unit) {
        const TChannelInput& channel = channels[static_cast<std::size_t>(unit)];
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GLuint name = 0;
        int width = 0, height = 0;
        GLuint sampler = 0;
        if (channel.Source == TChannelSource::Slot) {
            // A slot without a texture leaves name, size and sampler at 0, so the unit is emptied
            // rather than left with an earlier texture.
            if (const TglTexture* texture = textures.Texture(channel.Index)) {
                name = channel.Flip ? texture->FlippedID() : texture->ID();
                width = texture->Width();
                height = texture->Height();
                // A texture without mipmaps would be incomplete through a mipmap filter: it draws black.
                const TChannelFilter filter =
                    channel.Filter == TChannelFilter::Mipmap && !texture->MipMapped() ? TChannelFilter::Linear
                                                                                      : channel.Filter;
                if (SamplersSupported())
                    sampler = Sampler(filter, channel.Wrap);
            }
            glBindTexture(GL_TEXTURE_2D, name);
        } else if (channel.Source == TChannelSource::Buffer && channel.Index < Count()) {
            // Bind after BeginPass for the same buffer: a rebuild there deletes the old textures,
            // and a unit bound earlier would be left empty.
            const TBuffer& buffer = m_buffers[static_cast<std::size_t>(channel.Index)];
            name = buffer.Textures[static_cast<std::size_t>(buffer.Read)];
            // A buffer that has no textures yet reports 0 x 0.
            width = name ? buffer.Width : 0;
            height = name ? buffer.Height : 0;
            glBindTexture(GL_TEXTURE_2D, name);
            if (name)
                SetSampling(channel.Filter, channel.Wrap);
        } else {
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        // Sampler 0 matters as well: it removes a sampler left on the unit, so that the parameters
        // SetSampling gave a buffer's texture apply.
        if (SamplersSupported())
            glBindSampler(static_cast<GLuint>(unit), sampler);
        // Empty channels are reported too, so that 0 x 0 replaces a size from an earlier pass.
        if (inputs)
            inputs->SetChannelSize(unit, width, height);
    }
    glActiveTexture(GL_TEXTURE0);
}

GLuint TCanvasBuffers::Sampler(TChannelFilter filter, TChannelWrap wrap) const
{
    // Two wraps for each of three filters give indices 0 to 5: Nearest with Clamp is 1 * 2 + 0 =
    // 2, Mipmap with Repeat is 2 * 2 + 1 = 5. The reference points into the mutable cache, so the
    // name generated below is stored at once. A new filter or wrap needs a larger array.
    GLuint& sampler =
        m_samplers[static_cast<std::size_t>(static_cast<int>(filter) * 2 + static_cast<int>(wrap))];
    if (sampler)
        return sampler;
    glGenSamplers(1, &sampler);
    const GLint wrapMode = wrap == TChannelWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        filter == TChannelFilter::Nearest ? GL_NEAREST : GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        filter == TChannelFilter::Nearest  ? GL_NEAREST
                        : filter == TChannelFilter::Mipmap ? GL_LINEAR_MIPMAP_LINEAR
                                                           : GL_LINEAR);
    // As sharp as a slot's own texture (see TglTexture).
    const TglExtensions& extensions = CurrentExtensions();
    // Anisotropy only goes with mipmaps, and is limited to 16 or the driver's maximum, whichever
    // is lower.
    if (filter == TChannelFilter::Mipmap && extensions.EXT_texture_filter_anisotropic &&
        extensions.MaxAnisotropy >= 1)
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            std::min(16.0f, extensions.MaxAnisotropy));
    return sampler;
}

void TCanvasBuffers::UnbindChannels()
{
    const int units = std::min(4, std::max(CurrentExtensions().MaxTextureUnits, 1));
    const bool samplers = SamplersSupported();
    // Counting down ends on unit 0, which is thereby left active without a further call.
    for (int unit = units - 1; unit >= 0; --unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
        // A sampler left on a unit would rule the scene's textures there too.
        if (samplers)
            glBindSampler(static_cast<GLuint>(unit), 0);
    }
}

int TCanvasBuffers::PictureSlot(int channel, const TglTextureList& textures)
{
    const TChannelInput& own = ImageChannels[static_cast<std::size_t>(channel)];
    if (own.Source == TChannelSource::Slot && !textures.Texture(own.Index))
        return own.Index;
    // Example: with three textures the new slot is number 3, which the default channel 3 already
    // reads. That channel, in the image and in every buffer, is set to nothing. The channel asked
    // for is not pointed at the returned slot here; the caller has to do that.
    const int added = textures.Count();
    auto release = [added](TChannelInputs& channels) {
        for (TChannelInput& input : channels)
            if (input.Source == TChannelSource::Slot && input.Index == added)
                input = {TChannelSource::None, 0, input.Filter, input.Wrap};
    };
    for (TBuffer& buffer : m_buffers)
        release(buffer.Settings.Channels);
    release(ImageChannels);
    return added;
}

void TCanvasBuffers::RenumberTextureSlots(int deletedNumber)
{
    // Run it once for each deleted slot; a second run would move the channels on later slots
    // again.
    FollowRemoval(TChannelSource::Slot, deletedNumber);
}

void TCanvasBuffers::Clear()
{
    // Buffers that have no framebuffer yet are passed over. Read can stay as it is, because both
    // textures become zero.
    for (TBuffer& buffer : m_buffers)
        ClearTargets(buffer);
}

std::vector<float> TCanvasBuffers::ReadContent(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    const TBuffer& buffer = m_buffers[static_cast<std::size_t>(index)];
    if (!buffer.FrameBuffer)
        return {};
    // Four floats for each pixel, whatever the buffer's own format; OpenGL converts on reading. A
    // 640 x 360 buffer gives 921600 values.
    std::vector<float> pixels(static_cast<std::size_t>(buffer.Width) *
                              static_cast<std::size_t>(buffer.Height) * 4);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, buffer.Textures[static_cast<std::size_t>(buffer.Read)]);
    // A row is a multiple of 16 bytes, so with this alignment it has no padding and fills the
    // vector exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return pixels;
}

GLuint TCanvasBuffers::ContentTexture(int index) const
{
    if (index < 0 || index >= Count())
        return 0;
    const TBuffer& buffer = m_buffers[static_cast<std::size_t>(index)];
    // The name changes with each EndPass and with each rebuild, so ask for it anew instead of
    // keeping it. It is 0 while the buffer has no textures.
    return buffer.Textures[static_cast<std::size_t>(buffer.Read)];
}

void TCanvasBuffers::ReleaseGLObjects()
{
    // Settings and the number of buffers stay. Textures and samplers come back on their next use,
    // but each program has to be supplied again through SetProgram.
    for (TBuffer& buffer : m_buffers) {
        ReleaseTargets(buffer);
        buffer.Program.reset();
    }
    for (GLuint& sampler : m_samplers)
        if (sampler) {
            glDeleteSamplers(1, &sampler);
            sampler = 0;
        }
}

std::string TCanvasBuffers::WriteText() const
{
    std::string text;
    // A new buffer gives "buffer A rgba16f 0 0", then lines such as "channel 0 slot 0 mipmap
    // repeat upright", then its file line. The order counts: channel and file lines carry no
    // letter and belong to the buffer line before them.
    for (int i = 0; i < Count(); ++i) {
        const TBufferSettings& settings = Settings(i);
        text += std::string("buffer ") + Letter(i) + ' ' + kFormatNames[static_cast<int>(settings.Format)] +
                ' ' + std::to_string(settings.Width) + ' ' + std::to_string(settings.Height) + '\n';
        for (int n = 0; n < 4; ++n)
            text += "channel " + std::to_string(n) + ' ' +
                    ChannelText(settings.Channels[static_cast<std::size_t>(n)]) + '\n';
        text += "file " + EscapeLine(settings.File) + '\n';
    }
    for (int n = 0; n < 4; ++n)
        text += "image " + std::to_string(n) + ' ' + ChannelText(ImageChannels[static_cast<std::size_t>(n)]) +
                '\n';
    return text;
}

void TCanvasBuffers::ReadText(const std::string& text)
{
    // The old list goes even when the text is empty; the result is then no buffers and default
    // image channels.
    Reset();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        int number = 0;
        // The letter in the second word is not read: a buffer's number is its position in the
        // text.
        if (words[0] == "buffer" && words.size() >= 5) {
            if (Add() < 0)
                continue;
            TBufferSettings& settings = Settings(Count() - 1);
            if (const int format = NameIndex(kFormatNames, words[2]); format >= 0)
                settings.Format = static_cast<TBufferFormat>(format);
            int width = 0, height = 0;
            // Both sides are taken or neither. The "0 0" of a buffer that follows the frame fails
            // this test and leaves the default, which means the same.
            if (ParseInt(words[3], width) && ParseInt(words[4], height) && width > 0 && height > 0 &&
                width <= MaxFixedSide && height <= MaxFixedSide) {
                settings.Width = width;
                settings.Height = height;
            }
        } else if (words[0] == "channel" && words.size() >= 2 && Count() > 0 && ParseInt(words[1], number) &&
                   number >= 0 && number < 4) {
            Settings(Count() - 1).Channels[static_cast<std::size_t>(number)] = ParseChannel(words, 2, number);
        } else if (words[0] == "image" && words.size() >= 2 && ParseInt(words[1], number) && number >= 0 &&
                   number < 4) {
            ImageChannels[static_cast<std::size_t>(number)] = ParseChannel(words, 2, number);
        } else if (line.rfind("file ", 0) == 0 && Count() > 0) {
            // Cut from the whole line rather than from the words, so that blanks inside a path
            // survive; 5 is the length of "file " with its blank.
            Settings(Count() - 1).File = UnescapeLine(std::string_view(line).substr(5));
        }
    }
    // A reference to a buffer the list does not hold reads nothing.
    auto drop = [this](TChannelInputs& channels) {
        // Waits until all lines are read, since buffer A may refer to buffer C, whose line comes
        // later.
        for (TChannelInput& channel : channels)
            if (channel.Source == TChannelSource::Buffer && channel.Index >= Count())
                channel = {TChannelSource::None, 0, channel.Filter, channel.Wrap};
    };
    for (TBuffer& buffer : m_buffers)
        drop(buffer.Settings.Channels);
    drop(ImageChannels);
}

void DrawClipSpaceQuad()
{
    // The current colour is context state; white keeps a colour left by earlier drawing from
    // tinting the quad where it is used.
    glColor4f(1, 1, 1, 1);
    // x, y, z, w in clip space, then s, t.
    // clang-format off
    static constexpr float kQuad[] = {-1, -1, 0, 1, 0, 0,
                                       1, -1, 0, 1, 1, 0,
                                      -1,  1, 0, 1, 0, 1,
                                       1,  1, 0, 1, 1, 1};
    // clang-format on
    constexpr GLsizei stride = 6 * sizeof(float);
    // The quad comes from client memory: no buffer object may stand in for it.
    if (CurrentExtensions().ARB_vertex_buffer_object)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Each corner takes six floats, 24 bytes, and its texture coordinates start after the first
    // four. Without a vertex shader the fixed pipeline multiplies the corners by the current
    // matrices, so they arrive unchanged only if those are identity.
    glVertexPointer(4, GL_FLOAT, stride, kQuad);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, kQuad + 4);
    // The same corners for a core-profile vertex shader.
    glEnableVertexAttribArray(saPosition);
    glVertexAttribPointer(saPosition, 4, GL_FLOAT, GL_FALSE, stride, kQuad);
    glEnableVertexAttribArray(saTexCoord);
    glVertexAttribPointer(saTexCoord, 2, GL_FLOAT, GL_FALSE, stride, kQuad + 4);
    // As a strip, the four corners make two triangles that cover the whole viewport.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The arrays are switched off again so that later draw calls do not fetch from these corners.
    glDisableVertexAttribArray(saTexCoord);
    glDisableVertexAttribArray(saPosition);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

std::unique_ptr<TglShaderProgram> BuildBufferProgram(const std::string& source, const TglLogHandler& log,
                                                     const TIncludeSearch& includes)
{
    auto program = std::make_unique<TglShaderProgram>(log);
    auto object = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER, log);
    // Source keeps the author's text even when a wrapped one is compiled. All fields are set
    // before Add, which takes over the object.
    object->Source = source;
    object->Includes = includes;
    if (TStageSource wrapped = StageSource(GL_FRAGMENT_SHADER, source); wrapped.WrappedVersion != 0)
        object->CompileSource = std::move(wrapped.Text);
    program->Add(std::move(object));
    // The result of linking is not passed on: a program comes back even when it failed, so the
    // caller must check it before giving it to SetProgram.
    program->Link();
    return program;
}
