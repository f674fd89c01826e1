// Window tests: a QApplication on the real X server (Xvfb in CI) and the default language database,
// copied into a temporary folder so the save at exit never touches the build's copy.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "support/DefaultDatabase.h"
#include "support/RecordingReporter.h"
#include "support/TempDir.h"

#include <QApplication>

#include <filesystem>

namespace {
RecordingReporter g_reporter;
}

std::vector<std::string>& UiTestMessages()
{
    return g_reporter.messages;
}

QObject& PendingModalWaits()
{
    static QObject owner;
    return owner;
}

namespace {

// Ends the modal waits a test left behind, so their answers cannot reach the next test's windows.
class EndPendingWaits : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (QObject* wait : PendingModalWaits().children())
            delete wait;
    }
};

} // namespace

void UseTestDatabase(const std::filesystem::path& baseDirectory)
{
    SetGlslDataLocation(baseDirectory, &g_reporter);
    GetGlslData().Strings.LoadLanguage("english.lang");
}

int main(int argc, char* argv[])
{
    auto* application = new QApplication(argc, argv);
    (void)application;
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndPendingWaits);

    TempDir base;
    // Files the editors open go to the desktop's recent list: a test's own one, not the user's.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((base.Path() / "share").string()));
    // So are drafts of unsaved work.
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString((base.Path() / "state").string()));
    CopyDefaultDatabase(base.Path());
    UseTestDatabase(base.Path());

    const int result = RUN_ALL_TESTS();
    QApplication::closeAllWindows();
    FreeGlslData();
    return result;
}
