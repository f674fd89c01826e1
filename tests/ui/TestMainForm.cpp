// The main window with its editors, driven as a user does: view modes, languages, commands, closing.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "core/uSettingsFile.h"
#include "support/TempDir.h"
#include "ui/app/uAboutForm.h"
#include "ui/app/uHandOverQueue.h"
#include "ui/app/uMainForm.h"
#include "ui/app/uSearchDialogs.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGeometryShaderEditorForm.h"
#include "ui/editing/uSynEdit.h"
#include "ui/editing/uVertexShaderEditorForm.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <fstream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The root is derived from where the strings are loaded, as the parent of the language directory,
// so the "lang" folder used here is the one in use.
std::filesystem::path DataBase()
{
    return GetGlslData().Strings.LanguageDirectory().parent_path();
}

// Tests write this file before building a TShell to choose its start layout, and read it back
// after the window has closed.
std::filesystem::path SettingsPath()
{
    return DataBase() / "data" / "settings.dat";
}

// Binary mode keeps the bytes as given. The stream closes on return, so the file is complete for
// whoever opens it next.
void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The main window and every window it arranges, as the program creates them.
struct TShell {
    // The editors start without a parent and AttachWindows gets plain pointers, so ownership stays
    // with the members below although the Qt parents change with the view mode. A settings file
    // has to be in place before this runs, since the tests expect the saved mode right after
    // construction.
    TShell()
    {
        main = std::make_unique<TMainForm>(DataBase());
        editorsForm = std::make_unique<TEditorsForm>();
        vertex = std::make_unique<TVertexShaderEditorForm>(nullptr);
        fragment = std::make_unique<TFragmentShaderEditorForm>(nullptr);
        geometry = std::make_unique<TGeometryShaderEditorForm>(nullptr);
        log = std::make_unique<QWidget>();
        log->setLayout(new QVBoxLayout);
        main->AttachWindows(editorsForm.get(), {vertex.get(), fragment.get(), geometry.get()}, log.get());
        main->show();
    }
    // A QObject deletes its children. If main went first, it would delete the windows docked in
    // it, and the unique_ptrs would then delete them a second time. A child that is deleted first
    // takes itself out of its parent's list, so this order holds in every view mode.
    ~TShell()
    {
        // Children of the main window go first, as at program end.
        log.reset();
        geometry.reset();
        fragment.reset();
        vertex.reset();
        editorsForm.reset();
        main.reset();
    }
    std::unique_ptr<TMainForm> main;
    std::unique_ptr<TEditorsForm> editorsForm;
    std::unique_ptr<TBasicEditorForm> vertex, fragment, geometry;
    std::unique_ptr<QWidget> log;
};

// The tests share the settings and placements files on disk and the loaded language in memory.
// These are reset at both ends of a test, so the layout of one does not leak into the next.
class MainForm : public ::testing::Test {
protected:
    // Without a settings file a new TShell counts as a first start, which the tests of the default
    // mode and width rely on. A file that is already missing is no error for remove().
    void SetUp() override
    {
        std::filesystem::remove(SettingsPath());
        std::filesystem::remove(DataBase() / "data" / "placements.txt");
        GetGlslData().Strings.LoadLanguage("english.lang");
    }
    // Runs even when an ASSERT ended the test early, so a test language still active then gives
    // way to English and its file is gone before the next shell.
    void TearDown() override
    {
        std::filesystem::remove(SettingsPath());
        std::filesystem::remove(DataBase() / "data" / "placements.txt");
        std::filesystem::remove(DataBase() / "lang" / "zz_test.lang");
        GetGlslData().Strings.LoadLanguage("english.lang");
    }
};

QRect Bounds(const QWidget& window)
{
    return window.geometry();
}

} // namespace

