// The real program started twice on the test display: the second start hands its file to the first and
// ends without a window, also while the first asks a question or is busy; a start after a killed
// instance works; a start cleans up after a killed save; the default window fits its tool bar.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "core/uSettingsFile.h"
#include "support/EndedProcess.h"
#include "support/TempDir.h"
#include "ui/app/uMainForm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The vertex drafts under a state folder: session folder -> text.
std::map<fs::path, std::string> VertexDrafts(const fs::path& stateHome)
{
    std::map<fs::path, std::string> drafts;
    std::error_code error;
    for (fs::recursive_directory_iterator it(stateHome / "shadeforge" / "drafts", error), end;
         !error && it != end; it.increment(error))
        if (it->path().filename() == "vertex.draft") {
            std::ifstream in(it->path(), std::ios::binary);
            drafts[it->path().parent_path()] = {std::istreambuf_iterator<char>(in), {}};
        }
    return drafts;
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
        environment.insert("XDG_STATE_HOME", Q(stateHome.Path()));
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
    TempDir stateHome;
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

    // A file named without "-o", relative too, and after an option that is none.
    std::ofstream(files / "wave.frag") << "void main() { gl_FragColor = vec4(1.0); }\n";
    QProcess bare;
    Start(bare, {"--unknown", "wave.frag"}, files.Path());
    ASSERT_TRUE(bare.waitForFinished(5000));
    EXPECT_EQ(bare.exitCode(), 0);
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 3; }, 10000));
    EXPECT_EQ(TraceLines(trace).at(2),
              "vertex=" + Q(files / "light.vert") + "\tfragment=" + Q(files / "wave.frag") + "\tgeometry=");

    // A killed instance leaves its socket behind; the next start still becomes the first.
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));
    Start(third, {Q(files / "light.vert")});
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 4; }, 30000))
        << third.readAllStandardError().toStdString();
    EXPECT_EQ(TraceLines(trace).at(3), "vertex=" + Q(files / "light.vert") + "\tfragment=\tgeometry=");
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

// The main window: a first start holds the editors in it, the vertex editor in front with the focus.
const QString kMainWindow = "^Shadeforge$";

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
    ASSERT_TRUE(PressKeys(kMainWindow, "ctrl+shift+s"));
    EXPECT_TRUE(WaitUntil([&] { return fs::is_directory(files / "texture"); }, 10000));
    // Compile: the program goes beside the open project.
    ASSERT_TRUE(PressKeys(kMainWindow, "ctrl+F9"));
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(files / "Shader.glsl"); }, 10000));

    // Another project handed over by a second start becomes the first instance's.
    QProcess second;
    Start(second, {"-o", Q(files / "two" / "two.spr")});
    ASSERT_TRUE(second.waitForFinished(5000));
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 2; }, 10000));
    EXPECT_EQ(TraceLines(trace).at(1), "vertex=" + Q(files / "b.vert") + "\tfragment=\tgeometry=");
    EXPECT_EQ(first.state(), QProcess::Running);
}

namespace {

// The ids of the visible windows whose title matches `pattern`, oldest first.
std::vector<qulonglong> VisibleWindows(const QString& pattern)
{
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", pattern});
    if (!search.waitForFinished(10000))
        return {};
    std::vector<qulonglong> ids;
    for (const QString& line :
         QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        ids.push_back(line.trimmed().toULongLong());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Answers the question the program asks last (a message box carries the program's bare name as its
// title, as the main window does; it is the newer window) with `keys`.
bool AnswerQuestion(const QString& keys)
{
    const std::vector<qulonglong> windows = VisibleWindows("^Shadeforge$");
    if (windows.size() < 2)
        return false;
    const QString window = QString::number(windows.back());
    return QProcess::execute("xdotool", {"windowfocus", "--sync", window}) == 0 &&
           QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}) == 0;
}

} // namespace

TEST_F(ProgramStart, AHandOverWhileTheFirstAsksIsOpenedOnceTheQuestionIsAnswered)
{
    std::ofstream(files / "b.vert") << "void main() { gl_Position = gl_Vertex; }\n";
    std::ofstream(files / "c.frag") << "void main() { gl_FragColor = vec4(0.5); }\n";
    Start(first, {});
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 1; }, 30000))
        << first.readAllStandardError().toStdString();
    ASSERT_TRUE(PressKeys(kMainWindow, "x")); // the vertex editor's text is changed

    // The hand-over asks whether to save that text first; the second start has its answer already.
    QProcess second;
    Start(second, {"-o", Q(files / "b.vert")});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(WaitUntil([] { return VisibleWindows("^Shadeforge$").size() == 2; }, 10000));

    // Another start while the question waits: handed over too, and the first instance lives on.
    QProcess another;
    Start(another, {"-o", Q(files / "c.frag")});
    ASSERT_TRUE(another.waitForFinished(15000));
    EXPECT_EQ(another.exitCode(), 0);
    QTest::qWait(500);
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    EXPECT_EQ(TraceLines(trace).size(), 1);

    // No, do not save: both files open, each in its stage's editor.
    ASSERT_TRUE(AnswerQuestion("alt+n"));
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 3; }, 10000))
        << first.readAllStandardError().toStdString();
    EXPECT_EQ(TraceLines(trace).at(1), "vertex=" + Q(files / "b.vert") + "\tfragment=\tgeometry=");
    EXPECT_EQ(TraceLines(trace).at(2),
              "vertex=" + Q(files / "b.vert") + "\tfragment=" + Q(files / "c.frag") + "\tgeometry=");
    QTest::qWait(300);
    EXPECT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
}

