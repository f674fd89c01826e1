// The stage editor windows driven with real keys: completion, the overload overview, files.
#include "UiTest.h"

#include "core/language/uStream.h"
#include "core/language/uglslData.h"
#include "support/TempDir.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uOverloadOverview.h"
#include "ui/editing/uSynCompletion.h"
#include "ui/editing/uSynEdit.h"
#include "ui/editing/uVertexShaderEditorForm.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QTabWidget>
#include <QTextBlock>

#include <fstream>
#include <sys/stat.h>

namespace {

// Gives the raw bytes, with no conversion of line breaks. A file that cannot be opened gives the
// same empty result as an empty file.
QByteArray ReadAll(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Binary mode keeps CR and LF as given. An existing file is emptied and written in place, so it
// stays the same file on disk, unlike the replacement by rename in the watching test.
void WriteAll(const std::filesystem::path& path, const QByteArray& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), bytes.size());
}

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Answers the next message box with `button` and keeps its text.
void Answer(QMessageBox::StandardButton button, QString* text = nullptr)
{
    // Only prepares the answer and returns, so it has to be called before the action that opens
    // the box: the box blocks that action until it is answered. The string behind `text` must live
    // until then.
    WhenModal<QMessageBox>([button, text](QMessageBox* box) {
        if (text)
            *text = box->text();
        // The box must really offer this button, because button() returns null for one it does not
        // have.
        box->button(button)->click();
    });
}

// Fills in the next save dialog: name and filter entry (0 or 1); an empty name cancels it.
void AnswerSaveDialog(const QString& name, int filterEntry)
{
    WhenModal<QFileDialog>([name, filterEntry](QFileDialog* dialog) {
        if (name.isEmpty()) {
            dialog->reject();
            return;
        }
        // As a user does it: the filter first, then the name typed into the name field (choosing a
        // filter may rewrite what the field holds).
        dialog->selectNameFilter(dialog->nameFilters().at(filterEntry));
        // This is the object name inside Qt's own file dialog; a native system dialog has no such
        // child widget.
        auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameEdit, nullptr);
        nameEdit->setText(name);
        // accept() is protected in QFileDialog, so it is called by its name. Queued, it runs from
        // the event loop after this handler has returned.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

// Each test gets a new fragment editor that is shown and active, empty and unmodified, so the
// tests can compare the whole text.
class EditorForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ShowActive(form));
        // A new editor starts with its stage's source, which would stand in front of whatever a
        // test types. Clearing it counts as an edit, so the modified mark is taken back
        // afterwards.
        form.SynEdit->clear();
        form.Modified = false;
    }
    // Types text with real key events into the editor.
    void Type(const QString& text) { QTest::keyClicks(form.SynEdit, text); }
    // Keys go to the editor even while the completion list is open. The tests depend on Down,
    // Return and Escape being passed on from there to the list.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form.SynEdit, key, modifiers);
    }
    QString Line() const { return form.SynEdit->CaretLineText(); }
    // The texts that the rows would insert, in list order, after filtering by what has been typed
    // so far.
    QStringList Shown() const
    {
        QStringList shown;
        for (int i = 0; i < form.SynCompletion->ShownCount(); ++i)
            shown << form.SynCompletion->ShownInsertText(i);
        return shown;
    }

    // No parent, so the form is a window of its own; the editors window test covers forms placed
    // on pages.
    TFragmentShaderEditorForm form{nullptr};
};

} // namespace

TEST(EditorDefaults, NewEditorsShowTheirStageSourceAndStatus)
{
    TVertexShaderEditorForm vertex(nullptr);
    TFragmentShaderEditorForm fragment(nullptr);
    // The starting text uses CR LF between its lines and has no break after the last one. Text()
    // gives those breaks as they would be saved, while toPlainText() has plain LF.
    EXPECT_EQ(vertex.Text(),
              "void main(void)\r\n{\r\n    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;\r\n"
              "    gl_FrontColor = gl_Color;\r\n}");
    EXPECT_EQ(fragment.Text(), "void main(void)\r\n{\r\n    gl_FragColor = gl_Color;\r\n}");
    EXPECT_EQ(vertex.windowTitle(), "Vertex shader");
    EXPECT_EQ(vertex.DefaultFileName(), "Vertex shader.vert");
    EXPECT_FALSE(vertex.Modified);
    EXPECT_EQ(vertex.StatusBar->PanelText(0), "1 : 1");
    EXPECT_EQ(vertex.StatusBar->PanelText(1), "");
    EXPECT_EQ(vertex.StatusBar->PanelText(2), "Insert");
    EXPECT_EQ(vertex.StatusBar->PanelText(3), "");
    EXPECT_TRUE(vertex.QuerySave()); // nothing changed: no question
}