TEST_F(MainForm, ViewModesDockAndRestoreEveryWindow)
{
    TShell shell;
    TMainForm& main = *shell.main;
    // A first start is the workspace: the editors in the main window, the log in a dock below them.
    ASSERT_EQ(main.EditorViewMode, 3);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    EXPECT_TRUE(main.MainHoldsEditors);
    EXPECT_TRUE(main.Item("WorkspaceItem")->isChecked());
    EXPECT_EQ(shell.vertex->parentWidget(), shell.editorsForm->Page(ssVertex));
    EXPECT_EQ(shell.log->parentWidget(), main.LogDock->widget());
    EXPECT_TRUE(main.LogDock->isVisible());
    EXPECT_FALSE(shell.editorsForm->LogFormPanel->isVisible());

    main.SetEditorViewMode(0);
    EXPECT_FALSE(main.LogDock->isVisible());
    // A window whose height equals its maximum can't grow, which marks the bare main window of
    // mode 0. The window system may apply sizes later, so the height is waited for and then noted
    // for the comparisons below.
    ASSERT_TRUE(WaitUntil([&] { return main.height() == main.maximumHeight(); })); // menu and tool bar
    const int shortHeight = main.height();
    EXPECT_TRUE(shell.vertex->isWindow());

    // Mode 0 windows stand where the user put them.
    shell.vertex->show();
    shell.fragment->show();
    shell.log->show();
    shell.vertex->setGeometry(120, 140, 500, 400);
    shell.fragment->setGeometry(160, 180, 520, 380);
    QTest::qWait(50);
    // Read back after the pause instead of reusing the numbers above, because a window manager may
    // adjust what was asked for.
    const QRect vertexBounds = Bounds(*shell.vertex);
    const QRect fragmentBounds = Bounds(*shell.fragment);

    main.SetEditorViewMode(2);
    EXPECT_TRUE(main.MainHoldsEditors);
    EXPECT_TRUE(main.Item("AllInMainFormItem")->isChecked());
    EXPECT_FALSE(shell.vertex->isWindow());
    EXPECT_EQ(shell.vertex->parentWidget(), shell.editorsForm->Page(ssVertex));
    EXPECT_EQ(shell.log->parentWidget(), shell.editorsForm->LogFormPanel);
    EXPECT_TRUE(shell.editorsForm->LogFormPanel->isVisible());
    EXPECT_EQ(shell.editorsForm->parentWidget(), main.EditorsFormPanel);
    EXPECT_TRUE(main.EditorsFormPanel->isVisible());
    EXPECT_GE(main.minimumHeight(), TMainForm::TallMinimumHeight);
    ASSERT_TRUE(WaitUntil([&] { return main.height() > shortHeight; }));

    main.SetEditorViewMode(0);
    EXPECT_FALSE(main.MainHoldsEditors);
    EXPECT_TRUE(shell.vertex->isWindow());
    EXPECT_TRUE(shell.vertex->isVisible());
    EXPECT_TRUE(shell.log->isWindow());
    EXPECT_FALSE(shell.editorsForm->isVisible());
    EXPECT_FALSE(main.EditorsFormPanel->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return main.height() == shortHeight; }));
    EXPECT_TRUE(WaitUntil([&] { return Bounds(*shell.vertex) == vertexBounds; }))
        << Bounds(*shell.vertex).x();
    EXPECT_EQ(Bounds(*shell.fragment), fragmentBounds);

    // 2 -> 1 takes the editors window out with its minimum size; choosing the same mode changes nothing.
    main.SetEditorViewMode(2);
    main.SetEditorViewMode(1);
    EXPECT_TRUE(shell.editorsForm->isWindow());
    EXPECT_TRUE(shell.editorsForm->isVisible());
    EXPECT_EQ(shell.editorsForm->minimumSize(), QSize(400, 350));
    EXPECT_EQ(shell.fragment->parentWidget(), shell.editorsForm->Page(ssFragment));
    const QRect editorsBounds = Bounds(*shell.editorsForm);
    // This mode is already in force. If the change ran again and placed the window anew, the
    // bounds taken just before would differ.
    main.Item("AllInOwnFormItem")->trigger();
    EXPECT_EQ(Bounds(*shell.editorsForm), editorsBounds);
    EXPECT_TRUE(shell.editorsForm->isWindow());
}

