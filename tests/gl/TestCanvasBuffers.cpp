// A canvas's buffer passes drawn by the frame renderer offscreen: the order A, B, then the image; a buffer
// that reads itself or a later one gets its last frame; float formats; clearing on resize and restart.
#include "GLTestContext.h"

#include "gl/uCanvasBuffers.h"
#include "gl/uFrameRenderer.h"
#include "gl/uScene.h"
#include "gl/uShaderInputs.h"
#include "gl/uUniformValues.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"
#include "support/TempDir.h"

#include <QColor>
#include <QImage>

#include <string>

namespace {

constexpr int kSize = 16;

// The image pass: channel 0 shown as it is.
constexpr const char* kShowChannel0 = "uniform sampler2D iChannel0; uniform vec2 u_resolution;\n"
                                      "void main() { gl_FragColor = texture2D(iChannel0, "
                                      "gl_FragCoord.xy / u_resolution); }\n";

class CanvasBuffers : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        Scene.Mode = TSceneMode::Canvas;
        Image = std::make_unique<TglShaderProgram>();
    }
    void TearDown() override
    {
        Scene.ReleaseGLObjects();
        Image.reset();
    }

    // Adds a buffer drawn by `source`; its channels read the given inputs.
    int AddBuffer(const std::string& source, TChannelInputs channels, TBufferFormat format)
    {
        const int index = Scene.Buffers.Add();
        Scene.Buffers.Settings(index).Channels = channels;
        Scene.Buffers.Settings(index).Format = format;
        std::string log;
        auto program = BuildBufferProgram(
            source, [&log](const TglShaderObject*, const std::string& line) { log += line + "\n"; });
        EXPECT_TRUE(program->Linked()) << log;
        Scene.Buffers.SetProgram(index, std::move(program));
        return index;
    }

    static TChannelInput Buffer(int index)
    {
        return {TChannelSource::Buffer, index, TChannelFilter::Nearest, TChannelWrap::Clamp};
    }
    static TChannelInputs Channels(TChannelInput first, TChannelInput second = {TChannelSource::None})
    {
        TChannelInputs channels = DefaultChannels();
        channels[0] = first;
        channels[1] = second;
        channels[2] = channels[3] = {TChannelSource::None};
        return channels;
    }

    void BuildImage(const std::string& source = kShowChannel0)
    {
        auto fragment = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER);
        fragment->Source = source;
        Image->Add(std::move(fragment));
        Image->Link();
        ASSERT_TRUE(Image->Linked());
    }

    QImage Frame(int width = kSize, int height = kSize)
    {
        QImage image = Renderer.RenderImage(Scene, Image.get(), &Inputs, width, height);
        Inputs.FrameDrawn();
        return image;
    }

    TglTextureList Textures;
    TScene Scene{Textures};
    TFrameRenderer Renderer;
    std::unique_ptr<TglShaderProgram> Image; // made once the context is current
    std::int64_t Now = 0;
    TShaderInputs Inputs{[this] { return Now; }};
};

// A adds 1/255 to its last frame and keeps B's last frame in green; B copies this frame's A; the image
// shows B. After n frames: red n/255 (B saw A of the same frame), green (n - 1)/255 (A saw B one behind).
constexpr const char* kCounter =
    "uniform sampler2D iChannel0; uniform sampler2D iChannel1;\n"
    "uniform vec2 u_resolution;\n"
    "void main() {\n"
    "  vec2 uv = gl_FragCoord.xy / u_resolution;\n"
    "  float last = texture2D(iChannel0, uv).r;\n"
    "  gl_FragColor = vec4(last + 1.0 / 255.0, texture2D(iChannel1, uv).r, 0.0, 1.0);\n"
    "}\n";

