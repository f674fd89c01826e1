// `shadeforge render` as a user runs it: the real program in a child process, with no display, with Qt's
// offscreen platform named, and under the X server the tests run on; the images it writes are read
// back and checked by size and pixels.
#include "gl/uCanvasBuffers.h"
#include "gl/uFrameRenderer.h"
#include "gl/uHeadlessContext.h"
#include "gl/uProjectFile.h"
#include "gl/uScene.h"
#include "gl/uglModel.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"
#include "support/AnimatedCanvas.h"
#include "support/ModelFiles.h"
#include "support/TempDir.h"
#include "support/VideoProbe.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fstream>

namespace {

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The temporary stream closes at the end of the statement, so the file is complete before a
// program is started on it. Parent folders are not created; they must exist already.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Status is the program's exit code, or -1 when it crashed, did not start or ran out of time, so
// it cannot be mistaken for one of the codes 0, 1 and 2 the tests expect.
struct TRun {
    int Status = -1;
    QString Out, Err;
};

// None takes the display variables out of the child's environment, OffscreenPlatform does so too
// and names Qt's offscreen platform, and XServer passes the test's own environment on unchanged.
enum class TDisplay { None, OffscreenPlatform, XServer };

// Runs the program with `arguments` in `folder`.
TRun RunProgram(const QStringList& arguments, const std::filesystem::path& folder,
                TDisplay display = TDisplay::None)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display != TDisplay::XServer) {
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
    }
    if (display == TDisplay::OffscreenPlatform)
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    // Relative file names in the arguments, and default output names, resolve against this folder.
    process.setWorkingDirectory(Q(folder));
    process.start(SHADEFORGE_EXECUTABLE, arguments);
    TRun run;
    // After a minute the child is killed and waited for, so that no process outlives the test; the
    // run returned still has Status -1 and empty texts.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // An exit code means nothing after a crash, so a crash is reported as -1.
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Checks the picture kAnimatedCanvas draws: red grows from left to right, green is the fraction of
// the time, and blue is the frame number as a byte. The image must be wider than 16 pixels. A
// failed ASSERT leaves only this helper, not the calling test.
void ExpectGradient(const QImage& image, double time, int frame)
{
    ASSERT_FALSE(image.isNull());
    for (const int x : {0, 16, image.width() - 1}) {
        const QColor pixel = image.pixelColor(x, image.height() / 2);
        SCOPED_TRACE(testing::Message() << "x " << x << " " << pixel.name().toStdString());
        // Red is sampled at the pixel's centre: column 16 of 64 gives 16.5 / 64, about 0.258. The
        // tolerance of 0.01 is over two steps of an 8-bit channel (1 / 255, about 0.004), so
        // rounding passes.
        EXPECT_NEAR(pixel.redF(), (x + 0.5) / image.width(), 0.01);
        EXPECT_NEAR(pixel.greenF(), time - std::floor(time), 0.01);
        EXPECT_EQ(pixel.blue(), frame);
    }
}

// The test framework builds a new fixture for each test, so each one works with its own TempDir
// object.
class RenderCommand : public ::testing::Test {
protected:
    TempDir Dir;
};

} // namespace

TEST_F(RenderCommand, ACanvasRendersWithoutADisplayAndWithOne)
{
    WriteText(Dir / "gradient.frag", kAnimatedCanvas);
    const std::pair<TDisplay, const char*> displays[] = {
        {TDisplay::None, "none"}, {TDisplay::OffscreenPlatform, "offscreen"}, {TDisplay::XServer, "x"}};
    for (const auto& [display, name] : displays) {
        SCOPED_TRACE(name);
        // A separate output name for each display keeps an image from an earlier pass from
        // standing in for one that was not written.
        const std::string output = std::string(name) + ".png";
        const TRun run = RunProgram(
            {"render", "--size", "64x32", "--time", "2.25", "--output", Q(output), "gradient.frag"},
            Dir.Path(), display);
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        const QImage image(Q(Dir / output));
        ASSERT_EQ(image.size(), QSize(64, 32));
        ExpectGradient(image, 2.25, 0);
    }
    // The default name is the shader's, in the working folder, at the default size.
    ASSERT_EQ(RunProgram({"render", Q(Dir / "gradient.frag")}, Dir.Path()).Status, 0);
    // No --size and no --output were given, so both the file name and the 800 by 450 size come
    // from the program's defaults.
    EXPECT_EQ(QImage(Q(Dir / "gradient.png")).size(), QSize(800, 450));
}