TEST_F(MainForm, TheSettingsFileKeepsTheLayoutAcrossStarts)
{
    {
        TShell shell;
        shell.main->SetEditorViewMode(2);
        shell.main->SetBigSymbols(false);
        // The layout has to be on disk after closing. The scope then destroys this shell, so the
        // next one has the file to go by.
        shell.main->close();
    }
    ASSERT_TRUE(std::filesystem::exists(SettingsPath()));
    const TSettings saved = ReadSettings(SettingsPath(), DefaultSettings(1600, 1200));
    EXPECT_EQ(saved.EditorViewMode, 2);
    EXPECT_TRUE(saved.MainHoldsEditors);
    EXPECT_FALSE(saved.BigSymbols);
    EXPECT_EQ(saved.LanguageFileName, "english.lang");

    // No mode is set on this shell: view mode, docking and icon size have to come from the file.
    TShell next;
    EXPECT_EQ(next.main->EditorViewMode, 2);
    EXPECT_TRUE(next.main->MainHoldsEditors);
    EXPECT_EQ(next.editorsForm->parentWidget(), next.main->EditorsFormPanel);
    EXPECT_EQ(next.main->ToolBar->iconSize(), QSize(16, 16));
    EXPECT_FALSE(next.main->Item("BigSymbolsItem")->isChecked());
}

TEST_F(MainForm, TheToolBarsWidthIsMeasuredAsItsButtonsNeedIt)
{
    // Without settings the window takes the default width, at least what LargeToolBarWidth says; that
    // width shows every button, and a narrower window hides the last ones behind the overflow arrow.
    TShell shell;
    TMainForm& main = *shell.main;
    ASSERT_TRUE(main.BigSymbols);
    const int needed = main.LargeToolBarWidth();
    EXPECT_GE(main.width(), needed);
    // This is Qt's internal name for the overflow button of a tool bar, hence the check that it
    // was found.
    auto* more = main.ToolBar->findChild<QWidget*>("qt_toolbar_ext_button");
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The two resizes pin the measured width from both sides. Were it too small, the arrow would
    // show at exactly that width; were it 40 pixels or more too large, the arrow would stay hidden
    // at the narrower one.
    main.resize(needed, main.height());
    EXPECT_TRUE(WaitUntil([&] { return main.width() == needed && !more->isVisible(); }));
    main.resize(needed - 40, main.height());
    EXPECT_TRUE(WaitUntil([&] { return more->isVisible(); }));
}

