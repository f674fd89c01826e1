// Recording a span of shader time: PNG sequences that match single renders, videos FFmpeg's own probe
// reads back, and stops and failures that leave only whole files.
#include "GLTestContext.h"

#include "core/uRenderOptions.h"
#include "gl/uFrameRenderer.h"
#include "gl/uRecording.h"
#include "gl/uScene.h"
#include "gl/uShaderInputs.h"
#include "gl/uVideoWriter.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"
#include "support/AnimatedCanvas.h"
#include "support/TempDir.h"
#include "support/VideoProbe.h"

#include <QColor>
#include <QImage>
#include <QProcess>

#include <cmath>
#include <filesystem>
#include <optional>

namespace {

// Each test records a short span of a canvas shader into a temporary folder and reads the files
// back. Settings fills in the request, Source draws the frame for a given time, and Record or a
// TVideoWriter writes the output. The shader makes every pixel predictable: red rises along x,
// green follows the time and blue the frame number, so a wrong, late or swapped frame shows in its
// colours. Inputs carries state from frame to frame, so tests that compare colours replace it
// before each recording.
class Recording : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        Scene.Mode = TSceneMode::Canvas;
        Program = std::make_unique<TglShaderProgram>();
        auto fragment = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER);
        fragment->Source = kAnimatedCanvas;
        Program->Add(std::move(fragment));
        Program->Link();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test records with a
        // program that did not link.
        ASSERT_TRUE(Program->Linked());
    }
    // The fixture's members are destroyed only after TearDown, so the program and the scene's GL
    // objects are given up here rather than left to their destructors.
    void TearDown() override
    {
        Program.reset();
        Scene.ReleaseGLObjects();
    }

    // The returned function reads Program and Inputs through the fixture at each call, so an
    // Inputs.emplace() made before Record takes effect. It must not outlive the fixture. The frame
    // index is ignored, because the time alone selects the picture's inputs.
    TRecordFrameSource Source(int width, int height)
    {
        return [this, width, height](double time, int) {
            return Renderer.RenderImage(Scene, Program.get(), &Inputs->At(time), width, height);
        };
    }

    // The output is a name inside the temporary folder: a numbered pattern such as s_%03d.png for
    // a PNG sequence, or a plain video name. Start and Overlap keep their defaults unless the test
    // sets them.
    TRecordSettings Settings(const std::string& output, int frames, double fps, int width, int height)
    {
        TRecordSettings settings;
        settings.Output = (Dir / output).string();
        settings.Frames = frames;
        settings.Fps = fps;
        settings.Width = width;
        settings.Height = height;
        return settings;
    }

    // Names in the folder that are a writer's temporary files.
    std::vector<std::string> TemporaryFiles() const
    {
        std::vector<std::string> names;
        // Looks only at the folder itself, not below it, which is enough because every recording
        // here is written directly into it.
        for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }

    TempDir Dir;
    // Declared before Scene, whose initializer uses it; members are built in this order and
    // destroyed in reverse.
    TglTextureList Textures;
    TScene Scene{Textures};
    std::unique_ptr<TglShaderProgram> Program; // made with the context current
    TFrameRenderer Renderer;
    // Optional so that emplace() can swap in fresh inputs within a test; in_place builds the first
    // set along with the fixture.
    std::optional<TRecordingInputs> Inputs{std::in_place};
};

// Frame `frame` of a video, decoded by FFmpeg's own tool.
QImage DecodedFrame(const std::filesystem::path& video, int frame, const std::filesystem::path& png)
{
    QProcess ffmpeg;
    // The frame number counts from 0. The backslash keeps the comma inside eq() from being read as
    // a separator between filters, and -y lets a loop reuse the same PNG name.
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-i", QString::fromStdString(video.string()), "-vf",
                            QString("select=eq(n\\,%1)").arg(frame), "-vframes", "1",
                            QString::fromStdString(png.string())});
    // A tool that is not installed, runs past 60 seconds or exits with an error gives a null
    // image.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return {};
    return QImage(QString::fromStdString(png.string()));
}

} // namespace

