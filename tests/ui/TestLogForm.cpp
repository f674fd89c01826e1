// The log window: reading compiler errors out of its lines, drawing, selection, saving, and the jump
// to the failing line with the marks it leaves in the editors.
#include "UiTest.h"
#include "ui/app/uLogEditorLink.h"

#include "core/uLogLine.h"
#include "support/TempDir.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGeometryShaderEditorForm.h"
#include "ui/editing/uSynEdit.h"
#include "ui/editing/uVertexShaderEditorForm.h"
#include "ui/log/uLogForm.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolTip>

#include <fstream>

namespace {

// Follows a compiler message from raw text to the editor it concerns: a log line is parsed into
// stage, line, column and message, the log window lists, colours and saves it, and a double-click
// puts the caret on the failing line of the right editor. The save tests queue their answers
// before the call that opens a dialog, because that call does not return until the dialog is
// closed. One fixture shows the log window alone; the other docks it in the editors' window and
// links it to three editors, where new entries leave marks and the start of a compile clears them.
QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// A file that cannot be opened gives a text of its own, so a failed comparison tells it from an
// empty file. It is read without text mode, which keeps "\r\n" as it is on disk for the tests that
// compare line ends.
QByteArray ReadAll(const std::filesystem::path& path)
{
    QFile file(Q(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Fills in the next save dialog with `name` and accepts it.
void AnswerSaveDialog(const QString& name)
{
    // The callback runs later, from inside the dialog's own event loop, so the name is captured by
    // value.
    WhenModal<QFileDialog>([name](QFileDialog* dialog) {
        // This object name belongs to Qt's own dialog widget. With a native dialog the search
        // gives null, and the assert then leaves the callback without accepting anything.
        auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameEdit, nullptr);
        nameEdit->setText(name);
        // Queued, so this callback has returned before the event loop runs accept, and whatever
        // follows the accepted dialog does not start inside the callback.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

// Answers the next message box with `button`, keeping its text; `next` runs right after the answer.
void Answer(QMessageBox::StandardButton button, QString* text, std::function<void()> next = {})
{
    // The text is passed as a pointer and written when the box opens, so the caller's string has
    // to live until then. The copy is taken before the click, as the box may be gone after it.
    WhenModal<QMessageBox>([button, text, next](QMessageBox* box) {
        *text = box->text();
        // Called before the click: the answers to the following dialogs have to be waiting by the
        // time the click closes this box and the code under test goes on.
        if (next)
            next();
        // The box must offer this button; QMessageBox::button gives null for one it does not have.
        box->button(button)->click();
    });
}

// Rejects any modal window that opens while it lives, and remembers that one did.
class TNoDialogGuard {
public:
    TNoDialogGuard()
    {
        // The timer also fires inside the event loop of a modal dialog. A dialog opened by mistake
        // is therefore closed and recorded instead of blocking the test forever. A test has to run
        // the event loop for longer than this interval before it reads the result.
        m_timer.setInterval(200);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                Opened = true;
                modal->close();
            }
        });
        m_timer.start();
    }
    // Stays true once set, even after the window has been closed.
    bool Opened = false;

private:
    QTimer m_timer;
};

} // namespace

// --- reading a log line ----------------------------------------------------------------------------

struct TParseCase {
    const char* line;
    // When false, the expected values below are not compared; the table fills them with ssNone,
    // zeros and an empty text.
    bool found;
    TShaderStage stage;
    int lineNumber;
    // 0 means that the message gave no column.
    int column;
    const char* message;
};

TEST(LogLine, ReadsTheThreeDriverFormsAndIgnoresTheRest)
{
    const TParseCase cases[] = {
        // "source:line" form; the source index is not a column.
        {"12:00:01: [frag] ERROR: 0:7: 'x' : undeclared identifier", true, ssFragment, 7, 0,
         "'x' : undeclared identifier"},
        {"12:00:01: [vert] error: 2:12: bad", true, ssVertex, 12, 0, "bad"},
        // Mesa, with the column, and its preprocessor's errors.
        {"12:00:01: [vert] 0:12(5): error: `x' undeclared", true, ssVertex, 12, 5, "`x' undeclared"},
        {"12:00:01: [geo] 0:2(1): preprocessor error: Invalid tokens", true, ssGeometry, 2, 1,
         "Invalid tokens"},
        // NVIDIA.
        {"12:00:01: [geo] 0(3) : error C0000: syntax error, unexpected '}'", true, ssGeometry, 3, 0,
         "C0000: syntax error, unexpected '}'"},
        {"[frag] 0(30): error: x", true, ssFragment, 30, 0, "x"},
        // The tag keeps its letter case; other tags and untagged lines are no editor's.
        {"12:00:01: [FRAG] ERROR: 0:7: 'x' : undeclared identifier", false, ssNone, 0, 0, ""},
        {"12:00:01: [shader] error: 0:3: linking failed", false, ssNone, 0, 0, ""},
        {"12:00:01:  ERROR: 0:3: no tag", false, ssNone, 0, 0, ""},
        {"12:00:01: [frag ERROR: 0:3: unclosed tag", false, ssNone, 0, 0, ""},
        // A time stamp or a number in the text is no line number.
        {"12:00:01: [frag] error: something failed", false, ssNone, 0, 0, ""},
        {"12:00:01: [frag] compile failed at 12:00:02", false, ssNone, 0, 0, ""},
        // Warnings, a line 0 and numbers too long for a line are not jumped to.
        {"12:00:01: [frag] 0:3(10): warning: unused variable", false, ssNone, 0, 0, ""},
        {"12:00:01: [frag] 0(3) : warning C7050: unused", false, ssNone, 0, 0, ""},
        {"12:00:01: [frag] ERROR: 0:0: whole shader", false, ssNone, 0, 0, ""},
        {"12:00:01: [frag] 0:99999999999(1): error: x", false, ssNone, 0, 0, ""},
        {"12:00:01: [frag] ERROR: 0:x: y", false, ssNone, 0, 0, ""},
        {"", false, ssNone, 0, 0, ""},
    };
    for (const TParseCase& c : cases) {
        const std::optional<TLogLineError> error = ParseLogLine(c.line);
        // A wrong verdict ends the test at once, since the fields of an empty optional cannot be
        // read; a wrong field lets the remaining rows run.
        ASSERT_EQ(error.has_value(), c.found) << c.line;
        if (!error)
            continue;
        EXPECT_EQ(error->Stage, c.stage) << c.line;
        EXPECT_EQ(error->Line, c.lineNumber) << c.line;
        EXPECT_EQ(error->Column, c.column) << c.line;
        EXPECT_EQ(error->Message, c.message) << c.line;
    }
}

// --- the list ----------------------------------------------------------------------------------------

class LogForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixed size leaves room for a few rows with empty space below them, which the click
        // below the last line relies on. The window has to be on screen before rows can be
        // measured, drawn and clicked.
        log.resize(500, 200);
        ASSERT_TRUE(ShowActive(log));
    }
    // The point is in viewport coordinates, so mouse events that use it go to the list's viewport
    // and not to the list.
    QPoint RowCenter(int row) const { return log.LogLB->visualItemRect(log.LogLB->item(row)).center(); }