TEST_F(MainForm, LanguagesRelabelMenusAndHints)
{
    // A second language: the english file with other texts for the File menu and the Save item.
    QFile english(QString::fromStdString((DataBase() / "lang" / "english.lang").string()));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = english.readAll().split('\n');
    // Indexes count from 0, so lines[8] is the ninth line. Index 0 is the name shown in the
    // language menu, 8 the File menu, 103 the Save item and 177 the replace-all button; 54 is
    // blanked to test an entry without text.
    lines[0] = "Testsprache";
    lines[8] = "&Datei";
    lines[103] = "&Sichern";
    lines[54] = "";
    lines[177] = "Alles &ersetzen";
    WriteAll(DataBase() / "lang" / "zz_test.lang", lines.join('\n').toStdString());

    TShell shell;
    TMainForm& main = *shell.main;
    QAction* english_item = nullptr;
    QAction* test_item = nullptr;
    // SetUp loaded English, so the checked entry is the English one. The new entry is found by the
    // name put into its first line.
    for (QAction* action : main.LanguageItem->actions()) {
        if (action->text() == "Testsprache")
            test_item = action;
        else if (action->isCheckable() && action->isChecked())
            english_item = action;
    }
    ASSERT_NE(test_item, nullptr);
    ASSERT_NE(english_item, nullptr);
    EXPECT_EQ(main.FileItem->title(), "&File");
    QAction* saveButton = main.findChild<QAction*>("SaveTB");
    EXPECT_EQ(saveButton->toolTip(), "Save");

    // The about box keeps its texts in every language.
    TAboutForm about(DataBase(), &main);
    // Taken while English is active. The same form is read again after the switch, so any
    // relabelling of it would be seen.
    QStringList aboutTexts;
    for (const QLabel* label : about.findChildren<QLabel*>())
        aboutTexts << label->text();

    int others = 0;
    main.OnLanguageChanged = [&] { ++others; };
    test_item->trigger();
    EXPECT_EQ(main.LanguageFileName, "zz_test.lang");
    EXPECT_TRUE(test_item->isChecked());
    EXPECT_EQ(others, 1);
    EXPECT_EQ(main.FileItem->title(), "&Datei");
    EXPECT_EQ(main.Item("SaveItem")->text(), "&Sichern");
    EXPECT_EQ(saveButton->toolTip(), "Sichern"); // the hint loses its "&"
    // A number without text: the item falls back to its name, the button shows no hint.
    EXPECT_EQ(main.Item("VertexShaderEditorItem")->text(), "VertexShaderEditorItem");
    EXPECT_TRUE(main.findChild<QAction*>("VertexShaderEditorTB")->toolTip().isEmpty());
    EXPECT_EQ(main.windowTitle(), "Shadeforge");
    EXPECT_EQ(main.ReplaceDialog->ReplaceAllBt->text(), "Alles &ersetzen");
    QStringList aboutTextsAfter;
    for (const QLabel* label : about.findChildren<QLabel*>())
        aboutTextsAfter << label->text();
    EXPECT_EQ(aboutTextsAfter, aboutTexts);

    english_item->trigger();
    EXPECT_EQ(main.FileItem->title(), "&File");
}