TEST_F(Recording, PngSequenceMatchesSingleRendersAtTheSameTimes)
{
    constexpr int kWidth = 48, kHeight = 24;
    // The same recording runs both ways and must give the same pictures; the prefixes o_ and s_
    // keep one pass from passing on the other's files.
    for (const bool overlap : {false, true}) {
        SCOPED_TRACE(overlap ? "overlapped" : "in turn");
        TRecordSettings settings = Settings(overlap ? "o_%03d.png" : "s_%03d.png", 30, 10, kWidth, kHeight);
        settings.Start = 0.25;
        settings.Overlap = overlap;
        // Fresh inputs for each pass, since blue must read 0 again at the first frame.
        Inputs.emplace();
        std::vector<TRecordProgress> steps;
        const TRecordResult result =
            Record(settings, Source(kWidth, kHeight), [&](const TRecordProgress& step) {
                steps.push_back(step);
                // Returning true lets the recording go on; false would stop it.
                return true;
            });
        EXPECT_EQ(result.Frames, 30);
        EXPECT_FALSE(result.Stopped);
        // Fatal on purpose: front() and back() below need a step to look at.
        ASSERT_EQ(steps.size(), 30u);
        EXPECT_EQ(steps.back().Done, 30);
        EXPECT_EQ(steps.back().Total, 30);
        EXPECT_EQ(steps.back().SecondsLeft, 0);
        EXPECT_GE(steps.front().SecondsLeft, 0);

        // The reference: each frame drawn alone on a clock set to its time.
        std::int64_t now = 0;
        // The clock is a lambda over now, in nanoseconds, so setting now before a render fixes the
        // time that render sees.
        TShaderInputs reference([&now] { return now; });
        for (int frame = 0; frame < 30; ++frame) {
            SCOPED_TRACE(frame);
            // Frame 3 is at 0.25 + 0.3 = 0.55 s, so now becomes 550,000,000. Rounding keeps a
            // floating-point error from losing a nanosecond.
            now = std::llround((0.25 + frame / 10.0) * 1e9);
            // Both sides are brought to RGB32, so the comparison is about colour and not about how
            // the PNG stores its pixels.
            const QImage expected = Renderer.RenderImage(Scene, Program.get(), &reference, kWidth, kHeight)
                                        .convertToFormat(QImage::Format_RGB32);
            // Reported after each render, so the reference goes through the frames one by one as
            // the recording did.
            reference.FrameDrawn();
            const QImage written(QString::fromStdString(RecordedFile(settings, frame)));
            ASSERT_EQ(written.size(), QSize(kWidth, kHeight));
            EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), expected);
            EXPECT_EQ(QColor(written.pixel(0, 0)).blue(), frame);
        }
        // Frames are numbered 0 to 29, so 30 is the first name that must not exist.
        EXPECT_FALSE(std::filesystem::exists(RecordedFile(settings, 30)));
    }
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(Recording, VideosReadBackWithTheirFrameCountSizeAndDuration)
{
    constexpr int kWidth = 160, kHeight = 90;
    const std::pair<const char*, const char*> videos[] = {{"two.mp4", "h264"}, {"two.webm", "vp9"}};
    for (const auto& [name, codec] : videos) {
        SCOPED_TRACE(name);
        Inputs.emplace();
        const TRecordSettings settings = Settings(name, 30, 15, kWidth, kHeight); // 2 seconds
        EXPECT_EQ(Record(settings, Source(kWidth, kHeight)).Frames, 30);
        const TVideoProbe probe = ProbeVideo(settings.Output);
        ASSERT_TRUE(probe.Valid) << probe.Error;
        EXPECT_EQ(probe.Codec, codec);
        EXPECT_EQ(probe.PixelFormat, "yuv420p");
        EXPECT_EQ(probe.Width, kWidth);
        EXPECT_EQ(probe.Height, kHeight);
        EXPECT_EQ(probe.Frames, 30);
        // 30 frames at 15 per second last 2 s; the margin is less than a third of one frame, so a
        // missing or extra frame would show.
        EXPECT_NEAR(probe.Duration, 2.0, 0.02);

        // The colours survive the conversion: frame 10 is at 2/3 s, its red rises along x.
        const QImage frame = DecodedFrame(settings.Output, 10, Dir / "grab.png");
        ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));
        // At x = 20 the pixel's centre gives red 20.5 / 160, about 0.13, and at x = 140 about
        // 0.88. The margin of 0.04, some ten steps of 255, allows for lossy coding.
        for (const int x : {20, 80, 140}) {
            const QColor pixel = frame.pixelColor(x, kHeight / 2);
            SCOPED_TRACE(testing::Message() << "x " << x << " " << pixel.name().toStdString());
            EXPECT_NEAR(pixel.redF(), (x + 0.5) / kWidth, 0.04);
            EXPECT_NEAR(pixel.greenF(), 10 / 15.0, 0.04);
            EXPECT_NEAR(pixel.blueF(), 10 / 255.0, 0.04);
        }
    }
    EXPECT_TRUE(TemporaryFiles().empty());
}