    TLogForm log;
};

TEST_F(LogForm, EntriesCarryTheTimeOnceAndTheNewestIsSelected)
{
    // The clock is read before and after the entries are added. If the second changes in between,
    // the first entry may carry either stamp, and both are accepted.
    const QString before = TLogForm::TimeStamp(QTime::currentTime());
    log.AddLogEntry(QString("start compiling..."));
    // Blank texts add no line; a text with a time of its own keeps that one alone.
    log.AddLogEntry(QString());
    log.AddLogEntry(QString(" "));
    const QString stamped = TLogForm::TimeStamp(QTime(9, 5, 7)) + ": compiling finished";
    log.AddLogEntry(stamped);
    const QString after = TLogForm::TimeStamp(QTime::currentTime());
    ASSERT_EQ(log.Lines().size(), 2) << log.Lines().join('\n').toStdString();
    const QString first = log.Lines()[0];
    EXPECT_TRUE(first == before + ": start compiling..." || first == after + ": start compiling...")
        << first.toStdString();
    EXPECT_EQ(log.Lines()[1], stamped);
    // A time that is not at the start, or not a time, is text like any other.
    log.AddLogEntry("[frag] " + stamped);
    // 25 is no hour and 99 no minute, so this text gets a real stamp in front like any other.
    log.AddLogEntry(QString("25:99:00: no time"));
    EXPECT_TRUE(log.Lines()[2].endsWith(": [frag] " + stamped)) << log.Lines()[2].toStdString();
    EXPECT_TRUE(log.Lines()[3].endsWith(": 25:99:00: no time")) << log.Lines()[3].toStdString();
    // The dots in the pattern match any character, so the separator between hours, minutes and
    // seconds is left open.
    EXPECT_TRUE(before.contains(QRegularExpression("\\d+.\\d\\d.\\d\\d"))) << before.toStdString();
    EXPECT_EQ(log.SelectedLine(), 3);
    EXPECT_EQ(log.LogLB->visualItemRect(log.LogLB->item(0)).height(), TLogForm::LineHeight);
    EXPECT_EQ(log.windowTitle(), "Log");
    EXPECT_EQ(log.SaveEntryItem->text(), "Save &entry...");
    EXPECT_EQ(log.ClearLogItem->text(), "&Clear");
}