TEST_F(MainForm, CommandsActOnTheActiveEditor)
{
    TempDir dir;
    // The editors in windows of their own: none is active until one is shown.
    TSettings settings = DefaultSettings(1600, 1200);
    settings.EditorViewMode = 0;
    settings.MainHoldsEditors = false;
    // Has to precede the TShell, which takes its start mode from this file.
    WriteSettings(SettingsPath(), settings);
    TShell shell;
    TMainForm& main = *shell.main;
    EXPECT_EQ(main.ActiveEditor, nullptr);
    main.Item("SelectAllItem")->trigger(); // nothing happens without an active editor

    // The upper-case ".VERT" and "-O" show that extension and switch are matched without regard to
    // case. Each file holds a text the other lacks, so it is clear which editor loaded it.
    WriteAll(dir / "a.VERT", "void main() { gl_Position = vec4(0.0); }\n");
    WriteAll(dir / "b.frag", "void main() { gl_FragColor = vec4(1.0); }\n");
    main.ProcessCommandLine("/usr/bin/shadeforge -O \"" + QString::fromStdString((dir / "a.VERT").string()) +
                            "\"");
    EXPECT_TRUE(shell.vertex->SynEdit->toPlainText().contains("gl_Position"));
    EXPECT_EQ(main.ActiveEditor, shell.vertex.get());
    // A file on its own opens as after "-o".
    main.ProcessCommandLine("shadeforge " + QString::fromStdString((dir / "b.frag").string()));
    EXPECT_TRUE(shell.fragment->SynEdit->toPlainText().contains("vec4(1.0)"));
    EXPECT_EQ(main.ActiveEditor, shell.fragment.get());

    // Edit and file commands reach the active editor only.
    main.Item("SelectAllItem")->trigger();
    main.Item("CutItem")->trigger();
    EXPECT_TRUE(shell.fragment->SynEdit->toPlainText().isEmpty());
    EXPECT_FALSE(shell.vertex->SynEdit->toPlainText().isEmpty());
    main.Item("UndoItem")->trigger();
    EXPECT_TRUE(shell.fragment->SynEdit->toPlainText().contains("vec4(1.0)"));
    // The text ends in a line break, so "//x" becomes a new last line. That the saved file ends in
    // exactly these characters shows that saving adds no line break of its own.
    shell.fragment->SynEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(shell.fragment->SynEdit, "//x");
    main.Item("SaveItem")->trigger();
    QFile saved(QString::fromStdString((dir / "b.frag").string()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().endsWith("//x"));

    // The stage items make their editor the target in every view mode.
    for (int mode : {1, 2, 0}) {
        main.SetEditorViewMode(mode);
        // Each pass ends with the vertex editor active, so the geometry check of the next pass
        // cannot succeed on a leftover.
        main.Item("GeometryShaderEditorItem")->trigger();
        EXPECT_EQ(main.ActiveEditor, shell.geometry.get()) << mode;
        if (mode != 0) {
            EXPECT_EQ(shell.editorsForm->PageControl->currentIndex(), 2);
        }
        main.Item("VertexShaderEditorItem")->trigger();
        EXPECT_EQ(main.ActiveEditor, shell.vertex.get()) << mode;
    }
}

TEST_F(MainForm, AFileThatCannotBeOpenedSaysWhyAndOpensNothing)
{
    namespace fs = std::filesystem;
    TempDir dir;
    TShell shell;
    // The extension is one that is otherwise accepted, so the kind of file has to be the reason
    // for refusing it.
    ASSERT_EQ(::mkfifo((dir / "pipe.frag").c_str(), 0600), 0);
    fs::create_directory(dir / "x.frag");
    // The link's target is its own name in the same folder, so following it never reaches a file
    // and the system gives up with an error.
    fs::create_symlink("loop.vert", dir / "loop.vert");
    WriteAll(dir / "notes.txt", "not a shader\n");
    WriteAll(dir / "locked.vert", "void main() {}\n");
    fs::permissions(dir / "locked.vert", fs::perms::none);
    struct TCase {
        fs::path path;
        const char* reason;
    };
    // "/dev/null" has no shader extension either, yet the expected reason is its kind, so that
    // reason takes precedence over the extension.
    std::vector<TCase> cases = {
        {dir / "pipe.frag", "is not a regular file"}, // opening it would wait for a writer
        {"/dev/null", "is not a regular file"},
        {dir / "x.frag", "is a folder, not a file"},
        {dir / "missing.vert", "could not be found"},
        {dir / "loop.vert", "cannot be read: Too many levels of symbolic links"},
        {dir / "notes.txt", "is not a file Shadeforge opens"},
    };
    // Root reads a file whatever its permissions say.
    if (::geteuid() != 0)
        cases.push_back({dir / "locked.vert", "cannot be read: Permission denied"});
    for (const TCase& c : cases) {
        const QString path = QString::fromStdString(c.path.string());
        QString text;
        // Set up before the call, because the modal box holds ProcessCommandLine until it is
        // answered. If no box comes, text stays empty and both checks below fail.
        WhenModal<QMessageBox>([&text](QMessageBox* box) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        shell.main->ProcessCommandLine("shadeforge \"" + path + "\"");
        EXPECT_TRUE(text.startsWith(path + " ") || text.contains(" " + path + " ")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason)) << text.toStdString();
    }
    for (const auto* editor : {shell.vertex.get(), shell.fragment.get(), shell.geometry.get()})
        EXPECT_TRUE(editor->FileName.isEmpty()) << editor->FileName.toStdString();
}

TEST_F(MainForm, AFindThatWrapsAroundSaysSoInTheEditorsStatusBar)
{
    TShell shell;
    TMainForm& main = *shell.main;
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        main.SetEditorViewMode(mode);
        main.ShowStageEditor(ssFragment);
        TBasicEditorForm& editor = *shell.fragment;
        // The word stands at 0 and 9. With the cursor at the end, position 18, a forward search
        // finds nothing more and goes on from the top, so it has to select the one at 0.
        editor.SynEdit->setPlainText("float a;\nfloat b;\n");
        editor.SynEdit->moveCursor(QTextCursor::End);
        // In the second pass the message of the first could still stand, and the image would then
        // not differ from the later one.
        editor.StatusBar->clearMessage();
        const QImage before = editor.StatusBar->grab().toImage();

        main.Item("SearchItem")->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.SearchDialog));
        main.SearchDialog->FindTextEd->setText("float");
        QTest::keyClick(main.SearchDialog, Qt::Key_Return);
        EXPECT_EQ(editor.SynEdit->textCursor().selectionStart(), 0);
        EXPECT_EQ(
            editor.StatusBar->currentMessage(),
            NamedText("SEARCH_WRAPPED", "Search wrapped around: it went on from the other end of the text."));
        EXPECT_NE(editor.StatusBar->grab().toImage(), before); // drawn in the file name's place
        for (TBasicEditorForm* other : {shell.vertex.get(), shell.geometry.get()})
            EXPECT_TRUE(other->StatusBar->currentMessage().isEmpty());
        main.SearchDialog->hide();
    }
}