// Three frames at 4 per second from time 1 fall at 1, 1.25 and 1.5 seconds, so green should read
// 0, 0.25 and 0.5 while blue counts 0, 1, 2.
TEST_F(RenderCommand, ASequenceStepsTimeAndFrameAtTheGivenRate)
{
    WriteText(Dir / "gradient.frag", kAnimatedCanvas);
    const TRun run = RunProgram({"render", "--size", "32x8", "--frames", "3", "--fps", "4", "--time", "1",
                                 "--output", "seq_%02d.png", "gradient.frag"},
                                Dir.Path());
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        ExpectGradient(QImage(Q(Dir / ("seq_0" + std::to_string(frame) + ".png"))), 1 + frame / 4.0, frame);
    }
    // Numbering starts at 0, so a file numbered 03 would be a fourth frame.
    EXPECT_FALSE(std::filesystem::exists(Dir / "seq_03.png"));
    EXPECT_FALSE(run.Err.contains("frame")); // no progress line when stderr is no terminal
}

// One second at 10 frames per second must give 10 frames. The size is left at the default 800 by
// 450, whose even sides suit yuv420p video.
TEST_F(RenderCommand, ADurationToAVideoWritesOneFileFFmpegReads)
{
    WriteText(Dir / "x.frag", kAnimatedCanvas);
    const TRun run =
        RunProgram({"render", "--duration", "1", "--fps", "10", "x.frag", "-o", "out.mp4"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString(); // no encoder chatter, no progress off a terminal
    const TVideoProbe probe = ProbeVideo(Dir / "out.mp4");
    ASSERT_TRUE(probe.Valid) << probe.Error;
    EXPECT_EQ(probe.Codec, "h264");
    EXPECT_EQ(probe.Frames, 10);
    EXPECT_EQ(probe.Width, 800);
    EXPECT_EQ(probe.Height, 450);
    // The tolerance is a fifth of one frame's 0.1 seconds, so a duration that is a whole frame
    // short or long fails.
    EXPECT_NEAR(probe.Duration, 1.0, 0.02);
    // A video that cannot be written fails with its reason and leaves no file behind.
    const TRun failed =
        RunProgram({"render", "--frames", "2", "x.frag", "-o", Q(Dir / "missing" / "out.webm")}, Dir.Path());
    // The folder "missing" was not created, so the output cannot be opened. This counts as a
    // failed render (1), not as a bad argument (2).
    EXPECT_EQ(failed.Status, 1);
    EXPECT_TRUE(failed.Err.contains("No such file or directory")) << failed.Err.toStdString();
}

// A shader that does not compile is a failed render, so the exit code is 1 and not the 2 of a bad
// argument. The undeclared name stands on the third line of the source, and the message has to
// give that line as the user's file counts it.
TEST_F(RenderCommand, ABrokenShaderExitsWithOneAndItsFileAndLine)
{
    WriteText(Dir / "broken.frag", "uniform float u_time;\n"
                                   "void main() {\n"
                                   "    gl_FragColor = vec4(undeclared, 0.0, 0.0, 1.0);\n"
                                   "}\n");
    const TRun run = RunProgram({"render", "--output", "broken.png", "broken.frag"}, Dir.Path());
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains("broken.frag:3: ")) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("undeclared")) << run.Err.toStdString();
    // A failed compile must not leave an image that looks like a result.
    EXPECT_FALSE(std::filesystem::exists(Dir / "broken.png"));
}

TEST_F(RenderCommand, BadArgumentsExitWithTwoAndHelpAndVersionNeedNoWindow)
{
    WriteText(Dir / "gradient.frag", kAnimatedCanvas);
    // Most rows name gradient.frag, which exists, so their refusal comes from the option under
    // test. In order, the first four lack a file, give a size that is not numbers, send two frames
    // to one still image's name, and use an unknown option. The row with 10 frames and a duration
    // of 1 second sets the length twice.
    const QStringList bad[] = {
        {"render"},
        {"render", "--size", "wide", "gradient.frag"},
        {"render", "--frames", "2", "gradient.frag", "--output", "one.png"},
        {"render", "--colour", "gradient.frag"},
        {"render", "missing.frag"},  // no such file
        {"render", "gradient.vert"}, // not a kind it draws
        {"render", "--frames", "10", "--duration", "1", "gradient.frag", "-o", "v.mp4"},
        {"render", "--size", "65x32", "gradient.frag", "-o", "v.webm"}, // yuv420p needs even sides
    };
    for (const QStringList& arguments : bad) {
        const TRun run = RunProgram(arguments, Dir.Path());
        EXPECT_EQ(run.Status, 2) << arguments.join(' ').toStdString() << "\n" << run.Err.toStdString();
        // An exit code alone would not tell the user what was wrong, so a reason must be on the
        // error output too.
        EXPECT_FALSE(run.Err.isEmpty());
    }
    // These runs use the default TDisplay::None, so an attempt to open a window on the desktop
    // would have no display to go to.
    const TRun help = RunProgram({"--help"}, Dir.Path());
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.contains("shadeforge render [options] FILE"));
    const TRun version = RunProgram({"--version"}, Dir.Path());
    EXPECT_EQ(version.Status, 0);
    EXPECT_TRUE(version.Out.startsWith(QString("shadeforge %1").arg(SHADEFORGE_PROJECT_VERSION)))
        << version.Out.toStdString();
    EXPECT_TRUE(version.Out.endsWith('\n'));
}