TEST_F(LogForm, LinesThatMentionAnErrorAreRed)
{
    // "ERROR" and "Errors" both count, with or without a stage tag, so neither the letter case nor
    // the tag decides the colour. A warning is drawn like an ordinary line.
    const struct {
        const char* text;
        bool red;
    } lines[] = {
        {"[frag] ERROR: 0:7: 'x' : undeclared identifier", true},
        {"Errors were found", true},
        {"[frag] 0:3(10): warning: unused variable", false},
        {"shader object created: #1", false},
    };
    for (const auto& line : lines)
        log.AddLogEntry(QString(line.text));
    // The last line stays selected: on the selection colour it is black as well.
    QImage image(log.LogLB->viewport()->size(), QImage::Format_RGB32);
    log.LogLB->viewport()->render(&image);
    for (int row = 0; row < 4; ++row) {
        const QRect rect = log.LogLB->visualItemRect(log.LogLB->item(row));
        int red = 0, dark = 0;
        // The bottom of a QRect is its last row, hence the inclusive loop. The columns stop at the
        // image's width because a list row can be wider than the viewport.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x < std::min(rect.right(), image.width()); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Pure red counts as red and black as dark, while a middle grey such as 128, 128,
                // 128 counts as neither. The blended edges of letters and the background can thus
                // fall outside both counts.
                if (pixel.red() > 180 && pixel.green() < 90 && pixel.blue() < 90)
                    ++red;
                else if (pixel.red() < 70 && pixel.green() < 70 && pixel.blue() < 70)
                    ++dark;
            }
        if (lines[row].red) {
            // The exact number of pixels depends on the font, so more than 20 is enough to prove
            // text in that colour. The zero for the other colour proves that no part of the line
            // is drawn in it.
            EXPECT_GT(red, 20) << lines[row].text;
            EXPECT_EQ(dark, 0) << lines[row].text;
        } else {
            EXPECT_EQ(red, 0) << lines[row].text;
            EXPECT_GT(dark, 20) << lines[row].text;
        }
    }
}