// Whatever layout a frame comes in, its colours reach the video unswapped.
TEST_F(Recording, TheWriterTakesFramesInAnyImageFormat)
{
    const QImage::Format formats[] = {QImage::Format_RGB32,    QImage::Format_ARGB32_Premultiplied,
                                      QImage::Format_RGB888,   QImage::Format_BGR888,
                                      QImage::Format_RGBA8888, QImage::Format_RGB16};
    // Three well separated channels: exchanging red and blue would be off by 150, far beyond the
    // margin of 8.
    const QColor orange(200, 100, 50);
    for (const QImage::Format format : formats) {
        SCOPED_TRACE(format);
        QImage frame(32, 16, QImage::Format_RGB32);
        frame.fill(orange);
        // Filled first and converted afterwards, so every layout holds the same colour. RGB16
        // keeps five bits of red and blue, steps of about 8, which the margin has to absorb as
        // well.
        frame = frame.convertToFormat(format);
        const std::filesystem::path video = Dir / "formats.webm";
        {
            TVideoWriter writer(video, 32, 16, 10);
            for (int i = 0; i < 3; ++i)
                writer.Write(frame);
            // Needed before decoding: a writer dropped without Finish leaves no video under its
            // name, as the failure test checks.
            writer.Finish();
            EXPECT_EQ(writer.FramesWritten(), 3);
        }
        const QColor pixel = DecodedFrame(video, 1, Dir / "decoded.png").pixelColor(16, 8);
        EXPECT_NEAR(pixel.red(), orange.red(), 8) << pixel.name().toStdString();
        EXPECT_NEAR(pixel.green(), orange.green(), 8) << pixel.name().toStdString();
        EXPECT_NEAR(pixel.blue(), orange.blue(), 8) << pixel.name().toStdString();
    }
}

TEST_F(Recording, AStopKeepsWhatWasWrittenAndNoTemporaryFiles)
{
    constexpr int kWidth = 64, kHeight = 32;
    for (const char* name : {"stop_%02d.png", "stop.mp4", "stop.webm"}) {
        SCOPED_TRACE(name);
        Inputs.emplace();
        const TRecordSettings settings = Settings(name, 20, 10, kWidth, kHeight);
        // Steps 1 to 4 answer true and step 5 false, so the frame just reported still counts and
        // five are kept.
        const TRecordResult result = Record(settings, Source(kWidth, kHeight),
                                            [](const TRecordProgress& step) { return step.Done < 5; });
        EXPECT_EQ(result.Frames, 5);
        EXPECT_TRUE(result.Stopped);
        if (IsVideoName(settings.Output)) {
            const TVideoProbe probe = ProbeVideo(settings.Output);
            ASSERT_TRUE(probe.Valid) << probe.Error;
            EXPECT_EQ(probe.Frames, 5);
            // The length must follow the frames written, 5 / 10 = 0.5 s, and not the 2 s asked
            // for.
            EXPECT_NEAR(probe.Duration, 0.5, 0.02);
        } else {
            for (int frame = 0; frame < 5; ++frame)
                EXPECT_EQ(QImage(QString::fromStdString(RecordedFile(settings, frame))).size(),
                          QSize(kWidth, kHeight));
            EXPECT_FALSE(std::filesystem::exists(RecordedFile(settings, 5)));
        }
        EXPECT_TRUE(TemporaryFiles().empty());
    }
}