TEST_F(CanvasBuffers, FeedbackCountsFramesInOrderAThenBThenTheImage)
{
    const int a = AddBuffer(kCounter, Channels(Buffer(0), Buffer(1)), TBufferFormat::RGBA8);
    // B as a Shadertoy shader: the wrapper applies to buffers as to the image.
    AddBuffer("void mainImage(out vec4 color, in vec2 at) {\n"
              "  color = texture(iChannel0, at / iResolution.xy);\n"
              "}\n",
              Channels(Buffer(a)), TBufferFormat::RGBA16F);
    Scene.Buffers.ImageChannels = Channels(Buffer(1));
    BuildImage();

    QImage image;
    for (int frame = 1; frame <= 10; ++frame)
        image = Frame();
    const QColor pixel = image.pixelColor(kSize / 2, kSize / 2);
    EXPECT_EQ(pixel.red(), 10);
    EXPECT_EQ(pixel.green(), 9);
    const std::vector<float> contentA = Scene.Buffers.ReadContent(a);
    ASSERT_EQ(contentA.size(), static_cast<std::size_t>(kSize * kSize * 4));
    EXPECT_NEAR(contentA[0] * 255, 10, 0.01);
    EXPECT_NEAR(contentA[1] * 255, 9, 0.01);

    // Restart time: the buffers start from zero again.
    Scene.Buffers.Clear();
    EXPECT_EQ(Frame().pixelColor(3, 3).red(), 1);
    Frame();
    // A new frame size clears the buffers that follow it.
    EXPECT_EQ(Frame(kSize * 2, kSize).pixelColor(5, 5).red(), 1);
    // A fixed size stays through a frame of another size.
    Scene.Buffers.Settings(0).Width = Scene.Buffers.Settings(0).Height = 4;
    Scene.Buffers.Settings(1).Width = Scene.Buffers.Settings(1).Height = 4;
    Frame();
    Frame();
    EXPECT_EQ(Frame(kSize, kSize * 3).pixelColor(1, 1).red(), 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CanvasBuffers, FloatFormatsKeepValuesBeyondOneAndEightBitsClamp)
{
    const std::string source = "void main() { gl_FragColor = vec4(2.5, -1.0, 1000.0, 0.25); }\n";
    struct {
        TBufferFormat Format;
        float Red, Green, Blue;
    } const cases[] = {{TBufferFormat::RGBA8, 1, 0, 1},
                       {TBufferFormat::RGBA16F, 2.5f, -1, 1000},
                       {TBufferFormat::RGBA32F, 2.5f, -1, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Format));
        Scene.Buffers.Reset();
        AddBuffer(source, Channels({TChannelSource::None}), c.Format);
        Frame();
        const std::vector<float> content = Scene.Buffers.ReadContent(0);
        ASSERT_FALSE(content.empty());
        EXPECT_FLOAT_EQ(content[0], c.Red);
        EXPECT_FLOAT_EQ(content[1], c.Green);
        EXPECT_FLOAT_EQ(content[2], c.Blue);
        EXPECT_NEAR(content[3], 0.25f, 0.01f);
    }
    // A 32-bit buffer keeps what a 16-bit one cannot: 1 + 2^-20.
    Scene.Buffers.Reset();
    AddBuffer("void main() { gl_FragColor = vec4(1.0 + 1.0 / 1048576.0); }\n",
              Channels({TChannelSource::None}), TBufferFormat::RGBA32F);
    Frame();
    EXPECT_FLOAT_EQ(Scene.Buffers.ReadContent(0)[0], 1.0f + 1.0f / 1048576.0f);
}