TEST_F(LogForm, AnyButtonSelectsTheLineUnderThePointerAndRightOpensTheMenu)
{
    for (const char* text : {"one", "two", "three"})
        log.AddLogEntry(QString(text));
    ASSERT_EQ(log.SelectedLine(), 2);
    QTest::mouseClick(log.LogLB->viewport(), Qt::MiddleButton, {}, RowCenter(1));
    EXPECT_EQ(log.SelectedLine(), 1);
    // Below the last line: nothing changes.
    QTest::mouseClick(log.LogLB->viewport(), Qt::LeftButton, {},
                      QPoint(20, log.LogLB->viewport()->height() - 5));
    EXPECT_EQ(log.SelectedLine(), 1);

    // The right button selects first, then the menu opens on that line.
    QTest::mousePress(log.LogLB->viewport(), Qt::RightButton, {}, RowCenter(0));
    // Checked before the button is released: the press alone has to select, or the menu would act
    // on the line selected earlier.
    EXPECT_EQ(log.SelectedLine(), 0);
    // The window system may already have asked for the menu on the press; otherwise ask as it does.
    if (!WaitUntil([&] { return QApplication::activePopupWidget() != nullptr; }, 300)) {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, RowCenter(0),
                                    log.LogLB->viewport()->mapToGlobal(RowCenter(0)));
        QApplication::sendEvent(log.LogLB->viewport(), &menuEvent);
    }
    // Compares with the log's own menu, so another popup that happens to be open does not satisfy
    // the wait.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activePopupWidget() == log.LogPopup; }));
    const QList<QAction*> items = log.LogPopup->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], log.SaveEntryItem);
    EXPECT_EQ(items[1], log.SaveAllItem);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3], log.ClearLogItem);
    log.LogPopup->close();
    // Completes the press from above once the menu is closed, as an open popup grabs the mouse.
    QTest::mouseRelease(log.LogLB->viewport(), Qt::RightButton, {}, RowCenter(0));
}

TEST_F(LogForm, ClearRemovesEveryLineAndTheSelection)
{
    log.AddLogEntry(QString("one"));
    log.ClearLogItem->trigger();
    EXPECT_TRUE(log.Lines().isEmpty());
    // -1 stands for no selection, which is the state the save calls below have to cope with.
    EXPECT_EQ(log.SelectedLine(), -1);
    // Nothing to save now: no dialog opens.
    TNoDialogGuard guard;
    log.SaveEntry();
    log.SaveAll();
    // Longer than the guard's 200 ms interval, so the guard looks at least once, even for a dialog
    // that opens without blocking.
    QTest::qWait(300);
    EXPECT_FALSE(guard.Opened);
}

TEST_F(LogForm, SavedFilesEndInTxtAndHoldTheEntryOrAllLines)
{
    TempDir folder;
    log.AddLogEntry(QString("first"));
    log.AddLogEntry(QString("[frag] ERROR: 0:7: x"));
    // Kept as the log shows them, time stamps included, because the files are compared with the
    // whole lines.
    const QStringList lines = log.Lines();
    // The ending is added unless the name already has it in any letter case. Another ending is
    // kept and extended: "log.log" becomes "log.log.txt".
    const struct {
        const char* typed;
        const char* written;
    } names[] = {{"log", "log.txt"}, {"log.TXT", "log.TXT"}, {"log.log", "log.log.txt"}};
    for (const auto& name : names) {
        AnswerSaveDialog(Q(folder / name.typed));
        log.SaveEntryItem->trigger();
        // The newest line is the selected one, so the second entry is saved, with no line end
        // after it.
        EXPECT_EQ(ReadAll(folder / name.written), lines[1].toUtf8()) << name.typed;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "log.log"));

    AnswerSaveDialog(Q(folder / "all"));
    log.SaveAllItem->trigger();
    // Saving all lines ends each of them with "\r\n", the last one too.
    EXPECT_EQ(ReadAll(folder / "all.txt"), (lines[0] + "\r\n" + lines[1] + "\r\n").toUtf8());
}