// With a completion list involved, one key press could be handled twice or get lost. The exact
// text "a" rules out both, and the undo further down shows that the letter is an ordinary edit.
TEST_F(EditorForm, ALetterIsTypedOnceAndOpensThePopup)
{
    Type("a");
    EXPECT_EQ(form.SynEdit->toPlainText(), "a");
    EXPECT_TRUE(form.Modified);
    EXPECT_EQ(form.StatusBar->PanelText(1), "Modified");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    EXPECT_TRUE(form.SynCompletion->isVisible());
    for (const QString& item : Shown())
        EXPECT_TRUE(item.startsWith("a", Qt::CaseInsensitive)) << item.toStdString();
    // The typed letter is one undo step like any other typing.
    Key(Qt::Key_Escape);
    form.SynEdit->undo();
    EXPECT_EQ(form.SynEdit->toPlainText(), "");
}

TEST_F(EditorForm, CtrlSpaceFiltersWithoutRegardToCase)
{
    // Setting the text sends no key events, so the list is still closed and only Ctrl+Space can
    // open it. The caret is then at the start and has to be moved behind the word for the word to
    // act as the filter.
    form.SynEdit->setPlainText("VEC");
    form.SynEdit->moveCursor(QTextCursor::End);
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    const QStringList shown = Shown();
    EXPECT_TRUE(shown.contains("vec4"));
    EXPECT_TRUE(shown.contains("vec2"));
    for (const QString& item : shown)
        EXPECT_TRUE(item.startsWith("vec", Qt::CaseInsensitive)) << item.toStdString();
    // The first row is selected when the list opens, so one step down chooses the second,
    // shown.at(1). Return puts it in place of "VEC" instead of adding to it.
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_FALSE(form.SynCompletion->IsOpen());
    EXPECT_EQ(form.SynEdit->toPlainText(), shown.at(1));
}

TEST_F(EditorForm, StructMembersAfterADot)
{
    // The letters of the name open the ordinary list on the way; the dot has to replace it with
    // the members of the struct, here for an element of an array.
    Type("gl_LightSource[0].");
    EXPECT_EQ(form.SynEdit->toPlainText(), "gl_LightSource[0]."); // one dot only
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    EXPECT_EQ(form.ListMode, TBasicEditorForm::TListMode::Members);
    EXPECT_TRUE(Shown().contains("ambient"));
    // Lets the event loop finish the layout, so the height that is remembered is the final one for
    // the full list.
    QTest::qWait(20);
    const int fullHeight = form.SynCompletion->height();
    Type("amb");
    EXPECT_EQ(Shown(), QStringList{"ambient"});
    // The window shrinks to the one row left and its description, with no gap.
    QTest::qWait(20);
    EXPECT_LT(form.SynCompletion->height(), fullHeight);
    EXPECT_LE(form.SynCompletion->height(), form.SynCompletion->layout()->sizeHint().height());
    EXPECT_FALSE(form.DescriptionText().empty());
    // The typed "amb" becomes "ambient"; the part already there is not repeated.
    Key(Qt::Key_Return);
    EXPECT_EQ(form.SynEdit->toPlainText(), "gl_LightSource[0].ambient");

    // A dot after a value that is not a struct is typed once and opens nothing.
    form.SynEdit->clear();
    // Typing the name leaves its own list open. Escape closes it, so that what is seen after the
    // dot is the dot's doing alone.
    Type("gl_FragColor");
    Key(Qt::Key_Escape);
    Type(".");
    EXPECT_EQ(form.SynEdit->toPlainText(), "gl_FragColor.");
    EXPECT_FALSE(form.SynCompletion->IsOpen());

    // A letter that no item continues lets the editor handle the key: a "," after a typed word still
    // reaches the overload overview.
    form.SynEdit->setPlainText("mix(");
    form.SynEdit->moveCursor(QTextCursor::End);
    // The "mix(" was set and not typed, so no key event for the bracket has announced the call:
    // the comma alone must find the function. Parameters count from 0, so after one comma the
    // index is 1.
    Type("gl_FragCoord,");
    EXPECT_FALSE(form.SynCompletion->IsOpen());
    EXPECT_EQ(form.SynEdit->toPlainText(), "mix(gl_FragCoord,");
    EXPECT_EQ(form.Overview->ParamIndex(), 1);
    EXPECT_EQ(form.Overview->Function()->Name, "mix");
}

