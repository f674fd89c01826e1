#include "core/uRenderOptions.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

} // namespace

TEST(RenderOptions, ReadsEveryOptionAndFallsBackToTheDefaults)
{
    const TRenderOptions plain = ParseRenderOptions({"shaders/wave.frag"});
    EXPECT_EQ(plain.File, "shaders/wave.frag");
    EXPECT_EQ(plain.Width, 800);
    EXPECT_EQ(plain.Height, 450);
    EXPECT_EQ(plain.Time, 0);
    EXPECT_EQ(plain.Frames, 1);
    EXPECT_EQ(plain.Output, "wave.png"); // in the working folder, never beside the source

    const TRenderOptions all = ParseRenderOptions({"--size", "1920x1080", "--time", "2.5", "--frames", "12",
                                                   "--fps", "24", "--output", "out/f_%04d.png", "--uniform",
                                                   "speed=2", "scene.spr", "--uniform", "tint=1,0,0"});
    EXPECT_EQ(all.File, "scene.spr");
    EXPECT_EQ(all.Width, 1920);
    EXPECT_EQ(all.Height, 1080);
    EXPECT_DOUBLE_EQ(all.Time, 2.5);
    EXPECT_EQ(all.Frames, 12);
    EXPECT_DOUBLE_EQ(all.Fps, 24);
    EXPECT_EQ(all.Output, "out/f_%04d.png");
    EXPECT_EQ(all.Uniforms, (Words{"speed=2", "tint=1,0,0"}));
    EXPECT_EQ(ParseRenderOptions({"--frames", "3", "p.glsl"}).Output, "p_%04d.png");

    // A duration gives the frame count at the rate, wherever --fps stands; a video needs no frame field.
    const std::pair<Words, int> durations[] = {
        {{"--duration", "2", "--fps", "24", "a.frag", "-o", "a.mp4"}, 48},
        {{"--fps", "10", "--duration", "1", "a.frag", "-o", "A.WEBM"}, 10},
        {{"--duration", "0.5", "a.frag", "-o", "f_%03d.png"}, 15}, // the default 30 frames per second
        {{"--duration", "0.01", "--fps", "60", "a.frag", "-o", "one.png"}, 1}, // rounds to one frame
    };
    for (const auto& [words, frames] : durations)
        EXPECT_EQ(ParseRenderOptions(words).Frames, frames) << words[1];
}

TEST(RenderOptions, RefusesWhatItCannotUse)
{
    const Words bad[] = {
        {},                                // no file
        {"a.frag", "b.frag"},              // two files
        {"a.vert"},                        // not a kind the command draws
        {"--size", "800", "a.frag"},       // no height
        {"--size", "0x10", "a.frag"},      // empty image
        {"--size", "99999x10", "a.frag"},  // beyond any driver
        {"--size", "80x45junk", "a.frag"}, // trailing junk
        {"--time", "soon", "a.frag"},      // not a number
        {"--time", "nan", "a.frag"},       // not a time
        {"--frames", "0", "a.frag"},       // nothing to draw
        {"--frames", "-3", "a.frag"},
        {"--fps", "0", "a.frag"},                         // no time step
        {"--output", "a.jpg", "a.frag"},                  // only PNG and video are written
        {"--frames", "2", "--duration", "1", "a.frag"},   // two frame counts
        {"--duration", "0", "a.frag"},                    // nothing to draw
        {"--duration", "0.001", "--fps", "10", "a.frag"}, // not even one frame
        {"--duration", "1e300", "a.frag"},                // beyond any sequence
        {"--duration", "-1", "a.frag"},
        {"--size", "101x50", "-o", "a.mp4", "a.frag"}, // yuv420p needs even sides
        {"--size", "100x51", "-o", "a.webm", "a.frag"},
        {"--frames", "2", "--output", "a.png", "a.frag"}, // a sequence would overwrite one file
        {"--output", "a_%s.png", "a.frag"},               // not a frame field: never a printf format
        {"--output", "%d_%d.png", "a.frag"},              // two fields
        {"--uniform", "=1", "a.frag"},                    // no name
        {"--uniform", "speed", "a.frag"},                 // no value
        {"--verbose", "a.frag"},                          // unknown option
        {"a.frag", "--size"},                             // option without its value
    };
    for (const Words& words : bad) {
        std::string line;
        for (const std::string& word : words)
            line += word + ' ';
        EXPECT_THROW(ParseRenderOptions(words), ERenderOptions) << line;
    }
}

TEST(RenderOptions, FrameNamesComeFromTheirOwnPattern)
{
    EXPECT_TRUE(HasFrameField("f_%04d.png"));
    EXPECT_TRUE(HasFrameField("%d.png"));
    EXPECT_FALSE(HasFrameField("f.png"));
    EXPECT_FALSE(HasFrameField("f_%x.png"));
    EXPECT_FALSE(HasFrameField("f_%n.png"));
    EXPECT_FALSE(HasFrameField("f_%d_%d.png"));
    EXPECT_FALSE(HasFrameField("f_%"));
    EXPECT_EQ(FramePath("f_%04d.png", 7), "f_0007.png");
    EXPECT_EQ(FramePath("f_%02d.png", 1234), "f_1234.png"); // never cut
    EXPECT_EQ(FramePath("%d.png", 12), "12.png");
    EXPECT_EQ(FramePath("100%%_%03d.png", 5), "100%_005.png");
    EXPECT_EQ(FramePath("still.png", 3), "still.png");
}