TEST_F(LogForm, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    TempDir folder;
    log.AddLogEntry(QString("entry"));
    const QByteArray entry = log.Lines()[0].toUtf8();
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // log looks at the file.
    std::ofstream(folder / "old.txt") << "keep";
    std::ofstream(folder / "other.txt") << "keep too";
    QString question;

    // Abort: nothing written.
    AnswerSaveDialog(Q(folder / "old"));
    Answer(QMessageBox::Abort, &question);
    log.SaveEntry();
    EXPECT_EQ(ReadAll(folder / "old.txt"), "keep");
    // The name typed was "old", but the question names "old.txt": the ending is added before the
    // check for an existing file, otherwise the real target would be replaced unasked.
    EXPECT_EQ(question, "The file " + Q(folder / "old.txt") + " already exists. Do you want to replace it?");

    // No: another name is asked for, and that one is checked as well.
    AnswerSaveDialog(Q(folder / "old"));
    QString second;
    // The answers are nested so that each one is set up only when its turn comes: "old" is
    // refused, "other" is typed and refused, then "new" is typed. No file has that last name, so
    // it is written without a question. Capturing by reference works because the whole chain runs
    // inside the SaveEntry call below.
    Answer(QMessageBox::No, &question, [&] {
        AnswerSaveDialog(Q(folder / "other"));
        Answer(QMessageBox::No, &second, [&] { AnswerSaveDialog(Q(folder / "new")); });
    });
    log.SaveEntry();
    EXPECT_EQ(ReadAll(folder / "old.txt"), "keep");
    EXPECT_EQ(ReadAll(folder / "other.txt"), "keep too");
    EXPECT_TRUE(second.contains(Q(folder / "other.txt")));
    EXPECT_EQ(ReadAll(folder / "new.txt"), entry);

    // Yes: replaced.
    AnswerSaveDialog(Q(folder / "old.txt"));
    Answer(QMessageBox::Yes, &question);
    log.SaveEntry();
    EXPECT_EQ(ReadAll(folder / "old.txt"), entry);
}

TEST_F(LogForm, AFileThatCannotBeWrittenIsReportedAndTheLogStays)
{
    TempDir folder;
    log.AddLogEntry(QString("entry"));
    // The folder "missing" does not exist, so the file cannot be created there.
    AnswerSaveDialog(Q(folder / "missing" / "log"));
    QString error;
    Answer(QMessageBox::Ok, &error);
    log.SaveEntry();
    EXPECT_TRUE(error.contains(Q(folder / "missing" / "log.txt"))) << error.toStdString();
    // The failed save has not created the folder and file on its own either.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing" / "log.txt"));
    EXPECT_EQ(log.Lines().size(), 1);
}

// --- jump and marks ------------------------------------------------------------------------------------

class LogJump : public ::testing::Test {
protected:
    void SetUp() override
    {
        log.Dock(editors.LogFormPanel);
        // Called with the stage when a jump needs its editor in front. Stage values double as
        // indexes here, both into the forms and into the tabs, so the forms have to stand in the
        // order vertex, fragment, geometry.
        LinkLogToEditors(log, {forms[0], forms[1], forms[2]}, [this](TShaderStage stage) {
            shown.push_back(stage);
            editors.PageControl->setCurrentIndex(stage);
        });
        for (TBasicEditorForm* form : forms)
            form->SynEdit->setPlainText("line 1\n  line 2 is longer  \nline 3\nline 4\n");
        ASSERT_TRUE(ShowActive(editors));
    }
    void DoubleClickLast() { DoubleClick(log.LogLB->count() - 1); }
    // As the window system delivers it: a click, then the double-click event.
    void DoubleClick(int row)
    {
        // Row rectangles are relative to the visible part of the list. The row is scrolled into
        // view before its centre is taken, or the click could land outside the viewport.
        log.LogLB->scrollToItem(log.LogLB->item(row));
        const QPoint center = log.LogLB->visualItemRect(log.LogLB->item(row)).center();
        QTest::mouseClick(log.LogLB->viewport(), Qt::LeftButton, {}, center);
        QTest::mouseDClick(log.LogLB->viewport(), Qt::LeftButton, {}, center);
    }
    static bool UnderlinesLine(const TSynEdit* edit, const QString& text)
    {
        // The list also holds selections that are not error marks, so the property is checked
        // first. The selected text has to match exactly; an underline that included the
        // indentation would not count.
        for (const QTextEdit::ExtraSelection& selection : edit->extraSelections())
            if (selection.format.hasProperty(TSynEdit::ErrorMarkProperty) &&
                selection.format.underlineStyle() == QTextCharFormat::WaveUnderline &&
                selection.cursor.selectedText() == text)
                return true;
        return false;
    }