TEST_F(EditorForm, ArrayVariablesGetTheirBrackets)
{
    // Types come before variables in the list, so the struct type is the first item for a prefix; the
    // whole name selects the variable itself.
    Type("gl_LightSourc");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    EXPECT_EQ(Shown().first(), "gl_LightSourceParameters");
    // With the last letter typed, the prefix equals the variable's full name. The struct type
    // still begins with it too, but the exact match is what Return takes.
    Type("e");
    Key(Qt::Key_Return);
    EXPECT_EQ(Line(), "gl_LightSource[]");
    // Columns count from 1. The name has 14 characters, "[" is in column 15 and "]" in column 16,
    // so a caret in column 16 stands just before the closing bracket.
    EXPECT_EQ(form.SynEdit->CaretColumn(), 16); // between the brackets

    form.SynEdit->clear();
    // The dot is typed while the list is still open. It first completes the variable with its
    // brackets, then is entered itself and opens the members, although the index is still empty.
    Type("gl_LightSource.");
    EXPECT_EQ(Line(), "gl_LightSource[].");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    EXPECT_EQ(form.ListMode, TBasicEditorForm::TListMode::Members);
    EXPECT_TRUE(Shown().contains("diffuse"));
}

TEST_F(EditorForm, HashOffersTheDirectives)
{
    Type("#");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    EXPECT_EQ(form.ListMode, TBasicEditorForm::TListMode::Directives);
    EXPECT_TRUE(Shown().contains("#version"));
    EXPECT_TRUE(form.DescriptionText().empty());
    // The letters filter on from the "#" already typed, and Return replaces the whole "#ver", so
    // the result has a single "#".
    Type("ver");
    Key(Qt::Key_Return);
    EXPECT_EQ(form.SynEdit->toPlainText(), "#version");
}

TEST_F(EditorForm, TheOverviewFollowsTheCall)
{
    TOverloadOverview& overview = *form.Overview;
    QElapsedTimer clock;
    // The name is set without key events, so the bracket typed below is the only key that can
    // start the overview. The clock starts just before it.
    form.SynEdit->setPlainText("vec4 c = texture2D");
    form.SynEdit->moveCursor(QTextCursor::End);
    clock.start();
    Type("(");
    EXPECT_EQ(Line(), "vec4 c = texture2D(");
    // The function and the parameter are known as soon as the bracket is typed; only showing the
    // window is delayed.
    ASSERT_NE(overview.Function(), nullptr);
    EXPECT_EQ(overview.Function()->Name, "texture2D");
    EXPECT_EQ(overview.ParamIndex(), 0);
    ASSERT_TRUE(WaitUntil([&] { return overview.isVisible(); }, 3000));
    // The window comes about a second after the bracket. The limit lies a little lower, because
    // timers may fire slightly early.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_FALSE(overview.Lines().empty());

    Type(", ");
    EXPECT_EQ(overview.ParamIndex(), 1);
    EXPECT_TRUE(overview.isVisible()); // marked at once, no new run

    Type(")");
    EXPECT_FALSE(overview.isVisible());

    // Backspace over the "(" hides it, Escape too.
    form.SynEdit->clear();
    Type("mix(");
    ASSERT_TRUE(WaitUntil([&] { return overview.isVisible(); }, 3000));
    // With the bracket gone the caret is no longer inside a call. Typing it again below starts the
    // delay anew and brings the window back.
    Key(Qt::Key_Backspace);
    EXPECT_FALSE(overview.isVisible());
    Type("(");
    ASSERT_TRUE(WaitUntil([&] { return overview.isVisible(); }, 3000));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(overview.isVisible());
}