// A buffer without a linked program is left out; what reads it sees zero (and no GL error).
TEST_F(CanvasBuffers, ABufferWithoutProgramKeepsItsContent)
{
    const int a = AddBuffer(kCounter, Channels(Buffer(0)), TBufferFormat::RGBA8);
    BuildImage();
    Scene.Buffers.ImageChannels = Channels(Buffer(a));
    Frame();
    Frame();
    // Its program failed to build: the caller keeps the old one; with none at all, A stands still.
    auto broken = BuildBufferProgram("void main() { gl_FragColor = nonsense; }", {});
    EXPECT_FALSE(broken->Linked());
    Scene.Buffers.SetProgram(a, nullptr);
    EXPECT_EQ(Frame().pixelColor(2, 2).red(), 2);
    EXPECT_EQ(Frame().pixelColor(2, 2).red(), 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The text form the project keeps: what was written reads back the same; damage falls back to defaults.
TEST_F(CanvasBuffers, TheListRoundTripsThroughItsTextForm)
{
    TCanvasBuffers& buffers = Scene.Buffers;
    buffers.Add();
    buffers.Add();
    buffers.Settings(0).Format = TBufferFormat::RGBA32F;
    buffers.Settings(0).Channels[0] = Buffer(0);
    buffers.Settings(0).Channels[2] = {TChannelSource::Slot, 5, TChannelFilter::Mipmap, TChannelWrap::Repeat};
    buffers.Settings(0).File = "/tmp/a folder/with \\ and\nbreak.frag";
    buffers.Settings(1).Width = 320;
    buffers.Settings(1).Height = 200;
    buffers.Settings(1).Channels[1] = Buffer(0);
    buffers.ImageChannels[3] = Buffer(1);
    const std::string text = buffers.WriteText();

    TglTextureList textures;
    TScene other(textures);
    other.Buffers.ReadText(text);
    ASSERT_EQ(other.Buffers.Count(), 2);
    EXPECT_EQ(other.Buffers.Settings(0), buffers.Settings(0));
    EXPECT_EQ(other.Buffers.Settings(1), buffers.Settings(1));
    EXPECT_EQ(other.Buffers.ImageChannels, buffers.ImageChannels);

    // Damage: a sixth buffer, unknown words, a size out of range, a channel naming a buffer not there.
    other.Buffers.ReadText(
        "buffer A rgba99 0 -5\nchannel 0 buffer 3 linear clamp\nchannel 9 slot 1 linear clamp\n"
        "buffer B rgba8 99999 4\nbuffer C rgba8 0 0\nbuffer D rgba8 0 0\nbuffer E rgba8 0 0\n"
        "image 1 slot x linear clamp\nnonsense\n");
    ASSERT_EQ(other.Buffers.Count(), 4);
    EXPECT_EQ(other.Buffers.Settings(0).Format, TBufferFormat::RGBA16F);
    EXPECT_EQ(other.Buffers.Settings(0).Width, 0);
    EXPECT_EQ(other.Buffers.Settings(0).Channels[0].Source, TChannelSource::Buffer); // D exists
    EXPECT_EQ(other.Buffers.Settings(1).Width, 0);
    EXPECT_EQ(other.Buffers.ImageChannels, DefaultChannels());

    // A texture slot leaves the list: what read it reads nothing, later slots follow theirs down.
    buffers.RenumberTextureSlots(1);
    EXPECT_EQ(buffers.ImageChannels[1].Source, TChannelSource::None);
    EXPECT_EQ(buffers.ImageChannels[2].Index, 1);
    EXPECT_EQ(buffers.Settings(0).Channels[2].Index, 4);
    EXPECT_EQ(buffers.Settings(0).Channels[0], Buffer(0)); // buffers are no slots

    // Removing A: what read A reads nothing, what read B follows it to A.
    buffers.Remove(0);
    ASSERT_EQ(buffers.Count(), 1);
    EXPECT_EQ(buffers.Settings(0).Channels[1].Source, TChannelSource::None);
    EXPECT_EQ(buffers.ImageChannels[3], Buffer(0));
}

// A picture 4 wide and 16 high: its top half red, its bottom half green.
std::filesystem::path WriteRedOverGreen(const TempDir& folder)
{
    QImage image(4, 16, QImage::Format_RGB32);
    image.fill(Qt::green);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, y, Qt::red);
    const std::filesystem::path file = folder / "red-over-green.png";
    EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
    return file;
}

// A picture on a channel shows upright unflipped and upside down flipped; the channel's wrap and filter
// rule the read while the slot's own texture keeps its sampling for the scene.
TEST_F(CanvasBuffers, APictureChannelSamplesAsItsChannelSays)
{
    TempDir folder;
    std::string why;
    std::unique_ptr<TglTexture> picture = TglTextureList::ReadImage(WriteRedOverGreen(folder), why);
    ASSERT_NE(picture, nullptr) << why;
    const int slot = Scene.Buffers.PictureSlot(0, Textures);
    ASSERT_EQ(slot, 0);
    Textures.PutTexture(slot, std::move(picture));
    // t runs to 2 over the frame's height: the upper half reads outside the picture.
    BuildImage("uniform sampler2D iChannel0; uniform vec2 u_resolution;\n"
               "void main() { gl_FragColor = texture2D(iChannel0, vec2(0.5, 2.0 * gl_FragCoord.y / "
               "u_resolution.y)); }\n");
    const int height = 400;
    // The colour where t is `t` (frame rows counted from the top).
    const auto at = [&](const QImage& frame, double t) {
        return frame.pixelColor(2, height - 1 - static_cast<int>(t / 2 * height));
    };
    TChannelInput& channel = Scene.Buffers.ImageChannels[0];
    channel = {TChannelSource::Slot, slot, TChannelFilter::Linear, TChannelWrap::Clamp};
    QImage frame = Frame(4, height);
    EXPECT_EQ(at(frame, 0.25), QColor(Qt::green));
    EXPECT_EQ(at(frame, 0.75), QColor(Qt::red));
    EXPECT_EQ(at(frame, 1.25), QColor(Qt::red)); // clamped to the top row
    const QColor blend = at(frame, 0.5);
    EXPECT_GT(blend.red(), 64);
    EXPECT_GT(blend.green(), 64);

    channel.Flip = true;
    frame = Frame(4, height);
    EXPECT_EQ(at(frame, 0.25), QColor(Qt::red));
    EXPECT_EQ(at(frame, 0.75), QColor(Qt::green));
    channel = {TChannelSource::Slot, slot, TChannelFilter::Nearest, TChannelWrap::Repeat};
    frame = Frame(4, height);
    EXPECT_EQ(at(frame, 1.25), QColor(Qt::green)); // repeated from the bottom
    const QColor sharp = at(frame, 0.5);
    EXPECT_TRUE(sharp == QColor(Qt::red) || sharp == QColor(Qt::green)) << sharp.name().toStdString();
    // No sampler stays on a unit to rule the scene's textures, whose own sampling is untouched.
    GLint sampler = -1, wrap = 0;
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    EXPECT_EQ(sampler, 0);
    glBindTexture(GL_TEXTURE_2D, Textures.Texture(slot)->ID());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrap, GL_REPEAT);

    // A file that is no picture, or no file, gives no texture and says why.
    WriteFileAtomically(folder / "broken.png", "not a picture");
    for (const char* name : {"broken.png", "missing.png", ""}) {
        why.clear();
        EXPECT_EQ(TglTextureList::ReadImage(folder / name, why), nullptr) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Where a channel's new picture goes: the slot the channel reads while that one is empty or missing, so
// no other channel picks it up; else a new slot, which a channel that read that missing number leaves.
TEST_F(CanvasBuffers, ANewPictureTakesASlotNoOtherChannelReads)
{
    TempDir folder;
    TCanvasBuffers& buffers = Scene.Buffers;
    EXPECT_EQ(buffers.PictureSlot(2, Textures), 2);
    Textures.PutTexture(2, std::make_unique<TglTexture>(WriteRedOverGreen(folder)));
    EXPECT_EQ(Textures.Count(), 3);
    EXPECT_EQ(Textures.Texture(0), nullptr);
    EXPECT_EQ(buffers.PictureSlot(0, Textures), 0); // an empty slot
    const int buffer = buffers.Add();
    // Channel 2 holds a picture: the next goes after the last slot, where channel 3 and the buffer's
    // channel 3 read a slot still missing.
    EXPECT_EQ(buffers.PictureSlot(2, Textures), 3);
    EXPECT_EQ(buffers.ImageChannels[3].Source, TChannelSource::None);
    EXPECT_EQ(buffers.Settings(buffer).Channels[3].Source, TChannelSource::None);
    EXPECT_EQ(buffers.ImageChannels[1], DefaultChannels()[1]);
    buffers.ImageChannels[1] = {TChannelSource::None};
    EXPECT_EQ(buffers.PictureSlot(1, Textures), 3);
}

// The flip travels in the text form; the older form without it reads its slots with the sampling they
// drew with then, and a flip word it does not know is damage.
TEST_F(CanvasBuffers, TheFlipRoundTripsAndOlderChannelLinesKeepTheirLook)
{
    TCanvasBuffers& buffers = Scene.Buffers;
    buffers.ImageChannels[1] = {TChannelSource::Slot, 3, TChannelFilter::Nearest, TChannelWrap::Clamp, true};
    TglTextureList textures;
    TScene other(textures);
    other.Buffers.ReadText(buffers.WriteText());
    EXPECT_EQ(other.Buffers.ImageChannels, buffers.ImageChannels);

    other.Buffers.ReadText("image 0 slot 2 linear clamp\nimage 1 none 0 nearest clamp\n"
                           "image 2 slot 1 nearest clamp sideways\nimage 3 slot 1 nearest clamp flipped\n");
    const TChannelInputs& read = other.Buffers.ImageChannels;
    EXPECT_EQ(read[0],
              (TChannelInput{TChannelSource::Slot, 2, TChannelFilter::Mipmap, TChannelWrap::Repeat}));
    EXPECT_EQ(read[1],
              (TChannelInput{TChannelSource::None, 0, TChannelFilter::Nearest, TChannelWrap::Clamp}));
    EXPECT_EQ(read[2], DefaultChannels()[2]);
    EXPECT_EQ(read[3],
              (TChannelInput{TChannelSource::Slot, 1, TChannelFilter::Nearest, TChannelWrap::Clamp, true}));
}

// The values of the shader's own uniforms reach every pass: a uniform only buffer A declares has a value
// and a control like the image's own.
TEST_F(CanvasBuffers, OwnUniformsReachEveryPass)
{
    const int a = AddBuffer("uniform float level; // 0.5\nvoid main() { gl_FragColor = vec4(level); }\n",
                            Channels({TChannelSource::None}), TBufferFormat::RGBA8);
    BuildImage("uniform sampler2D iChannel0; uniform float gain;\n"
               "void main() { gl_FragColor = texture2D(iChannel0, vec2(0.5)) * gain; }\n");
    Scene.Buffers.ImageChannels = Channels(Buffer(a));
    TUniformValues uniforms;
    uniforms.Rebuild({Image.get(), Scene.Buffers.Program(a)});
    ASSERT_NE(uniforms.Find("level"), nullptr);
    ASSERT_NE(uniforms.Find("gain"), nullptr);
    ASSERT_TRUE(uniforms.Set("gain", {1, 0, 0, 0}));
    Renderer.Uniforms = &uniforms;
    EXPECT_NEAR(Frame().pixelColor(1, 1).red(), 128, 1);
    ASSERT_TRUE(uniforms.Set("level", {0.25, 0, 0, 0}));
    EXPECT_NEAR(Frame().pixelColor(1, 1).red(), 64, 1);
}

} // namespace
