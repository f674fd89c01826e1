// The find and replace dialog driven with real keys and clicks on a real editor; the about box and the
// splash window.
#include "UiTest.h"

#include "support/TempDir.h"
#include "ui/app/uAboutForm.h"
#include "ui/app/uFlashForm.h"
#include "ui/app/uSearchDialogs.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uSynEdit.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextCursor>

#include <fstream>

namespace {

// A dialog on an editor holding `text` with the caret at `caret`, in a window with a status bar.
struct SearchFixture {
    SearchFixture(TSearchDialogMode mode, const QString& text, int caret) : dialog(mode)
    {
        window.setCentralWidget(&editor);
        window.statusBar();
        editor.setPlainText(text);
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(caret);
        editor.setTextCursor(cursor);
        dialog.Target = [this] { return &editor; };
    }

    // Opens the dialog the way the menu does and types the search text.
    void Open(const QString& search)
    {
        window.show();
        dialog.Execute();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClicks(dialog.FindTextEd, search);
    }

    // Presses Alt+`key` on the dialog and waits for `button` to take the check.
    void AltKey(Qt::Key key, QAbstractButton* button)
    {
        QTest::keyClick(&dialog, key, Qt::AltModifier);
        EXPECT_TRUE(WaitUntil([button] { return button->isChecked(); }));
    }

    int SelectionStart() const { return editor.textCursor().selectionStart(); }
    QString Selected() const { return editor.textCursor().selectedText(); }
    QString Status() { return window.statusBar()->currentMessage(); }