TEST_F(EditorForm, SwitchingFunctionWithinTheSecondShowsTheNewOne)
{
    TOverloadOverview& overview = *form.Overview;
    Type("clamp(");
    // Shorter than the delay, so the overview for clamp is still waiting when the inner call is
    // typed. The text is then "clamp(mix(", and the innermost open call is the one to show.
    QTest::qWait(300);
    Type("mix(");
    ASSERT_TRUE(WaitUntil([&] { return overview.isVisible(); }, 3000));
    EXPECT_EQ(overview.Function()->Name, "mix");
    // One line for each overload of mix, so lines left over from clamp would change the number.
    EXPECT_EQ(overview.Lines().size(), static_cast<std::size_t>(overview.Function()->Count()));
    Key(Qt::Key_Escape);
}

TEST(EditorStages, AVertexEditorOffersOnlyItsStage)
{
    TVertexShaderEditorForm vertex(nullptr);
    TFragmentShaderEditorForm fragment(nullptr);
    // The casts give both elements the same pointer type, which the list in the loop needs.
    for (TBasicEditorForm* form :
         {static_cast<TBasicEditorForm*>(&vertex), static_cast<TBasicEditorForm*>(&fragment)}) {
        form->SynEdit->clear();
        QTest::keyClicks(form->SynEdit, "dFd");
        QStringList shown;
        for (int i = 0; i < form->SynCompletion->ShownCount(); ++i)
            shown << form->SynCompletion->ShownInsertText(i);
        // One comparison for both stages: the function must be offered in the fragment editor and
        // must be absent in the vertex editor.
        EXPECT_EQ(shown.contains("dFdx"), form == &fragment);
        form->SynCompletion->Close();
    }
    // The bias forms of the texture lookups belong to the fragment stage.
    auto hasBias = [](const TglslFunction* function) {
        // Goes through the parameters of each overload and stops at the first one with that name.
        for (const auto& overload : function->Items)
            for (const auto& parameter : overload->Items)
                if (parameter->Name == "bias")
                    return true;
        return false;
    };
    // texture2D exists in both stages, but each editor's FindFunction() gives it with only the
    // overloads of its own stage. A function that is missing from the stage altogether, such as
    // dFdx for vertex, gives null.
    ASSERT_NE(vertex.FindFunction("texture2D"), nullptr);
    EXPECT_FALSE(hasBias(vertex.FindFunction("texture2D")));
    EXPECT_TRUE(hasBias(fragment.FindFunction("texture2D")));
    EXPECT_EQ(vertex.FindFunction("dFdx"), nullptr);
}