// A Shadertoy shader renders as it is, with its errors on its own lines; the shader's own uniforms take
// their comment's value or the command line's.
TEST_F(RenderCommand, ShadertoyShadersAndUniformsFromTheCommandLine)
{
    // The shader declares neither iResolution nor iTime, so the program has to supply them. It
    // draws the same red and green as the animated canvas with blue at 0, which lets
    // ExpectGradient check it as frame 0: time 3.5 gives green 0.5.
    WriteText(Dir / "toy.frag", "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                                "{\n"
                                "    fragColor = vec4(fragCoord.x / iResolution.x, fract(iTime), 0.0, 1.0);\n"
                                "}\n");
    const TRun toy = RunProgram({"render", "--size", "64x32", "--time", "3.5", "toy.frag"}, Dir.Path());
    ASSERT_EQ(toy.Status, 0) << toy.Err.toStdString();
    ExpectGradient(QImage(Q(Dir / "toy.png")), 3.5, 0);

    // The error is on the third line of the user's text, so whatever the program adds around
    // mainImage must not shift the reported line.
    WriteText(Dir / "bad_toy.frag", "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                                    "{\n"
                                    "    fragColor = vec4(missing, 0.0, 0.0, 1.0);\n"
                                    "}\n");
    const TRun bad = RunProgram({"render", "bad_toy.frag"}, Dir.Path());
    EXPECT_EQ(bad.Status, 1);
    EXPECT_TRUE(bad.Err.contains("bad_toy.frag:3: ")) << bad.Err.toStdString();

    // The number in the comment is the uniform's value when the command line gives none: 0.25 is
    // stored as about 64 of 255, within the tolerance.
    WriteText(Dir / "level.frag", "uniform float level; // 0.25\n"
                                  "void main() { gl_FragColor = vec4(level, 0.0, 0.0, 1.0); }\n");
    ASSERT_EQ(RunProgram({"render", "--size", "8x8", "level.frag"}, Dir.Path()).Status, 0);
    EXPECT_NEAR(QImage(Q(Dir / "level.png")).pixelColor(4, 4).redF(), 0.25, 0.01);
    ASSERT_EQ(
        RunProgram({"render", "--size", "8x8", "--uniform", "level=0.75", "level.frag"}, Dir.Path()).Status,
        0);
    // The second run overwrote level.png, so reading 0.75 here shows that the command line wins
    // over the comment.
    EXPECT_NEAR(QImage(Q(Dir / "level.png")).pixelColor(4, 4).redF(), 0.75, 0.01);
    // The first assignment names a uniform the shader does not have, the second gives a float a
    // value that is no number. Both are bad arguments, and the message must repeat the assignment
    // so the user can find it.
    for (const char* assignment : {"nothing=1", "level=much"}) {
        const TRun run = RunProgram({"render", "--uniform", assignment, "level.frag"}, Dir.Path());
        EXPECT_EQ(run.Status, 2) << assignment;
        EXPECT_TRUE(run.Err.contains(assignment)) << run.Err.toStdString();
    }
}

// A shader program file and a project drawn as they were saved: the program on a canvas, the project's
// scene (a cube at the origin) with its program.
TEST_F(RenderCommand, ProgramFilesAndProjectsRender)
{
    {
        // The test needs its own context to build shader and scene objects. It is confined to this
        // block, so it is gone before the program under test starts with one of its own.
        THeadlessContext context;
        ASSERT_TRUE(context.Create()) << context.Error();
        TglShaderProgram program;
        auto fragment = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER);
        fragment->Source = "void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }\n";
        program.Add(std::move(fragment));
        program.SaveToFile(Dir / "blue.glsl");

        WriteText(Dir / "green.frag", "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
        TglTextureList textures;
        TScene scene(textures);
        scene.AddNode(scene.Root(), std::make_unique<TglCube>());
        TMemoryStream stream;
        // The project is written as one stream in the order header, scene, texture block,
        // settings. The middle string of the header is the fragment shader's path; the empty ones
        // on either side leave their places unused.
        WriteProjectHeader(stream, {"", (Dir / "green.frag").string(), ""});
        scene.WriteToStream(stream);
        textures.WriteTextureBlock(stream, (Dir / "texture").string() + "/");
        WriteProjectSettings(stream, {{"mode", "scene"}});
        WriteFileAtomically(Dir / "cube.spr", stream.Bytes());
        // GL objects have to be released while the context that owns them still exists, which is
        // until the end of this block.
        scene.ReleaseGLObjects();
    }

    ASSERT_EQ(RunProgram({"render", "--size", "40x30", "blue.glsl"}, Dir.Path()).Status, 0);
    const QImage blue(Q(Dir / "blue.png"));
    ASSERT_EQ(blue.size(), QSize(40, 30));
    // Opposite corners are read, so a canvas that covered only part of the image would fail.
    EXPECT_EQ(blue.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(blue.pixelColor(39, 29), QColor(0, 0, 255));

    const TRun run = RunProgram({"render", "--size", "120x120", "cube.spr"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    const QImage cube(Q(Dir / "cube.png"));
    ASSERT_EQ(cube.size(), QSize(120, 120));
    // The pixel lies just below the middle of the 120 by 120 image, inside the cube; the one near
    // the corner below must still show the black background.
    EXPECT_EQ(cube.pixelColor(60, 66), QColor(0, 255, 0)); // the cube, drawn by the project's program
    EXPECT_EQ(cube.pixelColor(2, 2), QColor(0, 0, 0));
}

// A project's models are read from its "models" folder and drawn; one that cannot be read is named on
// the error output and left out, and the rest of the scene is drawn.
TEST_F(RenderCommand, AProjectsModelsAreDrawnAndABrokenOneReported)
{
    {
        THeadlessContext context;
        ASSERT_TRUE(context.Create()) << context.Error();
        WriteText(Dir / "colour.frag", "void main() { gl_FragColor = gl_Color; }\n");
        TglTextureList textures;
        TScene scene(textures);
        // Both models go through the same steps, so one scene holds a file of each format and the
        // two can be told apart when one is broken later.
        for (const std::filesystem::path& file :
             {model_files::WriteObj(Dir / "source"), model_files::WriteStl(Dir / "source")}) {
            auto model = std::make_unique<TglModel>();
            model->FileName = file.string();
            model->Matrix = TranslationMatrix({-0.5f, -0.5f, 0});
            // This touches GL buffers, so it needs the context created above.
            model->UpdateVBO();
            scene.AddNode(scene.Root(), std::move(model));
        }
        // The models must be copied while their source files are still there; the source folder is
        // deleted before the render.
        CopyModelsIntoFolder(scene, Dir.Path());
        TMemoryStream stream;
        WriteProjectHeader(stream, {"", (Dir / "colour.frag").string(), ""});
        scene.WriteToStream(stream);
        textures.WriteTextureBlock(stream, (Dir / "texture").string() + "/");
        WriteProjectSettings(stream, {{"mode", "scene"}});
        WriteFileAtomically(Dir / "model.spr", stream.Bytes());
        scene.ReleaseGLObjects();
    }
    // With the originals gone, the program can find the models only in the project's own folder.
    std::filesystem::remove_all(Dir / "source");
    // Replaces the copied STL with a file that breaks off inside its first facet, so reading it
    // fails while the OBJ stays intact.
    WriteText(Dir / "models" / "wedge.stl", "solid broken\n facet normal x\n");

    const TRun run = RunProgram({"render", "--size", "120x120", "model.spr"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    // The count must be exactly one: the broken model is reported, and not again at a later step
    // of the same run.
    EXPECT_EQ(run.Err.count("wedge.stl"), 1) << run.Err.toStdString();
    const QImage image(Q(Dir / "model.png"));
    ASSERT_EQ(image.size(), QSize(120, 120));
    EXPECT_EQ(image.pixelColor(60, 60), QColor(255, 0, 0)); // the OBJ's red quad over the origin
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 0, 0));
}

// A project's buffers draw before its image, frame after frame: buffer A counts in 255ths of red and the
// image shows it. A buffer's compile error names its file; a missing buffer file is a bad argument.
TEST_F(RenderCommand, AProjectsBuffersFeedEachFrameIntoTheNext)
{
    // The image shader only copies channel 0 to the screen, so what the test reads from the image
    // is the content of the buffer.
    WriteText(Dir / "show.frag", "uniform sampler2D iChannel0; uniform vec2 u_resolution;\n"
                                 "void main() { gl_FragColor = texture2D(iChannel0, gl_FragCoord.xy / "
                                 "u_resolution); }\n");
    WriteText(Dir / "count.frag", "void mainImage(out vec4 color, in vec2 at) {\n"
                                  "  color = texture(iChannel0, at / iResolution.xy) + vec4(1.0 / 255.0);\n"
                                  "}\n");
    const auto writeProject = [&](const std::string& bufferFile) {
        TCanvasBuffers buffers;
        buffers.Add();
        buffers.Settings(0).Format = TBufferFormat::RGBA8;
        // The buffer reads itself, which means its content from the frame before. RGBA8 holds the
        // steps of 1 / 255 exactly, and nearest filtering keeps neighbouring pixels from being
        // mixed in, so the count stays a whole number.
        buffers.Settings(0).Channels[0] = {TChannelSource::Buffer, 0, TChannelFilter::Nearest};
        buffers.Settings(0).File = bufferFile;
        buffers.ImageChannels[0] = {TChannelSource::Buffer, 0, TChannelFilter::Nearest};
        TMemoryStream stream;
        WriteProjectHeader(stream, {"", (Dir / "show.frag").string(), ""});
        TglTextureList textures;
        TScene scene(textures);
        // An empty scene and texture list are still written, so a canvas project has the same
        // sequence of blocks as a scene project.
        scene.WriteToStream(stream);
        textures.WriteTextureBlock(stream, (Dir / "texture").string() + "/");
        WriteProjectSettings(stream, {{"mode", "canvas"}, {"buffers", buffers.WriteText()}});
        WriteFileAtomically(Dir / "count.spr", stream.Bytes());
    };
    writeProject("count.frag"); // relative to the project

    TRun run = RunProgram({"render", "--size", "8x8", "--frames", "3", "--output", "n%d.png", "count.spr"},
                          Dir.Path());
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    // The buffer starts at 0 and gains one step before each image is drawn, so frames 0, 1 and 2
    // show red 1, 2 and 3. Drawing the image first would show 0, 1 and 2.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(QImage(Q(Dir / ("n" + std::to_string(frame) + ".png"))).pixelColor(4, 4).red(), frame + 1);

    WriteText(Dir / "count.frag", "void mainImage(out vec4 color, in vec2 at) {\n  color = nothing;\n}\n");
    run = RunProgram({"render", "count.spr"}, Dir.Path());
    EXPECT_EQ(run.Status, 1);
    // The project stores only "count.frag", but the message has to give the full path, with the
    // line counted in the buffer's own file.
    EXPECT_TRUE(run.Err.contains(Q(Dir / "count.frag") + ":2: ")) << run.Err.toStdString();

    writeProject("gone.frag");
    run = RunProgram({"render", "count.spr"}, Dir.Path());
    // A file that is not there is found out before anything is compiled, hence 2 where the compile
    // error above gave 1.
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(run.Err.contains("gone.frag")) << run.Err.toStdString();
}

// The program runs in the folder above "shaders", so "lib/colour.glsl" resolves only if it is
// looked up beside the including shader and not in the working folder.
TEST_F(RenderCommand, IncludesAreFoundBesideTheShaderAndTheirErrorsNamed)
{
    std::filesystem::create_directories(Dir / "shaders" / "lib");
    WriteText(Dir / "shaders" / "lib" / "colour.glsl",
              "vec4 Colour() { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
    WriteText(Dir / "shaders" / "main.frag",
              "#include \"lib/colour.glsl\"\nvoid main() { gl_FragColor = Colour(); }\n");
    const TRun run =
        RunProgram({"render", "--size", "8x8", "-o", "green.png", "shaders/main.frag"}, Dir.Path());
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_EQ(QImage(Q(Dir / "green.png")).pixelColor(4, 4), QColor(0, 255, 0));

    WriteText(Dir / "shaders" / "lib" / "colour.glsl", "\nvec4 Colour() { return undeclared; }\n");
    const TRun broken = RunProgram({"render", "-o", "broken.png", "shaders/main.frag"}, Dir.Path());
    EXPECT_EQ(broken.Status, 1);
    EXPECT_TRUE(broken.Err.contains("lib/colour.glsl:2(")) << broken.Err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(Dir / "broken.png"));
}