TEST_F(Recording, FailuresNameTheFileAndLeaveNothingHalfWritten)
{
    // Only EShadeforge is turned into text; another exception type escapes and fails the test. The
    // fallback text holds none of the phrases searched for, so an action that does not throw fails
    // its check too.
    const auto messageOf = [](const auto& action) -> std::string {
        try {
            action();
        } catch (const EShadeforge& error) {
            return error.what();
        }
        return "(no error)";
    };
    // Odd sides cannot be halved for yuv420p; an unknown extension has no encoder.
    EXPECT_NE(messageOf([&] { TVideoWriter(Dir / "odd.mp4", 101, 50, 30); }).find("even width and height"),
              std::string::npos);
    // Both sides are even here, so only the extension can be the reason for the refusal.
    EXPECT_NE(messageOf([&] { TVideoWriter(Dir / "clip.avi", 100, 50, 30); }).find(".mp4 or .webm"),
              std::string::npos);

    // FFmpeg's own reason comes through, with the file.
    const std::string missing = (Dir / "no-such-folder" / "clip.mp4").string();
    const std::string noFolder = messageOf([&] { TVideoWriter(missing, 100, 50, 30); });
    EXPECT_NE(noFolder.find("no-such-folder"), std::string::npos) << noFolder;
    EXPECT_NE(noFolder.find("No such file or directory"), std::string::npos) << noFolder;

    // A frame of the wrong size is refused, and the unfinished video never appears.
    {
        // The block ends the writer's life without Finish, so the check after it sees what an
        // abandoned video leaves behind.
        TVideoWriter writer(Dir / "sized.mp4", 64, 32, 30);
        // The height fits and only the width differs, so a check of the height alone would not be
        // enough.
        QImage wrong(32, 32, QImage::Format_RGB32);
        wrong.fill(Qt::red);
        EXPECT_NE(messageOf([&] { writer.Write(wrong); }).find("does not fit"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(Dir / "sized.mp4"));

    // A frame that cannot be drawn ends the recording: the PNGs before it stay whole, a video goes.
    for (const bool overlap : {false, true}) {
        for (const char* name : {"fail_%d.png", "fail.mp4"}) {
            SCOPED_TRACE(name);
            TRecordSettings settings = Settings(name, 6, 10, 64, 32);
            settings.Overlap = overlap;
            const auto source = [this](double time, int frame) {
                // A null image stands for a failed draw. Frames 0 to 2 are good, and the fourth of
                // the six ends the recording.
                return frame == 3 ? QImage()
                                  : Renderer.RenderImage(Scene, Program.get(), &Inputs->At(time), 64, 32);
            };
            const std::string message = messageOf([&] { Record(settings, source); });
            // The message must name the file of frame 3 itself, also when frames overlap.
            EXPECT_NE(message.find(RecordedFile(settings, 3)), std::string::npos) << message;
            if (IsVideoName(settings.Output))
                EXPECT_FALSE(std::filesystem::exists(settings.Output));
            else
                EXPECT_FALSE(QImage(QString::fromStdString(RecordedFile(settings, 2))).isNull());
        }
    }
    // A PNG that cannot be written (a folder holds its name) stops the recording with the file's name.
    std::filesystem::create_directory(Dir / "taken_1.png");
    const TRecordSettings settings = Settings("taken_%d.png", 3, 10, 16, 16);
    const std::string refused = messageOf([&] { Record(settings, Source(16, 16)); });
    EXPECT_NE(refused.find(RecordedFile(settings, 1)), std::string::npos) << refused;
    EXPECT_FALSE(QImage(QString::fromStdString(RecordedFile(settings, 0))).isNull());
    EXPECT_FALSE(std::filesystem::exists(RecordedFile(settings, 2)));
    // Covers every failure above at once: refused writers, the abandoned video, failed draws and
    // the blocked PNG.
    EXPECT_TRUE(TemporaryFiles().empty());
}