TEST_F(ProgramStart, ABusyFirstInstanceIsWaitedForAndOneThatDoesNotAnswerIsReported)
{
    // What a save killed midway leaves beside the database and the language file goes at the next start.
    const std::string ended = std::to_string(EndedProcess());
    const fs::path leftovers[] = {program / "data" / ("glslData.dat.tmp-" + ended + "-0"),
                                  program / "lang" / ("english.lang.tmp-" + ended + "-3")};
    for (const fs::path& leftover : leftovers)
        std::ofstream(leftover) << "half of a database";
    std::ofstream(program / "data" / "notes.tmp") << "not ours";
    std::ofstream(files / "b.vert") << "void main() { gl_Position = gl_Vertex; }\n";
    std::ofstream(files / "c.frag") << "void main() { gl_FragColor = vec4(0.5); }\n";

    Start(first, {});
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 1; }, 30000))
        << first.readAllStandardError().toStdString();
    for (const fs::path& leftover : leftovers)
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
    EXPECT_TRUE(fs::exists(program / "data" / "notes.tmp"));

    // Busy for three seconds (stopped, as under a long load): the second start waits and gets through.
    const auto firstPid = static_cast<pid_t>(first.processId());
    ASSERT_EQ(::kill(firstPid, SIGSTOP), 0);
    QTimer::singleShot(3000, [firstPid] { ::kill(firstPid, SIGCONT); });
    QProcess second;
    Start(second, {"-o", Q(files / "b.vert")});
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 2; }, 10000));
    EXPECT_EQ(TraceLines(trace).at(1), "vertex=" + Q(files / "b.vert") + "\tfragment=\tgeometry=");

    // Stopped for longer than a second start waits: it says so and fails, and the first instance, once
    // it runs again, does not open what that start has given up on.
    ASSERT_EQ(::kill(firstPid, SIGSTOP), 0);
    QProcess late;
    Start(late, {"-o", Q(files / "c.frag")});
    ASSERT_TRUE(WaitUntil([&] { return late.state() == QProcess::NotRunning; }, 30000));
    ::kill(firstPid, SIGCONT);
    EXPECT_EQ(late.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(late.exitCode(), 1);
    EXPECT_TRUE(late.readAllStandardError().contains(
        "The running Shadeforge did not answer in time; nothing was handed over to it."));
    QTest::qWait(1500);
    EXPECT_EQ(TraceLines(trace).size(), 2);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramStart, ADatabaseThatIsAFifoIsRefusedAndTheProgramStarts)
{
    // Nobody writes into it: a reader that waited for a writer would hang the start for good.
    fs::remove(program / "data" / "glslData.dat");
    ASSERT_EQ(::mkfifo((program / "data" / "glslData.dat").c_str(), 0600), 0);
    Start(first, {});
    // The loading error shows at once, and not under the splash (no other window is up yet).
    ASSERT_TRUE(WaitUntil([] { return VisibleWindows("^Shadeforge$").size() == 1; }, 20000))
        << first.readAllStandardError().toStdString();
    const QString box = QString::number(VisibleWindows("^Shadeforge$").back());
    ASSERT_EQ(QProcess::execute("xdotool", {"windowfocus", "--sync", box}), 0);
    ASSERT_EQ(QProcess::execute("xdotool", {"key", "Return"}), 0);
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 1; }, 30000))
        << first.readAllStandardError().toStdString();

    // At the end the saved database takes the FIFO's place. (Without a database the windows show their
    // own names as captions.)
    ASSERT_TRUE(PressKeys(kMainWindow, "ctrl+q"));
    ASSERT_TRUE(first.waitForFinished(15000));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(program / "data" / "glslData.dat")));
}