TEST_F(EditorForm, SavingFollowsTheFilterAndAsksBeforeOverwriting)
{
    TempDir dir;
    form.SynEdit->setPlainText("void main(){}");
    form.Modified = true;

    // First filter entry: the stage's extension; second: ".txt".
    AnswerSaveDialog(Q(dir / "shader"), 0);
    ASSERT_TRUE(form.SaveAs());
    EXPECT_EQ(ReadAll(dir / "shader.frag"), "void main(){}");
    EXPECT_EQ(form.FileName, Q(dir / "shader.frag"));
    EXPECT_FALSE(form.Modified);
    // Names share no prefix with the files already there: the dialog's completion would otherwise race
    // with the typed name.
    AnswerSaveDialog(Q(dir / "notes"), 1);
    ASSERT_TRUE(form.SaveAs());
    EXPECT_TRUE(std::filesystem::exists(dir / "notes.txt"));
    // An extension from the other filter entry is kept as part of the name and the stage's is
    // added, which gives "a.txt.frag".
    AnswerSaveDialog(Q(dir / "a.txt"), 0);
    ASSERT_TRUE(form.SaveAs());
    EXPECT_TRUE(std::filesystem::exists(dir / "a.txt.frag"));

    // Overwrite: Abort stops; No asks for another name (cancelled: nothing written); Yes replaces.
    WriteAll(dir / "old.frag", "old");
    form.SynEdit->setPlainText("new");
    form.Modified = true;
    QString question;
    // The question comes up because old.frag already exists. Abort ends the save with false, and
    // the text stays marked as modified.
    Answer(QMessageBox::Abort, &question);
    EXPECT_FALSE(form.SaveSourceFile(Q(dir / "old.frag"), false));
    EXPECT_TRUE(question.contains(Q(dir / "old.frag")));
    EXPECT_TRUE(form.Modified);
    Answer(QMessageBox::No);
    // Two answers are prepared, in the order the windows appear: the message box first, then the
    // save dialog that No leads to.
    AnswerSaveDialog({}, 0);
    EXPECT_FALSE(form.SaveSourceFile(Q(dir / "old.frag"), false));
    EXPECT_TRUE(form.Modified);
    Answer(QMessageBox::No);
    AnswerSaveDialog(Q(dir / "other"), 0);
    // True although the requested file is untouched: the text was saved, under the name chosen in
    // the dialog.
    EXPECT_TRUE(form.SaveSourceFile(Q(dir / "old.frag"), false));
    EXPECT_EQ(ReadAll(dir / "other.frag"), "new");
    EXPECT_EQ(ReadAll(dir / "old.frag"), "old");
    Answer(QMessageBox::Yes);
    EXPECT_TRUE(form.SaveSourceFile(Q(dir / "old.frag"), false));
    EXPECT_EQ(ReadAll(dir / "old.frag"), "new");
}

TEST_F(EditorForm, FilesRoundTripByteForByte)
{
    TempDir dir;
    // The literals are split before the "e" because it is a hexadecimal digit: written together,
    // "\x9fe" would be read as one escape that is too large for a char. The Latin-1 sample is not
    // valid UTF-8, which is how the two encodings can be told apart when loading.
    const QByteArray files[] = {
        "// Gr\xc3\xbc\xc3\x9f"
        "e, \xe2\x82\xac\r\nvoid main()\r\n{\r\n}\r\n", // UTF-8, CR LF, final break
        "// Gr\xfc\xdf"
        "e \xa9\nvoid main() {}", // Latin-1, LF
        "a\rb\r",                 // CR only
        "",
    };
    int n = 0;
    for (const QByteArray& bytes : files) {
        const auto path = dir / ("f" + std::to_string(n++) + ".frag");
        WriteAll(path, bytes);
        form.LoadSourceFile(Q(path));
        // Checked before saving, because Save() writes to this name without a dialog. A refused
        // load would otherwise let the comparison pass on a file that was never read.
        ASSERT_EQ(form.FileName, Q(path));
        EXPECT_FALSE(form.Modified);
        ASSERT_TRUE(form.Save());
        // The counter has already gone up, so a failure that prints 1 is about f0.frag.
        EXPECT_EQ(ReadAll(path), bytes) << n;
    }
    // Typing into a Latin-1 file keeps it Latin-1.
    const auto latin = dir / "latin.frag";
    // A single E9 byte followed by "t" is not valid UTF-8, so the file is taken as Latin-1. After
    // the edit each accented letter must still be one byte, where UTF-8 would write two.
    WriteAll(latin, "// \xe9t\xe9\n");
    form.LoadSourceFile(Q(latin));
    form.SynEdit->moveCursor(QTextCursor::End);
    Type("1");
    ASSERT_TRUE(form.Save());
    EXPECT_EQ(ReadAll(latin), "// \xe9t\xe9\n1");
}