TEST_F(MainForm, ClosingAsksAboutModifiedEditors)
{
    TShell shell;
    TMainForm& main = *shell.main;
    // Shortcuts work in the active window, so Ctrl+Q needs main to be active.
    ASSERT_TRUE(ShowActive(main));
    shell.vertex->Modified = true;
    int closed = 0;
    main.OnClosed = [&] { ++closed; };

    QString question;
    WhenModal<QMessageBox>([&question](QMessageBox* box) {
        question = box->text();
        box->button(QMessageBox::Abort)->click();
    });
    QTest::keyClick(&main, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return !question.isEmpty(); }));
    EXPECT_EQ(question, StringText(117, "Save?"));
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(closed, 0);

    WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    main.Item("CloseItem")->trigger();
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(shell.vertex->Modified); // nothing was saved
    EXPECT_FALSE(shell.vertex->isVisible());
}

TEST_F(MainForm, AHandOverWaitsForTheOpenQuestion)
{
    TempDir dir;
    // The temporary stream is destroyed at the end of the statement, so the file is written out
    // before the queue can open it.
    std::ofstream(dir / "late.frag") << "void main() { gl_FragColor = vec4(0.5); }\n";
    TShell shell;
    int processed = 0;
    THandOverQueue queue(*shell.main, [&] { ++processed; });
    const QByteArray commandLine = "shadeforge -o " + QByteArray::fromStdString((dir / "late.frag").string());

    // While a question waits for its answer, the hand-over only brings that question forward.
    bool checkedWhileModal = false;
    QMessageBox question(QMessageBox::Question, "Shadeforge", "A question", QMessageBox::Ok,
                         shell.main.get());
    // Runs inside question.exec(), so the checks happen while the question is open. The 300 ms let
    // events run, which gives the queue the chance to process too early; the box is answered after
    // that.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        queue.Add(commandLine);
        QTest::qWait(300);
        // If the handler never ran, its checks would be skipped unnoticed; the ASSERT on this flag
        // turns that into a failure.
        checkedWhileModal = true;
        EXPECT_EQ(processed, 0);
        EXPECT_EQ(queue.PendingCount(), 1);
        EXPECT_FALSE(shell.fragment->SynEdit->toPlainText().contains("vec4(0.5)"));
        box->button(QMessageBox::Ok)->click();
    });
    question.exec();
    ASSERT_TRUE(checkedWhileModal);
    // Processing may come after exec() has returned, so it is waited for.
    ASSERT_TRUE(WaitUntil([&] { return processed == 1; }));
    EXPECT_TRUE(shell.fragment->SynEdit->toPlainText().contains("vec4(0.5)"));
    EXPECT_EQ(shell.main->ActiveEditor, shell.fragment.get());

    // Without a modal window it runs at once.
    queue.Add("shadeforge");
    // Checked without waiting: with no modal window open, Add has to finish the processing before
    // it returns. A line with the program name alone counts as well.
    EXPECT_EQ(processed, 2);
}