    // Declared first and so destroyed last. The forms are members with this window as their Qt
    // parent; they have to leave it before it goes, because a parent deletes the children it still
    // has.
    TEditorsForm editors;
    TVertexShaderEditorForm vertex{&editors};
    TFragmentShaderEditorForm fragment{&editors};
    TGeometryShaderEditorForm geometry{&editors};
    TBasicEditorForm* forms[3] = {&vertex, &fragment, &geometry};
    TLogForm log;
    std::vector<TShaderStage> shown;
};

TEST_F(LogJump, EachDriverFormJumpsToItsEditorAndMarksTheLine)
{
    const struct {
        const char* message;
        TShaderStage stage;
        int line, column;
        const char* underlined;
        const char* tip;
    } cases[] = {
        {"[frag] ERROR: 0:2: 'x' : undeclared identifier", ssFragment, 2, 1, "line 2 is longer",
         "'x' : undeclared identifier"},
        {"[vert] 0:3(4): error: `y' undeclared", ssVertex, 3, 4, "line 3", "`y' undeclared"},
        // Beyond the text: the last line.
        {"[geo] 0(99) : error C0000: syntax error", ssGeometry, 5, 1, "", "C0000: syntax error"},
    };
    log.BeginCompile();
    for (const auto& c : cases) {
        log.AddLogEntry(QString(c.message));
        // Emptied for each case, so the comparison below proves exactly one request to show an
        // editor.
        shown.clear();
        // Puts the caret away from the expected line, so that the jump itself has to move it.
        forms[c.stage]->SynEdit->SetCaret(1, 1);
        DoubleClickLast();
        TSynEdit* edit = forms[c.stage]->SynEdit;
        EXPECT_EQ(shown, std::vector<TShaderStage>{c.stage}) << c.message;
        EXPECT_EQ(editors.PageControl->currentIndex(), c.stage);
        EXPECT_TRUE(WaitUntil([&] { return edit->hasFocus(); })) << c.message;
        EXPECT_EQ(edit->CaretLine(), c.line) << c.message;
        EXPECT_EQ(edit->CaretColumn(), c.column) << c.message;

        ASSERT_EQ(edit->ErrorMarks().size(), 1u) << c.message;
        EXPECT_EQ(edit->ErrorMarks()[0].Line, c.line);
        EXPECT_EQ(edit->ErrorMarkText(c.line), c.tip);
        if (*c.underlined) {
            EXPECT_TRUE(UnderlinesLine(edit, c.underlined)) << c.message;
        }
    }

    // The gutter shows the marked line's number on red, the others as before.
    TSynEdit* edit = fragment.SynEdit;
    // The last case left the geometry editor in front; the fragment editor has to be visible again
    // before it is drawn and measured.
    editors.PageControl->setCurrentIndex(ssFragment);
    ASSERT_TRUE(WaitUntil([&] { return edit->isVisible(); }));
    QImage image(edit->size(), QImage::Format_RGB32);
    edit->render(&image);
    auto gutterIsRed = [&](int line) {
        QTextCursor cursor(edit->document()->findBlockByNumber(line - 1));
        const int y = edit->viewport()->mapTo(edit, edit->cursorRect(cursor).center()).y();
        const QColor pixel = image.pixelColor(edit->contentsRect().left() + 1, y);
        return pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
    };
    EXPECT_TRUE(gutterIsRed(2));
    EXPECT_FALSE(gutterIsRed(1));
    EXPECT_FALSE(gutterIsRed(3));

    // Hovering the line shows the message.
    QTextCursor cursor(edit->document()->findBlockByNumber(1));
    // The cursor rectangle sits at the start of the line; 30 pixels to the right is over its text.
    const QPoint at = edit->cursorRect(cursor).center() + QPoint(30, 0);
    QHelpEvent help(QEvent::ToolTip, at, edit->viewport()->mapToGlobal(at));
    QApplication::sendEvent(edit->viewport(), &help);
    EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "'x' : undeclared identifier");
    QToolTip::hideText();
    // A tip may take a moment to disappear. Without this wait the gutter check below could pass on
    // the tip left over from the text.
    ASSERT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }));
    // So does the gutter beside it.
    const QPoint inGutter(edit->contentsRect().left() + 2, edit->viewport()->mapTo(edit, at).y());
    QWidget* gutter = edit->childAt(inGutter);
    ASSERT_NE(gutter, nullptr);
    // Makes sure that the point has hit a widget other than the text area; otherwise this would
    // test the same hover twice.
    ASSERT_NE(gutter, edit->viewport());
    const QPoint gutterAt = gutter->mapFrom(edit, inGutter);
    QHelpEvent gutterHelp(QEvent::ToolTip, gutterAt, gutter->mapToGlobal(gutterAt));
    QApplication::sendEvent(gutter, &gutterHelp);
    EXPECT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "'x' : undeclared identifier");
    QToolTip::hideText();

    // Marks move with the text.
    edit->SetCaret(1, 1);
    edit->textCursor().insertText("new first line\n");
    ASSERT_EQ(edit->ErrorMarks().size(), 1u);
    EXPECT_EQ(edit->ErrorMarks()[0].Line, 3);

    // The next compile clears every mark.
    log.BeginCompile();
    for (TBasicEditorForm* form : forms) {
        EXPECT_TRUE(form->SynEdit->ErrorMarks().empty());
        for (const QTextEdit::ExtraSelection& selection : form->SynEdit->extraSelections())
            EXPECT_FALSE(selection.format.hasProperty(TSynEdit::ErrorMarkProperty));
    }
}

