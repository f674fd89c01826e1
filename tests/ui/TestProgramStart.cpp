// The real program started twice on the test display: the second start hands its file to the first and
// ends without a window; a start after a killed instance works.
#include "UiTest.h"

#include "support/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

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