TEST_F(ProgramStart, AtScaleTwoTheDefaultMainWindowHoldsTheWholeToolBar)
{
    // The test screen at scale 2 has 800 logical pixels across: three quarters of them are too few.
    environment.insert("QT_SCALE_FACTOR", "2");
    Start(first, {});
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 1; }, 30000))
        << first.readAllStandardError().toStdString();
    ASSERT_TRUE(PressKeys(kMainWindow, "ctrl+q"));
    ASSERT_TRUE(first.waitForFinished(15000));
    const TSettings saved = ReadSettings(program / "data" / "settings.dat", DefaultSettings(0, 0));
    const TFormPlacement& main = saved.MainHoldsEditors ? saved.MainTallPlacement : saved.MainShortPlacement;
    const int width = main.Right - main.Left;

    // The same tool bar measured here: logical sizes do not change with the scale.
    TempDir base;
    TMainForm probe(base.Path());
    EXPECT_GT(probe.LargeToolBarWidth(), 600);
    EXPECT_GE(width, probe.LargeToolBarWidth());
}

TEST_F(ProgramStart, AKilledInstancesTypingIsOfferedBackAndRestoredIntoItsEditor)
{
    std::ofstream(files / "a.vert") << "void main() { gl_Position = ftransform(); }\n";
    Start(first, {"-o", Q(files / "a.vert")});
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 1; }, 30000))
        << first.readAllStandardError().toStdString();
    // Nothing typed yet: no draft.
    QTest::qWait(2500);
    EXPECT_TRUE(VertexDrafts(stateHome.Path()).empty());

    ASSERT_TRUE(PressKeys(kMainWindow, "ctrl+End"));
    ASSERT_EQ(QProcess::execute("xdotool", {"type", "--delay", "20", "// typed before the kill"}), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto drafts = VertexDrafts(stateHome.Path());
            return drafts.size() == 1 &&
                   drafts.begin()->second.find("// typed before the kill") != std::string::npos;
        },
        10000));
    const fs::path killedSession = VertexDrafts(stateHome.Path()).begin()->first;
    first.kill();
    ASSERT_TRUE(first.waitForFinished(5000));

    // The next start offers the draft; Restore puts it into the vertex editor, which keeps its file.
    Start(third, {});
    ASSERT_TRUE(WaitUntil([] { return !VisibleWindows("^Recover unsaved work$").empty(); }, 30000))
        << third.readAllStandardError().toStdString();
    ASSERT_TRUE(PressKeys("^Recover unsaved work$", "alt+r"));
    ASSERT_TRUE(WaitUntil([&] { return TraceLines(trace).size() == 2; }, 30000));
    EXPECT_EQ(TraceLines(trace).at(1), "vertex=" + Q(files / "a.vert") + "\tfragment=\tgeometry=");
    // The restored editor is modified, so the new run keeps its own draft of it; the old session is gone,
    // and the file on disk is untouched.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto drafts = VertexDrafts(stateHome.Path());
            return drafts.size() == 1 && drafts.begin()->first != killedSession &&
                   drafts.begin()->second.find("// typed before the kill") != std::string::npos;
        },
        10000));
    EXPECT_FALSE(fs::exists(killedSession));
    std::ifstream file(files / "a.vert");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
              "void main() { gl_Position = ftransform(); }\n");

    // A clean end leaves no drafts.
    ASSERT_TRUE(PressKeys(kMainWindow, "ctrl+q"));
    // The save question: No.
    ASSERT_TRUE(WaitUntil([] { return VisibleWindows("^Shadeforge$").size() >= 2; }, 10000));
    ASSERT_TRUE(AnswerQuestion("alt+n"));
    ASSERT_TRUE(third.waitForFinished(15000));
    EXPECT_TRUE(VertexDrafts(stateHome.Path()).empty());
}
