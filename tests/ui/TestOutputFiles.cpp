// The names and folders proposed for saved images and recordings, and the choices kept for them in their
// settings file.
#include "UiTest.h"

#include "support/TempDir.h"
#include "ui/render/uOutputFiles.h"

#include <QDir>

#include <filesystem>
#include <fstream>
#include <optional>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

const QDateTime kWhen(QDate(2026, 12, 18), QTime(15, 30, 12));

// The desktop's Pictures and Videos folders (as xdg-user-dirs names them) in a folder of the test's own.
class OutputFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
            m_configHome = qgetenv("XDG_CONFIG_HOME");
        WriteAll(desktop / "user-dirs.dirs", "XDG_PICTURES_DIR=\"" + (desktop / "Pics").string() +
                                                 "\"\nXDG_VIDEOS_DIR=\"" + (desktop / "Vids").string() +
                                                 "\"\n");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(desktop.Path().string()));
        fs::create_directory(desktop / "Pics");
        fs::create_directory(desktop / "Vids");
    }
    void TearDown() override
    {
        if (m_configHome)
            qputenv("XDG_CONFIG_HOME", *m_configHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    TempDir desktop;
    TempDir work;

private:
    std::optional<QByteArray> m_configHome;
};

} // namespace

TEST_F(OutputFiles, NamesComeFromTheProjectOrTheShaderAndFoldersFromTheLastUseFirst)
{
    fs::create_directory(work / "project");
    fs::create_directory(work / "shots");
    const QString project = Q(work / "project" / "wave.spr");
    const QString fragment = Q(work / "ripple.frag");
    TOutputFiles outputs;

    // The project's name in its folder; without one, the shader's name in the desktop's folder.
    EXPECT_EQ(outputs.ProposedImage(project, fragment, kWhen),
              Q(work / "project" / "wave-2026-12-18-153012.png"));
    EXPECT_EQ(outputs.ProposedRecording(project, fragment, kWhen),
              Q(work / "project" / "wave-2026-12-18-153012.mp4"));
    EXPECT_EQ(outputs.ProposedImage("", fragment, kWhen),
              Q(desktop / "Pics" / "ripple-2026-12-18-153012.png"));
    EXPECT_EQ(outputs.ProposedRecording("", fragment, kWhen),
              Q(desktop / "Vids" / "ripple-2026-12-18-153012.mp4"));
    // A percent sign of the name would read as a frame field of a sequence.
    EXPECT_EQ(outputs.ProposedImage("", Q(work / "100%.frag"), kWhen),
              Q(desktop / "Pics" / "100_-2026-12-18-153012.png"));

    // The last folder an output went to comes first, for its own kind only.
    outputs.RememberImage(Q(work / "shots" / "a.png"), QSize(64, 48));
    EXPECT_EQ(outputs.ProposedImage(project, fragment, kWhen),
              Q(work / "shots" / "wave-2026-12-18-153012.png"));
    EXPECT_EQ(outputs.ProposedRecording(project, fragment, kWhen),
              Q(work / "project" / "wave-2026-12-18-153012.mp4"));
    outputs.RememberRecording(Q(work / "shots" / "b_0000.png"), {QSize(32, 16), 10, 1, 0});
    EXPECT_EQ(outputs.ProposedRecording(project, fragment, kWhen),
              Q(work / "shots" / "wave-2026-12-18-153012_%04d.png"));
    outputs.RememberRecording(Q(work / "shots" / "b.webm"), {QSize(32, 16), 10, 1, 2});
    EXPECT_EQ(outputs.ProposedRecording(project, fragment, kWhen),
              Q(work / "shots" / "wave-2026-12-18-153012.webm"));

    // Folders that are gone give way to the next; home is the last.
    fs::remove(work / "shots");
    EXPECT_EQ(outputs.ProposedImage(project, fragment, kWhen),
              Q(work / "project" / "wave-2026-12-18-153012.png"));
    fs::remove(desktop / "Pics");
    EXPECT_EQ(outputs.ProposedImage("", "", kWhen),
              QDir::home().filePath("shadeforge-2026-12-18-153012.png"));
}

TEST_F(OutputFiles, ChoicesAreKeptInTheirFileAndADamagedOneGivesTheDefaults)
{
    const fs::path file = work / "outputs.ini";
    const TRecordChoices recorded{QSize(320, 240), 24, 2.5, 2};
    {
        TOutputFiles outputs(Q(file));
        outputs.RememberImage(Q(work / "a.png"), QSize(640, 360));
        outputs.RememberRecording(Q(work / "b.webm"), recorded);
    }
    TOutputFiles next(Q(file));
    EXPECT_EQ(next.ImageSize(), QSize(640, 360));
    EXPECT_EQ(next.RecordChoices(), recorded);
    EXPECT_EQ(next.ProposedRecording("", "", kWhen), Q(work / "shadeforge-2026-12-18-153012.webm"));
    EXPECT_EQ(next.ProposedImage("", "", kWhen), Q(work / "shadeforge-2026-12-18-153012.png"));

    const std::string damaged[] = {
        std::string("\0\xff\x01[Image\n=\n\xfe", 10),
        "[Image]\nWidth=abc\nHeight=20\nFolder=relative/path\n"
        "[Recording]\nWidth=0\nHeight=99999\nFps=nan\nDuration=-1\nFormat=7\nFolder=\n",
        "[Recording]\nFps=1e9\nDuration=inf\nFormat=-1\n",
    };
    for (const std::string& bytes : damaged) {
        WriteAll(file, bytes);
        const TOutputFiles outputs(Q(file));
        EXPECT_TRUE(outputs.ImageSize().isEmpty());
        EXPECT_EQ(outputs.RecordChoices(), TRecordChoices{});
        EXPECT_EQ(outputs.ProposedImage("", "", kWhen),
                  Q(desktop / "Pics" / "shadeforge-2026-12-18-153012.png"));
    }

    // A settings path that is a FIFO or a folder is never opened: defaults, and nothing waits.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    fs::create_directory(work / "folder.ini");
    for (const fs::path& path : {file, work / "folder.ini"}) {
        TOutputFiles outputs(Q(path));
        EXPECT_EQ(outputs.RecordChoices(), TRecordChoices{});
        outputs.RememberImage(Q(work / "c.png"), QSize(8, 8));
        EXPECT_EQ(outputs.ImageSize(), QSize(8, 8)); // kept for this run
    }
    EXPECT_TRUE(fs::is_fifo(file));
    EXPECT_TRUE(fs::is_directory(work / "folder.ini"));
}