    QMainWindow window;
    TSynEdit& editor = *new TSynEdit(&window);
    TSearchDialog dialog;
};

// Arms an answer for the next message box: OK, keeping its text.
void ExpectMessage(QString* text)
{
    WhenModal<QMessageBox>([text](QMessageBox* box) {
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

TEST(SearchDialog, EnterFindsNextWithTheOptionsChosenByKeys)
{
    //                     0   4   8      15 17
    const QString text = "foo Foo foobar x foo";
    struct Case {
        const char* name;
        bool up, matchCase, wholeWord;
        int caret;
        std::vector<int> matches;
    };
    const Case cases[] = {
        {"down", false, false, false, 0, {0, 4, 8, 17}},
        {"match case", false, true, false, 0, {0, 8, 17}},
        {"whole word", false, false, true, 0, {0, 4, 17}},
        {"case and word", false, true, true, 2, {17}},
        {"up", true, false, false, 20, {17, 8, 4, 0}},
        {"up, case and word", true, true, true, 20, {17, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchFixture f(TSearchDialogMode::Find, text, c.caret);
        f.Open("foo");
        if (c.up)
            f.AltKey(Qt::Key_U, f.dialog.UpRB);
        if (c.matchCase)
            f.AltKey(Qt::Key_M, f.dialog.MatchCaseCB);
        if (c.wholeWord)
            f.AltKey(Qt::Key_W, f.dialog.WholeWordCB);
        for (int match : c.matches) {
            QTest::keyClick(&f.dialog, Qt::Key_Return);
            EXPECT_EQ(f.SelectionStart(), match);
            EXPECT_EQ(f.Selected().toLower().toStdString(), "foo");
            EXPECT_TRUE(f.Status().isEmpty());
        }
        // Past the last match the search wraps around to the first one from the other end of the text,
        // and the status bar says so.
        QTest::keyClick(&f.dialog, Qt::Key_Return);
        EXPECT_EQ(f.SelectionStart(), c.up ? 17 : 0);
        EXPECT_EQ(f.Status(), NamedText("SEARCH_WRAPPED",
                                        "Search wrapped around: it went on from the other end of the text."));
        EXPECT_TRUE(f.dialog.isVisible());
    }
}

TEST(SearchDialog, ATextWithoutMatchesLeavesCaretAndViewAlone)
{
    QString text;
    for (int line = 0; line < 300; ++line)
        text += QString("line %1 of the text\n").arg(line);
    SearchFixture f(TSearchDialogMode::Find, text, static_cast<int>(text.indexOf("line 150")));
    f.Open("missing");
    f.editor.centerCursor();
    const int scroll = f.editor.verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    QString message;
    ExpectMessage(&message);
    QTest::keyClick(&f.dialog, Qt::Key_Return);
    EXPECT_EQ(message.toStdString(), "Search text 'missing' not found.");
    EXPECT_EQ(f.editor.textCursor().position(), text.indexOf("line 150"));
    EXPECT_EQ(f.editor.verticalScrollBar()->value(), scroll);
    EXPECT_TRUE(f.Status().isEmpty());
}

TEST(SearchDialog, ReplaceTakesTheSelectedMatchFirst)
{
    // Find next selects a match; Replace must replace that one, not the one after it.
    struct Case {
        const char* name;
        bool up;
        int caret;
        const char* afterFirst;
    };
    const Case cases[] = {
        {"down", false, 0, "baz bar foo"},
        {"up", true, 11, "foo bar baz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchFixture f(TSearchDialogMode::Replace, "foo bar foo", c.caret);
        f.Open("foo");
        QTest::keyClicks(f.dialog.ReplaceTextEd, "baz");
        if (c.up)
            f.AltKey(Qt::Key_U, f.dialog.UpRB);
        QTest::keyClick(f.dialog.ReplaceTextEd, Qt::Key_Return); // find next from either field
        ASSERT_EQ(f.Selected().toStdString(), "foo");
        QTest::mouseClick(f.dialog.ReplaceBt, Qt::LeftButton);
        EXPECT_EQ(f.editor.toPlainText().toStdString(), c.afterFirst);
        QTest::mouseClick(f.dialog.ReplaceBt, Qt::LeftButton);
        EXPECT_EQ(f.editor.toPlainText().toStdString(), "baz bar baz");
        QString message;
        ExpectMessage(&message);
        QTest::mouseClick(f.dialog.ReplaceBt, Qt::LeftButton);
        EXPECT_EQ(message.toStdString(), "Search text 'foo' not found.");
        EXPECT_EQ(f.editor.toPlainText().toStdString(), "baz bar baz");
    }
}

TEST(SearchDialog, ReplaceDoesNotTakeASelectionThatIsNoMatch)
{
    // With match case on, a selected "Foo" is not the text searched for: the next "foo" is replaced.
    SearchFixture f(TSearchDialogMode::Replace, "Foo foo", 0);
    QTextCursor cursor = f.editor.textCursor();
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    f.editor.setTextCursor(cursor);
    f.Open("foo");
    QTest::keyClicks(f.dialog.ReplaceTextEd, "x");
    f.AltKey(Qt::Key_M, f.dialog.MatchCaseCB);
    QTest::mouseClick(f.dialog.ReplaceBt, Qt::LeftButton);
    EXPECT_EQ(f.editor.toPlainText().toStdString(), "Foo x");
}

TEST(SearchDialog, ReplaceAllReplacesTheWholeTextAsOneStep)
{
    SearchFixture f(TSearchDialogMode::Replace, "foo x foo Foo foobar foo", 2);
    f.Open("foo");
    QTest::keyClicks(f.dialog.ReplaceTextEd, "y");
    f.AltKey(Qt::Key_W, f.dialog.WholeWordCB);
    EXPECT_EQ(f.dialog.ReplaceAll(), 4);
    EXPECT_EQ(f.editor.toPlainText().toStdString(), "y x y y foobar y");
    // One undo step takes all of them back.
    f.editor.undo();
    EXPECT_EQ(f.editor.toPlainText().toStdString(), "foo x foo Foo foobar foo");

    // A replacement that holds the search text is not replaced again.
    f.dialog.ReplaceTextEd->setText("foo foo");
    EXPECT_EQ(f.dialog.ReplaceAll(), 4);
    EXPECT_EQ(f.editor.toPlainText().toStdString(), "foo foo x foo foo foo foo foobar foo foo");
    f.editor.undo();

    QString message;
    ExpectMessage(&message);
    f.dialog.FindTextEd->setText("nothing");
    QTest::mouseClick(f.dialog.ReplaceAllBt, Qt::LeftButton);
    EXPECT_EQ(message.toStdString(), "Search text 'nothing' not found.");
}

TEST(SearchDialog, ReplaceAllAndItsUndoKeepTheView)
{
    // Matches far above and far below the part of the text on the screen.
    QString text;
    for (int line = 0; line < 400; ++line)
        text += QString(line == 5 || line == 390 ? "float old = %1;\n" : "int line%1;\n").arg(line);
    const int caret = static_cast<int>(text.indexOf("int line200;"));
    for (const bool up : {false, true}) {
        SCOPED_TRACE(up ? "up" : "down");
        SearchFixture f(TSearchDialogMode::Replace, text, caret);
        f.Open("old");
        QTest::keyClicks(f.dialog.ReplaceTextEd, "young");
        if (up)
            f.AltKey(Qt::Key_U, f.dialog.UpRB);
        f.editor.centerCursor();
        const int scroll = f.editor.verticalScrollBar()->value();
        ASSERT_GT(scroll, 0);

        QTest::mouseClick(f.dialog.ReplaceAllBt, Qt::LeftButton);
        EXPECT_EQ(f.editor.toPlainText().count("float young"), 2);
        EXPECT_EQ(f.editor.verticalScrollBar()->value(), scroll);
        EXPECT_EQ(f.editor.textCursor().position(), caret + 2);

        // Undone by the key, in the editor, as a user does.
        f.window.activateWindow();
        f.editor.setFocus();
        QTest::keyClick(&f.editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(f.editor.toPlainText(), text);
        EXPECT_EQ(f.editor.verticalScrollBar()->value(), scroll);
        EXPECT_EQ(f.editor.textCursor().position(), caret);
    }
}

TEST(SearchDialog, ModesTextsAndMissingTarget)
{
    TSearchDialog dialog(TSearchDialogMode::Find);
    ASSERT_TRUE(ShowActive(dialog));
    EXPECT_EQ(dialog.windowTitle(), "Find");
    EXPECT_EQ(dialog.FindWhatLab->text(), "&Find what:");
    EXPECT_EQ(dialog.FindNextBt->text(), "Find &next");
    EXPECT_FALSE(dialog.ReplaceTextEd->isVisible());
    EXPECT_FALSE(dialog.ReplaceAllBt->isVisible());
    // Nothing to search for yet.
    EXPECT_FALSE(dialog.FindNextBt->isEnabled());

    dialog.SetMode(TSearchDialogMode::Replace);
    EXPECT_EQ(dialog.windowTitle(), "Replace");
    EXPECT_TRUE(dialog.ReplaceTextEd->isVisible());
    EXPECT_EQ(dialog.ReplaceAllBt->text(), "Replace &all");

    // No editor to act on: nothing happens and no message appears.
    QTest::keyClicks(dialog.FindTextEd, "foo");
    EXPECT_TRUE(dialog.FindNextBt->isEnabled());
    EXPECT_FALSE(dialog.FindNext());
    EXPECT_EQ(dialog.ReplaceAll(), 0);

    // Cancel hides the dialog; it opens again with the last text and options.
    QTest::keyClick(dialog.MatchCaseCB, Qt::Key_Space);
    QTest::mouseClick(dialog.CancelBt, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    dialog.Execute();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(dialog.FindTextEd->text(), "foo");
    EXPECT_EQ(dialog.FindTextEd->selectedText(), "foo");
    EXPECT_EQ(dialog.SearchOptions(), TSynSearchOptions(ssoMatchCase));
    dialog.hide();
}

// --- about box --------------------------------------------------------------------------------------

namespace {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList urls;
public slots:
    void Open(const QUrl& url) { urls << url.toString(); }
};

void WritePicture(const std::filesystem::path& base)
{
    std::filesystem::create_directories(ApplicationIconFile(base).parent_path());
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(ApplicationIconFile(base).string())));
}

} // namespace

TEST(AboutForm, ShowsNameVersionAndLinksThatOpenWithoutClosing)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "Open");
    TempDir base;
    TAboutForm about(base.Path());

    // "v" and the build's project version with all four parts.
    const QString version = about.VersionLab->text();
    EXPECT_TRUE(version.startsWith("v" SHADEFORGE_PROJECT_VERSION)) << version.toStdString();
    EXPECT_EQ(version.count('.'), 3) << version.toStdString();
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.Label1->text(), "Shadeforge");
    EXPECT_TRUE(about.Label1->font().bold());
    EXPECT_EQ(about.Label3->text(), "Shadeforge Projectpage");
    for (QLabel* link : {about.Label3, about.Label4}) {
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }

    // Modal from the menu: the links open their pages and the box stays until OK.
    bool stillOpen = false;
    WhenModal<TAboutForm>([&](TAboutForm* box) {
        QTest::mouseClick(box->Label3, Qt::LeftButton);
        QTest::mouseClick(box->Label4, Qt::LeftButton);
        stillOpen = box->isVisible();
        QTest::mouseClick(box->OKBt, Qt::LeftButton);
    });
    EXPECT_EQ(about.exec(), QDialog::Accepted);
    QDesktopServices::unsetUrlHandler("https");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(recorder.urls, QStringList({TAboutForm::ProjectPageUrl, TAboutForm::HomePageUrl}));
}

TEST(AboutForm, PictureOnlyWhenTheIconFileIsAnImage)
{
    TempDir base;
    {
        TAboutForm about(base.Path());
        about.show();
        EXPECT_FALSE(about.IconImg->isVisible());
    }
    std::filesystem::create_directories(ApplicationIconFile(base.Path()).parent_path());
    std::ofstream(ApplicationIconFile(base.Path()), std::ios::binary) << "\x89PNG\r\n\x1a\n broken";
    {
        TAboutForm about(base.Path());
        about.show();
        EXPECT_FALSE(about.IconImg->isVisible());
    }
    WritePicture(base.Path());
    {
        TAboutForm about(base.Path());
        about.show();
        EXPECT_TRUE(about.IconImg->isVisible());
        EXPECT_FALSE(about.IconImg->pixmap().isNull());
    }
}

// --- splash window ---------------------------------------------------------------------------------

namespace {

struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

TEST(FlashForm, ShowsProgressOnTopInTheScreenCentre)
{
    TempDir base;
    WritePicture(base.Path());
    TFlashForm flash(base.Path());
    flash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flash));
    EXPECT_TRUE(flash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(flash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(flash.VersionLab->text(), VersionText());
    EXPECT_TRUE(flash.Image->isVisible());
    const QPoint offset = flash.frameGeometry().center() - flash.screen()->geometry().center();
    EXPECT_LE(offset.manhattanLength(), 2);

    // Start-up runs its long steps without an event loop: each text must be painted by Progress itself.
    PaintCounter paints;
    flash.LogLab->installEventFilter(&paints);
    const QSize size = flash.size();
    for (const char* step : {FlashLoadingData, FlashInitEditor, FlashInitRenderContext}) {
        paints.count = 0;
        flash.Progress(step);
        EXPECT_EQ(flash.LogLab->text(), step);
        EXPECT_GE(paints.count, 1) << step;
        // The window keeps its size and place while the texts change.
        EXPECT_EQ(flash.size(), size);
    }
    flash.hide();
    EXPECT_FALSE(flash.isVisible());
}

TEST(FlashForm, StepsAsideBeforeAStartUpMessageShows)
{
    TempDir base;
    TFlashForm flash(base.Path());
    flash.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&flash));
    // A window that is no question leaves the splash in place.
    QWidget editor;
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_TRUE(flash.isVisible());

    // The missing file of the command line, say: the splash is gone before the box is on the screen.
    bool splashShownWithTheBox = true;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        splashShownWithTheBox = flash.isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    QMessageBox::warning(nullptr, "Shadeforge", "File not found.");
    EXPECT_FALSE(splashShownWithTheBox);
    EXPECT_FALSE(flash.isVisible());
}

#include "TestAppDialogs.moc"
