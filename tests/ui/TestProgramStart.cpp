// The real program started twice on the test display: the second start hands its file to the first and
// ends without a window; a start after a killed instance works.
#include "UiTest.h"

#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <array>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

QStringList TraceLines(const fs::path& trace)
{
    QFile file(Q(trace));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A copy of the program with its data in a folder of its own, so that what it writes at exit (its
// settings, the database) never touches the build's copies.
class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path built = SHADEFORGE_EXECUTABLE;
        fs::copy_file(built, program / "shadeforge");
        fs::create_directories(program / "data");
        fs::create_directories(program / "lang");
        const fs::path generated = SHADEFORGE_GENERATED_DIR;
        fs::copy_file(generated / "data" / "glslData.dat", program / "data" / "glslData.dat");
        fs::copy_file(generated / "lang" / "english.lang", program / "lang" / "english.lang");
        fs::permissions(runtime.Path(), fs::perms::owner_all, fs::perm_options::replace);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", Q(runtime.Path()));
        environment.insert("SHADEFORGE_TRACE_FILE", Q(trace));
        environment.insert("QT_QPA_PLATFORM", "xcb");
    }
    void TearDown() override
    {
        for (QProcess* process : {&first, &third})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
    }
    void Start(QProcess& process, const QStringList& arguments, const fs::path& folder = {})
    {
        process.setProcessEnvironment(environment);
        process.setProgram(Q(program / "shadeforge"));
        process.setArguments(arguments);
        if (!folder.empty())
            process.setWorkingDirectory(Q(folder));
        process.start();
    }

    TempDir program;
    TempDir runtime;
    TempDir files;
    fs::path trace = files / "trace.txt";
    QProcessEnvironment environment;
    QProcess first, third;
};

} // namespace

TEST_F(ProgramStart, ASecondStartHandsItsFileToTheFirst)
{
    Start(first, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 1; }, 30000))
        << first.readAllStandardError().toStdString();
    EXPECT_EQ(TraceLines(trace).first(), "vertex=\tfragment=\tgeometry=");

    // A relative name, made absolute by the starting process in its own folder.
    std::ofstream(files / "light.vert") << "void main() { gl_Position = gl_Vertex; }\n";
    QProcess second;
    QElapsedTimer clock;
    clock.start();
    Start(second, {"-o", "light.vert"}, files.Path());
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 2; }, 10000));
    EXPECT_EQ(TraceLines(trace).at(1), "vertex=" + Q(files / "light.vert") + "\tfragment=\tgeometry=");
    EXPECT_EQ(first.state(), QProcess::Running);

    // A killed instance leaves its socket behind; the next start still becomes the first.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    Start(third, {"-o", Q(files / "light.vert")});
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 3; }, 30000))
        << third.readAllStandardError().toStdString();
    EXPECT_EQ(TraceLines(trace).at(2), "vertex=" + Q(files / "light.vert") + "\tfragment=\tgeometry=");
    EXPECT_EQ(third.state(), QProcess::Running);
}

namespace {

// A project file as the program writes it: the source paths, a scene of the root alone, no textures.
void WriteProjectFile(const fs::path& path, const std::array<std::string, 3>& sources)
{
    std::string bytes;
    const auto integer = [&bytes](std::int32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    };
    const auto text = [&](const std::string& value) {
        integer(static_cast<std::int32_t>(value.size()));
        bytes += value;
    };
    text("Shadeforge-Shader-Project");
    integer(100);
    for (const std::string& source : sources)
        text(source);
    for (std::int32_t value : {101, 0, 0, 2, 1})
        integer(value);
    bytes += std::string(6, '\0');
    for (std::int32_t value : {512, 512, 100, 0})
        integer(value);
    std::ofstream(path, std::ios::binary) << bytes;
}

// Presses keys in the program's window of that title, as a user at the keyboard would.
bool PressKeys(const QString& title, const QString& keys)
{
    QProcess search;
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", title});
    if (!search.waitForFinished(10000))
        return false;
    const QString window = QString::fromUtf8(search.readAllStandardOutput()).split('\n').value(0).trimmed();
    if (window.isEmpty())
        return false;
    return QProcess::execute("xdotool", {"windowfocus", "--sync", window}) == 0 &&
           QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}) == 0;
}

} // namespace

TEST_F(ProgramStart, ProjectSavedByKeysCompilesBesideItAndOpensByHandOver)
{
    std::ofstream(files / "a.vert") << "void main() { gl_Position = ftransform(); }\n";
    std::ofstream(files / "a.frag") << "void main() { gl_FragColor = vec4(1.0); }\n";
    std::ofstream(files / "b.vert") << "void main() { gl_Position = gl_Vertex; }\n";
    WriteProjectFile(files / "one.spr", {(files / "a.vert").string(), (files / "a.frag").string(), ""});
    fs::create_directories(files / "two");
    WriteProjectFile(files / "two" / "two.spr", {(files / "b.vert").string(), "", ""});

    Start(first, {"-o", Q(files / "one.spr")});
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 1; }, 30000))
        << first.readAllStandardError().toStdString();
    EXPECT_EQ(TraceLines(trace).first(),
              "vertex=" + Q(files / "a.vert") + "\tfragment=" + Q(files / "a.frag") + "\tgeometry=");

    // Save project: every editor has its file, so no dialog; the project is written with its texture folder.
    ASSERT_TRUE(PressKeys("Vertex shader", "ctrl+shift+s"));
    EXPECT_TRUE(WaitUntil([&] { return fs::is_directory(files / "texture"); }, 10000));
    // Compile: the program goes beside the open project.
    ASSERT_TRUE(PressKeys("Vertex shader", "ctrl+F9"));
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(files / "Shader.glsl"); }, 10000));

    // Another project handed over by a second start becomes the first instance's.
    QProcess second;
    Start(second, {"-o", Q(files / "two" / "two.spr")});
    ASSERT_TRUE(second.waitForFinished(5000));
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 2; }, 10000));
    EXPECT_EQ(TraceLines(trace).at(1), "vertex=" + Q(files / "b.vert") + "\tfragment=\tgeometry=");
    EXPECT_EQ(first.state(), QProcess::Running);
}