TEST_F(LogJump, LinesWithoutAnErrorOfAStageMoveNothing)
{
    fragment.SynEdit->SetCaret(3, 2);
    // Three reasons for not jumping: a tag in the wrong letter case, a tag that belongs to no
    // editor, and a proper tag without an error.
    for (const char* text : {"[FRAG] ERROR: 0:2: x", "[shader] error: 0:2: link", "12:00:02 [frag] done"}) {
        log.AddLogEntry(QString(text));
        DoubleClickLast();
        EXPECT_TRUE(shown.empty()) << text;
        EXPECT_EQ(fragment.SynEdit->CaretLine(), 3) << text;
        EXPECT_EQ(fragment.SynEdit->CaretColumn(), 2) << text;
        EXPECT_TRUE(fragment.SynEdit->ErrorMarks().empty()) << text;
    }
}

TEST_F(LogJump, MarksKeepOtherExtraSelectionsAndGoWithANewText)
{
    TSynEdit* edit = vertex.SynEdit;
    QTextEdit::ExtraSelection other;
    other.cursor = QTextCursor(edit->document()->findBlockByNumber(0));
    other.cursor.select(QTextCursor::LineUnderCursor);
    other.format.setBackground(Qt::yellow);
    edit->setExtraSelections({other});

    log.BeginCompile();
    log.AddLogEntry(QString("[vert] ERROR: 0:1: first"));
    log.AddLogEntry(QString("[vert] ERROR: 0:3: second"));
    log.AddLogEntry(QString("[vert] 0:3(2): error: third"));
    EXPECT_EQ(edit->extraSelections().size(), 4);
    EXPECT_EQ(edit->ErrorMarkText(3), "second\nthird");
    log.BeginCompile();
    ASSERT_EQ(edit->extraSelections().size(), 1);
    EXPECT_EQ(edit->extraSelections()[0].format.background().color(), QColor(Qt::yellow));

    log.AddLogEntry(QString("[vert] ERROR: 0:2: x"));
    ASSERT_EQ(edit->ErrorMarks().size(), 1u);
    // Replacing the whole text drops the marks, since they refer to lines of the text that was
    // there before.
    vertex.SetText("void main()\r\n{\r\n}\r\n");
    EXPECT_TRUE(edit->ErrorMarks().empty());
}