TEST_F(EditorForm, MissingAndUnwritableFilesKeepTheEditorAsItWas)
{
    TempDir dir;
    form.SynEdit->setPlainText("kept");
    form.Modified = true;
    QString message;
    Answer(QMessageBox::Ok, &message);
    form.LoadSourceFile(Q(dir / "missing.frag"));
    EXPECT_TRUE(message.contains(Q(dir / "missing.frag")));
    EXPECT_EQ(form.SynEdit->toPlainText(), "kept");
    EXPECT_TRUE(form.Modified);
    // The failed load must not leave its name behind, or a later Save() would go to that path.
    EXPECT_TRUE(form.FileName.isEmpty());

    // A folder that cannot be written: the save reports, returns false, and changes nothing.
    std::filesystem::create_directories(dir / "locked");
    // Without the write permission the folder can be entered and listed, but no file can be
    // created in it.
    std::filesystem::permissions(dir / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // For a superuser the permissions do not prevent writing. The folder then counts as writable
    // and this part is left out.
    if (!QFileInfo(Q(dir / "locked")).isWritable()) {
        Answer(QMessageBox::Ok, &message);
        EXPECT_FALSE(form.SaveSourceFile(Q(dir / "locked" / "x.frag"), true));
        EXPECT_TRUE(form.Modified);
        EXPECT_TRUE(form.FileName.isEmpty());
    }
}

TEST_F(EditorForm, WhatIsNoRegularFileOrTooLargeIsRefusedWithAMessage)
{
    TempDir dir;
    // Opening a pipe for reading normally blocks until something opens it for writing, so the
    // file's kind has to be checked before it is read.
    ASSERT_EQ(::mkfifo((dir / "pipe.frag").c_str(), 0600), 0); // no writer will ever come
    // The link has an ordinary name but leads to a device that supplies bytes without end, so the
    // check has to look at the target and cannot rely on a reported size.
    std::filesystem::create_symlink("/dev/zero", dir / "zero.frag");
    WriteAll(dir / "huge.frag", "void main() {}\n");
    // One byte over the limit, the smallest size that must be refused. Growing the file this way
    // avoids writing all those bytes.
    std::filesystem::resize_file(dir / "huge.frag", MaxReadBytes + 1);
    for (const char* name : {"pipe.frag", "zero.frag", "huge.frag"}) {
        SCOPED_TRACE(name);
        // Set again for each name, so every refusal is checked against an editor with unsaved text
        // of its own.
        form.SynEdit->setPlainText("kept");
        form.Modified = true;
        QString message;
        Answer(QMessageBox::Ok, &message);
        QElapsedTimer clock;
        clock.start();
        form.LoadSourceFile(Q(dir / name));
        EXPECT_LT(clock.elapsed(), 5000);
        // The expected message is string 198 with the path filled in; the next check also fixes
        // the path and the words it begins with.
        EXPECT_EQ(message, WithName(StringText(198, ""), Q(dir / name)));
        EXPECT_TRUE(message.startsWith(Q(dir / name) + " was not opened"));
        EXPECT_EQ(form.SynEdit->toPlainText(), "kept");
        EXPECT_TRUE(form.Modified);
    }
}

TEST_F(EditorForm, OutsideChangesReloadOrAsk)
{
    TempDir dir;
    const auto path = dir / "watched.frag";
    WriteAll(path, "line 1\nline 2\nline 3\n");
    form.LoadSourceFile(Q(path));
    // Puts the caret on a line other than the first, so that keeping its line across the reload
    // can be seen.
    form.SynEdit->SetCaret(2, 3);

    // Another program replaces the file the way editors do (write aside, rename).
    QSaveFile outside(Q(path));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("changed 1\nchanged 2\nchanged 3\n");
    ASSERT_TRUE(outside.commit());
    // The notice of the change arrives through the event loop, which has to run while waiting. The
    // editor has no changes of its own, so it reloads without asking.
    ASSERT_TRUE(WaitUntil([&] { return form.SynEdit->toPlainText().startsWith("changed"); }));
    EXPECT_EQ(form.SynEdit->CaretLine(), 2);
    EXPECT_FALSE(form.Modified);

    // Watched again after the rename; with changes of ours the user is asked, and No keeps them.
    Type("x");
    Key(Qt::Key_Escape);
    QString question;
    Answer(QMessageBox::No, &question);
    // Written in place this time, so both ways of changing a file are covered. The answer is
    // prepared beforehand because the question opens while the event loop runs below.
    WriteAll(path, "third version\n");
    ASSERT_TRUE(WaitUntil([&] { return !question.isEmpty(); }));
    EXPECT_TRUE(question.contains(Q(path)));
    // Neither the second nor the third version contains an "x", so it can only be the letter typed
    // here.
    EXPECT_TRUE(form.SynEdit->toPlainText().contains("x"));
    EXPECT_TRUE(form.Modified);
}

TEST(StatusPath, ShortensFolderByFolder)
{
    // The number is the room in characters. The full path has 24, so 100 keeps it whole. At 23 the
    // first folder gives way, which leaves 22 characters; at 21 those no longer fit and the next
    // folder goes too. Then the leading slash is dropped, then the folder part, and at 3 the file
    // name itself is cut to two characters and an ellipsis.
    const std::pair<int, const char*> cases[] = {
        {100, "/alpha/beta/gamma/f.vert"},
        {23, "/.../beta/gamma/f.vert"},
        {21, "/.../gamma/f.vert"},
        {16, "/.../f.vert"},
        {10, ".../f.vert"},
        {6, "f.vert"},
        {3, "f.…"},
    };
    for (const auto& [room, expected] : cases) {
        // The function gets the measuring and the cutting as callbacks, so character counts can
        // take the place of a font's pixel widths here.
        const QString shortened = ShortenPathToFit(
            "/alpha/beta/gamma/f.vert", [room](const QString& text) { return text.size() <= room; },
            [room](const QString& text) { return text.left(room - 1) + QChar(0x2026); });
        EXPECT_EQ(shortened.toStdString(), expected) << room;
    }
}

TEST(EditorsWindow, PagesAndBorderDrag)
{
    TEditorsForm editors;
    // Given the window as parent, each editor places itself on the page of its stage. They are
    // declared after the window and so destroyed before it, which Qt needs for child widgets on
    // the stack.
    TVertexShaderEditorForm vertex(&editors);
    TFragmentShaderEditorForm fragment(&editors);
    int shownStage = -1;
    editors.OnShowStageEditor = [&](TShaderStage stage) { shownStage = stage; };
    editors.resize(800, 600);
    ASSERT_TRUE(ShowActive(editors));
    EXPECT_EQ(editors.windowTitle(), "Shader editors");
    EXPECT_EQ(editors.PageControl->tabText(1), "Fragment shader");
    EXPECT_EQ(vertex.parentWidget(), editors.VertexShaderEditorTS);
    // Changing the page reports the new stage through OnShowStageEditor; the -1 above shows that
    // the call really happened.
    editors.PageControl->setCurrentIndex(1);
    EXPECT_EQ(shownStage, 1);

    // Drag the border up: it follows the mouse until the pages are 101 pixels high, then stays.
    QWidget* panel = editors.LogFormPanel;
    const int startTop = panel->y();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(50, 2));
    // Moves the real cursor without sending a mouse event to the panel. While the button is held,
    // ResizeTimer picks up the cursor's position, so the border moves only while the event loop
    // runs.
    QCursor::setPos(editors.mapToGlobal(QPoint(50, 300)));
    ASSERT_TRUE(WaitUntil([&] { return panel->y() == 300; }, 2000)) << panel->y() << " from " << startTop;
    EXPECT_EQ(editors.PageControl->height(), 300);
    // At 60 the pages would be too low. The position is ignored and not limited to 101, so the
    // border stays at 300; the short wait gives the timer time to move it wrongly.
    QCursor::setPos(editors.mapToGlobal(QPoint(50, 60)));
    QTest::qWait(60);
    EXPECT_EQ(panel->y(), 300);
    // Exactly the smallest height, which is still accepted.
    QCursor::setPos(editors.mapToGlobal(QPoint(50, 101)));
    ASSERT_TRUE(WaitUntil([&] { return panel->y() == 101; }, 2000));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(50, 2));
    // The timer stops some time after the release. Only then does the cursor move below prove that
    // the border no longer follows it.
    ASSERT_TRUE(WaitUntil([&] { return !editors.ResizeTimer->isActive(); }, 2000));
    QCursor::setPos(editors.mapToGlobal(QPoint(50, 400)));
    QTest::qWait(60);
    EXPECT_EQ(panel->y(), 101);
}