TEST_F(LogJump, TheLogMovesBetweenThePanelAndItsOwnWindowWithItsLines)
{
    log.AddLogEntry(QString("kept"));
    EXPECT_EQ(log.parentWidget(), editors.LogFormPanel);
    EXPECT_TRUE(log.isVisible());
    EXPECT_EQ(log.geometry().height(), editors.LogFormPanel->contentsRect().height() - 5);

    log.Undock(MakeFormPlacement(100, 120, 500, 320, 0, true));
    EXPECT_TRUE(log.isWindow());
    // The placement takes edges, not a size: 500 - 100 gives the width 400 and 320 - 120 the
    // height 200.
    EXPECT_EQ(log.size(), QSize(400, 200));
    EXPECT_TRUE(log.isVisible()); // the visibility only when asked for
    EXPECT_EQ(log.Lines().size(), 1);

    log.Dock(editors.LogFormPanel);
    EXPECT_FALSE(log.isWindow());
    EXPECT_EQ(log.parentWidget(), editors.LogFormPanel);
    EXPECT_EQ(log.Lines().size(), 1);
    EXPECT_EQ(log.SelectedLine(), 0);
}

// The real Mesa compiler reports through the log's handler; its error lines jump and mark.
TEST_F(LogJump, MesaErrorsOfARealCompileJumpToTheirLine)
{
    QOffscreenSurface surface;
    // The surface has to exist before the context can be made current on it, and the compile below
    // needs a current context.
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));
    const std::string source = "void main()\n{\n    gl_FragColor = vec4(1.0);\n    undefinedA = 1.0;\n}\n";
    fragment.SynEdit->setPlainText(QString::fromStdString(source));
    log.BeginCompile();
    {
        // The inner block destroys the program and its shader object while the context is still
        // current, as deleting OpenGL objects needs one.
        TglShaderProgram program(log.LogHandler());
        auto object = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER, log.LogHandler());
        object->Source = source;
        program.Add(std::move(object));
        program.Link();
        EXPECT_FALSE(program.AllCompiled());
    }
    context.doneCurrent();

    int errorRow = -1;
    // Keeps the first row that parses as an error. The last row will not do here, because a real
    // compile may log further lines after it.
    for (int row = 0; row < log.LogLB->count(); ++row)
        if (ParseLogLine(log.LogLB->item(row)->text().toStdString()))
            errorRow = errorRow < 0 ? row : errorRow;
    ASSERT_GE(errorRow, 0) << log.Lines().join("\n").toStdString();
    EXPECT_TRUE(log.LogLB->item(errorRow)->text().contains("[frag] "));
    // The mark is there before any double-click: it was set when the compiler's message reached
    // the log.
    ASSERT_FALSE(fragment.SynEdit->ErrorMarks().empty());
    EXPECT_EQ(fragment.SynEdit->ErrorMarks()[0].Line, 4);

    DoubleClick(errorRow);
    EXPECT_EQ(shown, std::vector<TShaderStage>{ssFragment});
    EXPECT_EQ(fragment.SynEdit->CaretLine(), 4);
    // Mesa's column, as it reported it.
    EXPECT_EQ(fragment.SynEdit->CaretColumn(),
              ParseLogLine(log.LogLB->item(errorRow)->text().toStdString())->Column);
}
