/*
 * Drives a code editor widget, its GLSL highlighter adapter and the window around them with
 * simulated keys, clicks and paints, then compares text, caret, colours and screen pixels. The
 * table tests pass a marked string to SetState, act on the editor and read the result back with
 * State in the same notation. The highlighter tests read formats out of the block layouts and
 * check them against the attributes of the highlighter that GetGlslData() shares between tests, so
 * a test that changes an attribute has to put it back. Fixtures show their widget first, because
 * focus and colouring on paint need a window on screen.
 */
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "support/TempDir.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGlslSyntaxHighlighter.h"
#include "ui/editing/uSynEdit.h"

#include <QClipboard>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>

#include <fstream>
#include <functional>
#include <memory>
#include <ostream>

// Readable failures: colour, weight and the three style flags.
void PrintTo(const QTextCharFormat& format, std::ostream* out)
{
    *out << "{fg "
         << (format.hasProperty(QTextFormat::ForegroundBrush)
                 ? format.foreground().color().name().toStdString()
                 : "none")
         << ", bg "
         << (format.hasProperty(QTextFormat::BackgroundBrush)
                 ? format.background().color().name().toStdString()
                 : "none")
         << ", weight " << format.fontWeight() << (format.fontItalic() ? ", italic" : "")
         << (format.fontUnderline() ? ", underline" : "") << (format.fontStrikeOut() ? ", strike-out" : "")
         << "}";
}

namespace {

// Texts in the tables mark the caret with "|" and the selection's other end with "^".
void SetState(TSynEdit& editor, const QString& marked)
{
    // The text must hold a "|". It comes out first, so the index found for "^" is then right as it
    // stands when "^" lies behind the caret. With "|foo^ bar", the caret is 0 and the anchor 3.
    QString text = marked;
    const int caret = static_cast<int>(text.indexOf(u'|'));
    text.remove(caret, 1);
    int anchor = static_cast<int>(text.indexOf(u'^'));
    int position = caret;
    if (anchor >= 0) {
        text.remove(anchor, 1);
        // A "^" in front of the caret shifted it by one. For "a^b c  |" the caret is found at 7
        // and the anchor at 1, and without "^" the caret belongs at 6.
        if (anchor < position)
            --position;
    } else {
        anchor = position;
    }
    // Setting the whole text also clears the undo history, so an undo() in a test can't reach back
    // into the case before it.
    editor.setPlainText(text);
    QTextCursor cursor(editor.document());
    // The first call moves anchor and caret together, and the second moves only the caret.
    // Swapping them would turn the selection's direction round, which State reports.
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}

// Reverses SetState: the caret becomes "|", and "^" is added only when there is a selection. Text
// "ab c  " with anchor 1 and caret 6 gives "a^b c  |".
QString State(const TSynEdit& editor)
{
    QString text = editor.toPlainText();
    const QTextCursor cursor = editor.textCursor();
    const int position = cursor.position(), anchor = cursor.anchor();
    if (anchor == position)
        return text.insert(position, u'|');
    // Insert the later marker first so the earlier offset stays right.
    if (anchor > position)
        return text.insert(anchor, u'^').insert(position, u'|');
    return text.insert(position, u'|').insert(anchor, u'^');
}

// Googletest builds a new fixture for each test, so editor settings and handlers don't carry over
// between tests. Within a table test the cases do share one editor.
class SynEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.resize(400, 300);
        // A widget gets keyboard focus only in an active window. If showing fails, the fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_TRUE(ShowActive(editor));
        editor.setFocus();
    }

    TSynEdit editor;
};

// Runs each row on the same editor: set the marked text, play the keys, compare, and undo once
// where the row asks for it. The rows fix a tab width of four.
TEST_F(SynEditTest, EditingKeys)
{
    struct Case {
        const char* name;
        QString before;
        QTestEventList keys;
        // Without a "|" only the text is compared, as in the Ctrl+Z row, which leaves the caret
        // position open.
        QString after;
        bool oneUndoRestores; // the whole edit is one undo step
    };
    auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
        QTestEventList events;
        for (const auto& [key, modifiers] : list)
            events.addKeyClick(key, modifiers);
        return events;
    };
    // Sends one key click per character, so a row can check that several separate key events merge
    // into one undo step.
    auto typed = [](const QString& text) {
        QTestEventList events;
        events.addKeyClicks(text);
        return events;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier;
    // Tab fills up to the next multiple of four columns: "ab|c" is at column 2 and gets two
    // blanks, while "\tx|" is at column 5, since the tab reaches 4, and gets three. Shift+Tab
    // takes at most one level from each line, so six blanks become two, two tabs become one, and a
    // line without indentation stays as it is.
    const Case cases[] = {
        {"End stops after the last non-blank", "|  ab  \nx", keys({{Qt::Key_End, none}}), "  ab|  \nx",
         false},
        {"End a second time goes to the line end", "|  ab  ",
         keys({{Qt::Key_End, none}, {Qt::Key_End, none}}), "  ab  |", false},
        {"End toggles back from the line end", "  ab  |", keys({{Qt::Key_End, none}}), "  ab|  ", false},
        {"End on a blank line", "|   \nx", keys({{Qt::Key_End, none}}), "   |\nx", false},
        {"Shift+End selects to the same stops", "a|b c  ", keys({{Qt::Key_End, shift}, {Qt::Key_End, shift}}),
         "a^b c  |", false},
        {"Ctrl+End still goes to the text's end", "|ab\ncd  ", keys({{Qt::Key_End, Qt::ControlModifier}}),
         "ab\ncd  |", false},
        {"Tab inserts blanks to the next stop", "ab|c", keys({{Qt::Key_Tab, none}}), "ab  |c", true},
        {"Tab at a stop inserts a full tab width", "abcd|", keys({{Qt::Key_Tab, none}}), "abcd    |", true},
        {"Tab counts a tab in the line as up to the stop", "\tx|", keys({{Qt::Key_Tab, none}}), "\tx   |",
         true},
        {"Tab replaces a selection within one line", "a^bc|d", keys({{Qt::Key_Tab, none}}), "a   |d", true},
        {"Tab indents every selected line", "^a\nb\nc|", keys({{Qt::Key_Tab, none}}), "^    a\n    b\n    c|",
         true},
        {"Tab leaves out a line the selection ends at the start of", "x^a\nb\n|c",
         keys({{Qt::Key_Tab, none}}), "^    xa\n    b\n|c", true},
        {"Tab indents a selection made upwards", "a\nb|\nc^d", keys({{Qt::Key_Tab, none}}),
         "a\n|    b\n    c^d", true},
        {"Shift+Tab unindents up to four blanks or one tab", "^      a\n\t\tb\n  c\nd|",
         keys({{Qt::Key_Tab, shift}}), "^  a\n\tb\nc\nd|", true},
        {"Backtab unindents the caret line", "      a|b", keys({{Qt::Key_Backtab, shift}}), "  a|b", true},
        {"Enter copies the line's indentation", "  \tab|", keys({{Qt::Key_Return, none}}), "  \tab\n  \t|",
         true},
        {"Enter in the middle of a line", "    a|b", keys({{Qt::Key_Enter, Qt::KeypadModifier}}),
         "    a\n    |b", true},
        {"Enter inside the indentation copies only what is before the caret", "  |  x",
         keys({{Qt::Key_Return, none}}), "  \n  |  x", true},
        {"Enter replaces the selection", "  a^bc|d", keys({{Qt::Key_Return, none}}), "  a\n  |d", true},
        {"Typed characters are one undo step", "x|", typed("abc"), "xabc|", true},
        {"Overwrite replaces characters and inserts at the line end", "a|bc\nz",
         keys({{Qt::Key_Insert, none}, {Qt::Key_X, none}, {Qt::Key_Y, none}, {Qt::Key_W, none}}), "axyw|\nz",
         false},
        {"Ctrl+Z undoes a block indent", "^a\nb|",
         keys({{Qt::Key_Tab, none}, {Qt::Key_Z, Qt::ControlModifier}}), "a\nb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The overwrite row presses Insert once and leaves the editor overwriting, so the mode is
        // set again before each row.
        editor.SetInsertMode(true);
        SetState(editor, c.before);
        const QString startText = editor.toPlainText();
        // The table is const and simulate() is not a const member, so the events are played from a
        // copy.
        QTestEventList events = c.keys;
        events.simulate(&editor);
        if (c.after.contains(u'|'))
            EXPECT_EQ(State(editor), c.after);
        else
            EXPECT_EQ(editor.toPlainText(), c.after);
        EXPECT_TRUE(editor.hasFocus()); // Tab and Shift+Tab never move the focus away
        if (c.oneUndoRestores) {
            // A single undo() must bring back the starting text. Had the three typed characters of
            // "xabc" been separate steps, this would stop at "xab".
            editor.undo();
            EXPECT_EQ(editor.toPlainText(), startText);
        }
    }
}

// The spy is connected before the first key press, so both toggles are recorded. The signal
// carries the new mode: false for the switch to overwriting, then true for the switch back.
TEST_F(SynEditTest, InsertTogglesOverwriteAndReportsIt)
{
    QSignalSpy spy(&editor, &TSynEdit::InsertModeChanged);
    ASSERT_TRUE(editor.InsertMode());
    QTest::keyClick(&editor, Qt::Key_Insert);
    EXPECT_FALSE(editor.InsertMode());
    QTest::keyClick(&editor, Qt::Key_Insert);
    EXPECT_TRUE(editor.InsertMode());
    ASSERT_EQ(spy.count(), 2);
    EXPECT_FALSE(spy[0][0].toBool());
    EXPECT_TRUE(spy[1][0].toBool());
    editor.SetInsertMode(true); // no change, no signal
    EXPECT_EQ(spy.count(), 2);
}

// Mixes real key clicks with TypeChar calls in one run of typing. The single undo() has to remove
// all five characters, which shows that both ways of typing join the same undo step.
TEST_F(SynEditTest, TypeCharIsAnOrdinaryEditThatMergesWithTyping)
{
    SetState(editor, "x|\ny");
    // Clears the flag so that isModified() below can only be true because of the typing.
    editor.document()->setModified(false);
    QTest::keyClicks(&editor, "ab");
    editor.TypeChar(u'c');
    editor.TypeChar(u'd');
    QTest::keyClicks(&editor, "e");
    EXPECT_EQ(State(editor), "xabcde|\ny");
    EXPECT_TRUE(editor.document()->isModified());
    editor.undo();
    EXPECT_EQ(State(editor), "x|\ny");
    editor.redo();
    EXPECT_EQ(editor.toPlainText(), "xabcde\ny");

    // Overwrite replaces, but not at the end of a line; a tab becomes blanks.
    editor.SetInsertMode(false);
    SetState(editor, "a|bc\nd");
    // In "a|bc" the x replaces b and the y replaces c. The z then meets the line end and is
    // inserted, which keeps the line break and "d" in place.
    editor.TypeChar(u'x');
    EXPECT_EQ(State(editor), "ax|c\nd");
    editor.TypeChar(u'y');
    editor.TypeChar(u'z');
    EXPECT_EQ(State(editor), "axyz|\nd");
    // The caret is at column 4, already a tab stop, so the tab adds a full four blanks.
    editor.TypeChar(u'\t');
    EXPECT_EQ(State(editor), "axyz    |\nd");
    // Back to inserting, so that the brackets below go between the existing parentheses and don't
    // overwrite the closing one.
    editor.SetInsertMode(true);

    SetState(editor, "f(|)");
    editor.InsertAtCaret("[]", 1);
    EXPECT_EQ(State(editor), "f([|])");
}

TEST_F(SynEditTest, DoubleClickSelectsAWholeNumberAndANameAsAWord)
{
    // One line per case, so no click lands near the one before (that would be a triple click).
    const struct {
        const char* line;
        const char* selected;
        int offset; // the character clicked, from the start of `selected`
    } cases[] = {
        {"x = 4.0;", "4.0", 1}, // on the dot
        {"y = 1e-3;", "1e-3", 2},
        {"z = 2.5e+10 * a;", "2.5e+10", 4},
        {"m = 0x1F;", "0x1F", 1},
        {"f = 1.0f;", "1.0f", 3},
        {"u = 3u;", "3u", 0},
        {"h = .5;", ".5", 0},
        {"#define SCALE 4.0", "4.0", 2},
        {"// half of 2.5", "2.5", 0},
        {"vec4 v;", "vec4", 3}, // a name's digit: the name
        {"float speed = 1.0;", "speed", 2},
    };
    QStringList lines;
    for (const auto& c : cases)
        lines << c.line;
    editor.setPlainText(lines.join('\n'));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const auto& c = cases[i];
        const QTextBlock block = editor.document()->findBlockByNumber(i);
        // The document position of the character to click: block start, plus where the expected
        // text begins, plus the offset. In "z = 2.5e+10 * a;" that is 4 + 4 = 8 within the line,
        // the plus sign, so the sign has to count as part of the number.
        const int at = block.position() + static_cast<int>(block.text().indexOf(c.selected)) + c.offset;
        QTextCursor cursor(editor.document());
        cursor.setPosition(at);
        // The caret rectangles before and after the character give its left and right edges.
        // Clicking halfway between them hits that character and not a neighbour. The rectangles
        // are in viewport coordinates, so the click goes to the viewport.
        const QRect before = editor.cursorRect(cursor);
        cursor.setPosition(at + 1);
        const QRect after = editor.cursorRect(cursor);
        QTest::mouseDClick(editor.viewport(), Qt::LeftButton, {},
                           QPoint((before.left() + after.left()) / 2, before.center().y()));
        EXPECT_EQ(editor.textCursor().selectedText(), c.selected) << c.line;
    }
}

// A handler that returns true swallows the key. Backspace never reaches the text, "#" is recorded
// but not inserted, and c and d go in, giving "abcd". Tab and Ctrl+A reach the editor without a
// call to OnKeyPress.
TEST_F(SynEditTest, KeyHandlersSeeTheKeyFirst)
{
    std::vector<QChar> pressed;
    editor.OnKeyDown = [](QKeyEvent* event) { return event->key() == Qt::Key_Backspace; };
    editor.OnKeyPress = [&](QChar c) {
        pressed.push_back(c);
        return c == u'#';
    };
    SetState(editor, "ab|");
    QTest::keyClick(&editor, Qt::Key_Backspace); // consumed by OnKeyDown
    QTest::keyClicks(&editor, "c#d");
    QTest::keyClick(&editor, Qt::Key_Tab); // not a typed character
    QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor.toPlainText(), "abcd    ");
    EXPECT_EQ(pressed, (std::vector<QChar>{u'c', u'#', u'd'}));
    // The key press handler holds a reference to the local vector, while the editor lives on until
    // the fixture is destroyed. Clearing the handlers here keeps that reference from outliving the
    // vector.
    editor.OnKeyDown = nullptr;
    editor.OnKeyPress = nullptr;
}

TEST_F(SynEditTest, CaretHelpersCountFromOne)
{
    editor.setPlainText("first\n\tsecond\nthird");
    editor.SetCaret(2, 3);
    EXPECT_EQ(editor.CaretLine(), 2);
    EXPECT_EQ(editor.CaretColumn(), 3);
    EXPECT_EQ(editor.CaretLineText(), "\tsecond");
    // "third" has five letters, so its end is column 6, one past the last character.
    editor.SetCaret(9, 99); // clamped to the last line's end
    EXPECT_EQ(editor.CaretLine(), 3);
    EXPECT_EQ(editor.CaretColumn(), 6);
    // Zero lies below the first line and column and is raised to 1 and 1. LineText answers a line
    // past the end with an empty string.
    editor.SetCaret(0, 0);
    EXPECT_EQ(State(editor), "|first\n\tsecond\nthird");
    EXPECT_EQ(editor.LineCount(), 3);
    EXPECT_EQ(editor.LineText(4), "");
    EXPECT_GE(editor.LineHeight(), editor.fontMetrics().height());

    // The caret cell's corner: one line down and a column in from line 1's.
    editor.SetCaret(1, 1);
    // Taken as the reference in global coordinates, so the checks compare differences and don't
    // depend on where the window stands.
    const QPoint origin = editor.CaretScreenPos();
    editor.SetCaret(2, 2);
    EXPECT_EQ(editor.CaretScreenPos().y() - origin.y(), editor.LineHeight());
    EXPECT_GT(editor.CaretScreenPos().x(), origin.x());
    EXPECT_GE(origin.x(), editor.mapToGlobal(QPoint(editor.GutterWidth(), 0)).x());
}

// The viewport has to start exactly where the gutter ends, both before and after the line count
// grows.
TEST_F(SynEditTest, GutterMakesRoomForTheLineNumbers)
{
    editor.setPlainText("a\nb");
    const int narrow = editor.GutterWidth();
    EXPECT_EQ(editor.viewport()->geometry().left(), editor.contentsRect().left() + narrow);
    QString text;
    for (int i = 0; i < 12000; ++i)
        text += "x\n";
    editor.setPlainText(text);
    const int wide = editor.GutterWidth();
    // 12000 line breaks make 12001 lines, a five-digit number. The difference of three digit
    // widths means that the two-line text already had room for two digits.
    EXPECT_EQ(wide - narrow, 3 * editor.fontMetrics().horizontalAdvance(u'9'));
    EXPECT_EQ(editor.viewport()->geometry().left(), editor.contentsRect().left() + wide);
}

TEST_F(SynEditTest, ScrollingReportsAndDraggingShowsTheTopLine)
{
    QString text;
    for (int i = 0; i < 500; ++i)
        text += "line\n";
    editor.setPlainText(text);
    QSignalSpy scrolled(&editor, &TSynEdit::Scrolled);
    // The hint is a label that the editor owns as a child. This takes the first QLabel found below
    // the editor, so adding another label there could make the test look at the wrong one.
    QLabel* hint = editor.findChild<QLabel*>();
    ASSERT_NE(hint, nullptr);

    QScrollBar* bar = editor.verticalScrollBar();
    // Marks the slider as held, which stands in for a mouse drag. The hint must show while it is
    // held and vanish on release.
    bar->setSliderDown(true);
    bar->setValue(120);
    EXPECT_GE(scrolled.count(), 1);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(editor.cursorForPosition(QPoint(0, 0)).blockNumber(), 120);
    EXPECT_EQ(hint->text(), "121");
    // Beside the bar, inside the editor.
    EXPECT_TRUE(editor.rect().contains(hint->geometry()));
    EXPECT_LE(hint->geometry().right(), bar->mapTo(&editor, QPoint(0, 0)).x());
    bar->setSliderDown(false);
    EXPECT_FALSE(hint->isVisible());

    const int before = static_cast<int>(scrolled.count());
    // The short lines fit the width, so the horizontal bar has no range of its own. Without a
    // larger maximum the value 10 would be cut back to 0 and nothing would scroll.
    editor.horizontalScrollBar()->setMaximum(100);
    editor.horizontalScrollBar()->setValue(10);
    EXPECT_GT(scrolled.count(), before);
}

// Each row checks the number of matches or replacements returned, the text, and where caret and
// selection end up. A found match is selected with the caret on the side the search was heading
// for: behind it going forwards, in front of it going backwards.
TEST_F(SynEditTest, SearchReplace)
{
    struct Case {
        const char* name;
        QString before;
        QString search, replace;
        TSynSearchOptions options;
        int result;
        QString after;
    };
    // A match must lie wholly on the searched side of the caret, so "foo bar fo|o" backwards skips
    // the last word and selects the first. For whole words, letters, digits and underscores count
    // as neighbours that rule a match out. Replacing all continues past the inserted text: "a a"
    // with "aa" for "a" gives "aa aa" and a count of 2, where searching the new text again would
    // never end.
    const Case cases[] = {
        {"forwards from the caret", "foo |bar foo bar", "foo", "", 0, 1, "foo bar ^foo| bar"},
        {"forwards from the selection's end", "^foo| foo", "foo", "", 0, 1, "foo ^foo|"},
        {"no wrap-around", "foo |bar", "foo", "", 0, 0, "foo |bar"},
        {"backwards from the caret", "foo bar fo|o", "foo", "", ssoBackwards, 1, "|foo^ bar foo"},
        {"backwards from the selection's start", "a foo ^foo|", "foo", "", ssoBackwards, 1, "a |foo^ foo"},
        {"backwards, nothing before", "fo|o foo", "foo", "", ssoBackwards, 0, "fo|o foo"},
        {"whole words skip identifier neighbours", "|foobar foo_ 2foo foo.", "foo", "", ssoWholeWord, 1,
         "foobar foo_ 2foo ^foo|."},
        {"whole words backwards", "foo xfoo|", "foo", "", ssoWholeWord | ssoBackwards, 1, "|foo^ xfoo"},
        {"ignores case by default", "|x FOO foo", "foo", "", 0, 1, "x ^FOO| foo"},
        {"match case", "|x FOO foo", "foo", "", ssoMatchCase, 1, "x FOO ^foo|"},
        {"finds across lines", "a|\nb\nfoo", "foo", "", 0, 1, "a\nb\n^foo|"},
        {"replace the next match", "|a foo b foo", "foo", "barbaz", ssoReplace, 1, "a barbaz| b foo"},
        {"replace backwards leaves the caret before the replacement", "a foo b foo|", "foo", "x",
         ssoReplace | ssoBackwards, 1, "a foo b |x"},
        {"replace with nothing found", "foo |bar", "foo", "x", ssoReplace, 0, "foo |bar"},
        {"replace all from the caret", "foo |foo foo", "foo", "x", ssoReplaceAll, 2, "foo x x|"},
        {"replace all backwards up to the caret", "foo foo |foo", "foo", "x", ssoReplaceAll | ssoBackwards, 2,
         "|x x foo"},
        {"replace all with a replacement holding the search", "|a a", "a", "aa", ssoReplaceAll, 2, "aa aa|"},
        {"replace all, whole words and case", "|Foo foo food foo", "foo", "bar",
         ssoReplaceAll | ssoWholeWord | ssoMatchCase, 2, "Foo bar food bar|"},
        {"replace all, nothing found", "|abc", "x", "y", ssoReplaceAll, 0, "|abc"},
        {"an empty search finds nothing", "|abc", "", "y", ssoReplaceAll, 0, "|abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetState(editor, c.before);
        const QString startText = editor.toPlainText();
        EXPECT_EQ(editor.SearchReplace(c.search, c.replace, c.options), c.result);
        EXPECT_EQ(State(editor), c.after);
        if (c.options & (ssoReplace | ssoReplaceAll)) {
            // Rows that replaced nothing also come here. SetState cleared the history, so undo()
            // then has nothing to take back and the text stays equal.
            editor.undo(); // every replacement of one call is one undo step
            EXPECT_EQ(editor.toPlainText(), startText);
        }
    }
}

// --- the highlighter adapter ----------------------------------------------------------------------

// The format the highlighter gave the character at `offset` of block `line`.
QTextCharFormat FormatAt(const QTextDocument& document, int line, int offset)
{
    const QTextBlock block = document.findBlockByNumber(line);
    // The colours are kept as extra format ranges on the block's layout, not as character formats
    // in the document, so a text cursor would not see them. A range covers its start but not the
    // position start + length.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (offset >= range.start && offset < range.start + range.length)
            return range.format;
    // No range covers this character, either because the line isn't coloured yet or because the
    // offset lies past the ranges.
    return {};
}

// Checks each character of a block against a string of token kinds: C comment, I identifier/blank,
// T type, S symbol, N number.
void ExpectKinds(const QTextDocument& document, int line, const std::string& kinds)
{
    // The expected formats are read from the shared highlighter at the time of the call, so the
    // checks hold for whatever colours are set there. Characters beyond the end of the kinds
    // string are not checked.
    const TSynHighlighterGLSL& highlighter = GetGlslData().Highlighter();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const TSynHighlighterAttributes* attribute = nullptr;
        switch (kinds[i]) {
        case 'C':
            attribute = &highlighter.CommentAttri();
            break;
        case 'I':
            attribute = &highlighter.IdentifierAttri();
            break;
        case 'T':
            attribute = &highlighter.TypeAttri();
            break;
        case 'S':
            attribute = &highlighter.SymbolAttri();
            break;
        case 'N':
            attribute = &highlighter.NumberAttri();
            break;
        }
        // An unknown letter leaves the pointer null. The fatal check returns from this function
        // before the pointer is used, but the calling test goes on.
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(FormatAt(document, line, static_cast<int>(i)), TGlslSyntaxHighlighter::FormatOf(*attribute))
            << "line " << line << ", character " << i << " (" << kinds[i] << ")";
    }
}

// Converts an attribute twice, with opposite settings, to show that a missing colour or bold style
// leaves its property out of the format instead of writing a default value.
TEST(GlslSyntaxHighlighter, FormatsFollowTheAttribute)
{
    TSynHighlighterAttributes attribute("Test", [] {});
    attribute.SetForeground(0x0080FF); // red 255, green 128, blue 0
    attribute.SetStyle(fsBold | fsUnderline);
    QTextCharFormat format = TGlslSyntaxHighlighter::FormatOf(attribute);
    EXPECT_EQ(format.foreground().color(), QColor(255, 128, 0));
    EXPECT_FALSE(format.hasProperty(QTextFormat::BackgroundBrush)); // no colour: the editor's own
    EXPECT_EQ(format.fontWeight(), QFont::Bold);
    EXPECT_TRUE(format.fontUnderline());
    EXPECT_FALSE(format.fontItalic());
    EXPECT_FALSE(format.fontStrikeOut());

    attribute.SetForeground(clNone);
    // The high byte is blue, so 0xFF0000 comes out as QColor(0, 0, 255).
    attribute.SetBackground(0xFF0000);
    attribute.SetStyle(fsItalic | fsStrikeOut);
    format = TGlslSyntaxHighlighter::FormatOf(attribute);
    EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_EQ(format.background().color(), QColor(0, 0, 255));
    EXPECT_FALSE(format.hasProperty(QTextFormat::FontWeight));
    EXPECT_TRUE(format.fontItalic());
    EXPECT_TRUE(format.fontStrikeOut());
}

TEST(GlslSyntaxHighlighter, ColoursTokensAndCarriesTheCommentState)
{
    QTextDocument document;
    // A document reports its changes only once it has a layout, as it has in an editor.
    document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
    // The adapter is attached before the text is set, so it colours in response to the document's
    // change report.
    TGlslSyntaxHighlighter adapter(GetGlslData().Highlighter(), &document);
    // Gives six blocks. Block 0 opens a comment that block 1 closes, block 2 starts with the wide
    // character, and blocks 3 to 5 hold a second comment with an empty line in its middle.
    document.setPlainText("vec4 v; /* a\nb */ 1.5\n\xf0\x9d\x84\x9e"
                          "vec4\n/*\n\nx*/;");
    // A line's state describes its end: 1 while a block comment is still open, 0 otherwise. The
    // next line starts from it.
    EXPECT_EQ(TGlslSyntaxHighlighter::LineState(document.findBlockByNumber(0)), 1);
    EXPECT_EQ(TGlslSyntaxHighlighter::LineState(document.findBlockByNumber(1)), 0);
    ExpectKinds(document, 0, "TTTTIISICCCC");
    ExpectKinds(document, 1, "CCCCINNN");
    // A character beyond Latin-1 is two UTF-16 units; the type still starts right after them.
    ExpectKinds(document, 2, "IITTTT");
    // An empty line inside a comment keeps the comment open.
    EXPECT_EQ(TGlslSyntaxHighlighter::LineState(document.findBlockByNumber(4)), 1);
    ExpectKinds(document, 5, "CCCS");
    EXPECT_EQ(TGlslSyntaxHighlighter::LineState(document.findBlockByNumber(5)), 0);

    // Closing the comment in the first line re-colours the lines after it.
    QTextCursor cursor(document.findBlockByNumber(0));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText("*/");
    EXPECT_EQ(TGlslSyntaxHighlighter::LineState(document.findBlockByNumber(0)), 0);
    ExpectKinds(document, 1, "IISSINNN");
}

// Every edit leaves the text coloured as a fresh copy of it is: lines whose starting state changed follow
// the edit, whichever lines it removed, joined or added.
TEST(GlslSyntaxHighlighter, EditsLeaveTheColoursOfAFreshText)
{
    const QString text =
        "vec4 a;\n/* open\nstill comment\n*/ float b;\nint c; /* x */ int d;\nvoid main()\n{\n}";
    struct Case {
        const char* name;
        std::function<void(QTextCursor&)> edit; // the cursor starts at the text's start
    };
    auto select = [](QTextCursor& cursor, const QString& from, const QString& to) {
        const QString all = cursor.document()->toPlainText();
        const int start = static_cast<int>(all.indexOf(from));
        cursor.setPosition(start);
        cursor.setPosition(static_cast<int>(all.indexOf(to, start)) + static_cast<int>(to.size()),
                           QTextCursor::KeepAnchor);
    };
    const Case cases[] = {
        {"the lines that open a comment removed",
         [&](QTextCursor& c) {
             select(c, "/* open", "comment\n");
             c.removeSelectedText();
         }},
        {"the comment's end removed",
         [&](QTextCursor& c) {
             select(c, "*/ float", "*/");
             c.removeSelectedText();
         }},
        {"a comment opened on the first line", [](QTextCursor& c) { c.insertText("/*"); }},
        {"lines with an open comment pasted",
         [&](QTextCursor& c) {
             select(c, "void", "void");
             // Drops the selection and leaves the caret in front of "void", so the insertion adds
             // text without removing the word.
             c.setPosition(c.selectionStart());
             c.insertText("x;\n/* a\nb\n");
         }},
        {"two lines joined inside the comment",
         [&](QTextCursor& c) {
             select(c, "still", "still");
             c.setPosition(c.selectionStart());
             // The caret stands at the start of "still", so this deletes the line break before it
             // and joins the two lines.
             c.deletePreviousChar();
         }},
        {"lines across the comment replaced",
         [&](QTextCursor& c) {
             select(c, "open", "float");
             c.insertText("int e");
         }},
        {"the comment's end removed and the removal undone",
         [&](QTextCursor& c) {
             select(c, "*/ float", "*/");
             c.removeSelectedText();
             // Undo changes the document without any typing, and the states and colours must
             // follow that too.
             c.document()->undo();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument edited;
        edited.setDocumentLayout(new QPlainTextDocumentLayout(&edited));
        TGlslSyntaxHighlighter adapter(GetGlslData().Highlighter(), &edited);
        edited.setPlainText(text);
        QTextCursor cursor(&edited);
        c.edit(cursor);

        QTextDocument fresh;
        fresh.setDocumentLayout(new QPlainTextDocumentLayout(&fresh));
        TGlslSyntaxHighlighter freshAdapter(GetGlslData().Highlighter(), &fresh);
        fresh.setPlainText(edited.toPlainText());
        // The loop below steps through both documents but tests only the first, so unequal counts
        // must stop the test here.
        ASSERT_EQ(edited.blockCount(), fresh.blockCount());
        for (QTextBlock a = edited.firstBlock(), b = fresh.firstBlock(); a.isValid();
             a = a.next(), b = b.next()) {
            EXPECT_EQ(TGlslSyntaxHighlighter::LineState(a), TGlslSyntaxHighlighter::LineState(b))
                << "line " << a.blockNumber() + 1;
            EXPECT_TRUE(a.layout()->formats() == b.layout()->formats()) << "line " << a.blockNumber() + 1;
        }
    }
}

// A text of `lines` lines, all inside one block comment but the first line's start and the last line's
// end: "vec4 a; /*", "vec4 inside;" ..., "*/ vec4".
QString CommentedText(int lines)
{
    // One opening line, `lines` - 2 inner lines and a closing line without a line break make
    // exactly `lines` blocks. The count must be at least 2.
    QString text = "vec4 a; /*\n";
    for (int i = 1; i < lines - 1; ++i)
        text += "vec4 inside;\n";
    return text + "*/ vec4";
}

// The blocks a paint of the whole viewport draws.
std::vector<QTextBlock> ShownBlocks(const TSynEdit& editor)
{
    std::vector<QTextBlock> shown;
    const int height = editor.viewport()->height();
    for (QTextBlock block = editor.cursorForPosition(QPoint(0, 0)).block(); block.isValid();
         block = block.next()) {
        // Rectangles are relative to the viewport. A line that starts inside it but is cut off at
        // the bottom still counts as shown, and the walk ends at the first line that starts below.
        if (editor.cursorRect(QTextCursor(block)).top() > height)
            break;
        shown.push_back(block);
    }
    return shown;
}

class LargeText : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.resize(400, 300);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.setPlainText(CommentedText(Lines));
        // Read before processEvents() lets the first paint run, so the lines coloured by that
        // paint count in PagingColoursEachLineOnce.
        colouredBefore = adapter.LinesColoured();
        QCoreApplication::processEvents();
    }
    // Each line a paint drew is coloured.
    void ExpectShownColoured()
    {
        for (const QTextBlock& block : ShownBlocks(editor))
            EXPECT_TRUE(TGlslSyntaxHighlighter::IsColoured(block)) << "line " << block.blockNumber() + 1;
    }

    // Tied to the adapter's own limit, so the text stays too long to be coloured in one go if that
    // limit changes.
    static constexpr int Lines = 3 * TGlslSyntaxHighlighter::EagerBlocks;
    TSynEdit editor;
    // Declared after the editor because it attaches to the editor's document. Members are
    // destroyed in reverse order, so the adapter goes before the document does.
    TGlslSyntaxHighlighter adapter{GetGlslData().Highlighter(), editor.document()};
    const QTextDocument& document = *editor.document();
    long long colouredBefore = 0; // when the text was set
};

TEST_F(LargeText, IsColouredAsItComesIntoView)
{
    // Every line knows its comment state at once; the colours come with the paint, for the lines shown.
    EXPECT_EQ(TGlslSyntaxHighlighter::LineState(document.lastBlock().previous()), 1);
    EXPECT_EQ(TGlslSyntaxHighlighter::LineState(document.lastBlock()), 0);
    ExpectKinds(document, 0, "TTTTIISICC");
    ExpectKinds(document, 1, "CCCCCCCCCCCC");
    ExpectShownColoured();
    EXPECT_FALSE(TGlslSyntaxHighlighter::IsColoured(document.lastBlock()));
    EXPECT_TRUE(document.lastBlock().layout()->formats().isEmpty());

    // A line typed into the part not shown yet is coloured at once, from the state above it.
    QTextCursor cursor(document.findBlockByNumber(Lines - 2));
    // The cursor stands at the start of the line before the last, so the twelve characters of
    // "vec4 inside;" become thirteen, all within the comment.
    cursor.insertText("x");
    ExpectKinds(document, Lines - 2, "CCCCCCCCCCCCC");

    // Ctrl+End shows the end: those lines get their colours, the middle still waits.
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ExpectKinds(document, Lines - 1, "CCITTTT");
    ExpectKinds(document, Lines - 3, "CCCCCCCCCCCC");
    ExpectShownColoured();
    // Ctrl+End jumps there without painting the lines in between, so the middle has had no reason
    // to be coloured.
    EXPECT_FALSE(TGlslSyntaxHighlighter::IsColoured(document.findBlockByNumber(Lines / 2)));

    // Closing the comment on the first line changes the state of every line below it: the few next to
    // the edit are coloured at once, the rest wait again and are coloured as they are shown.
    QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_End);
    QTest::keyClicks(&editor, "*/");
    QCoreApplication::processEvents();
    EXPECT_EQ(TGlslSyntaxHighlighter::LineState(document.firstBlock()), 0);
    ExpectKinds(document, 1, "TTTTIIIIIIIS");
    ExpectShownColoured();
    EXPECT_EQ(TGlslSyntaxHighlighter::LineState(document.lastBlock()), 0);
    EXPECT_FALSE(TGlslSyntaxHighlighter::IsColoured(document.lastBlock()));
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ExpectKinds(document, Lines - 1, "SSITTTT");
    ExpectShownColoured();
}

TEST_F(LargeText, PagingColoursEachLineOnce)
{
    // Down to the end and back: every page is painted, every line coloured, none twice.
    while (editor.CaretLine() < Lines) {
        QTest::keyClick(&editor, Qt::Key_PageDown);
        // Lets this page be painted before the next key. Otherwise several page moves could end in
        // one paint and the lines between them would never be shown.
        QCoreApplication::processEvents();
        ExpectShownColoured();
    }
    while (editor.CaretLine() > 1) {
        QTest::keyClick(&editor, Qt::Key_PageUp);
        QCoreApplication::processEvents();
    }
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next())
        ASSERT_TRUE(TGlslSyntaxHighlighter::IsColoured(block)) << "line " << block.blockNumber() + 1;
    // The way back up paints the pages again. Any line coloured a second time would push the count
    // above the number of lines.
    EXPECT_EQ(adapter.LinesColoured() - colouredBefore, Lines);
}

TEST(GlslSyntaxHighlighter, AnAttributeChangeRecoloursEveryEditorOnce)
{
    // A reference into the shared highlighter, not a copy, so the setters below reach both
    // adapters. The old values are kept to be restored at the end.
    TSynHighlighterAttributes& type = GetGlslData().Highlighter().TypeAttri();
    const TColor oldForeground = type.Foreground();
    const TFontStyles oldStyle = type.Style();
    const TColor oldBackground = type.Background();

    std::unique_ptr<TSynEdit> editors[2];
    std::unique_ptr<TGlslSyntaxHighlighter> adapters[2];
    long long before[2];
    for (int i = 0; i < 2; ++i) {
        editors[i] = std::make_unique<TSynEdit>();
        adapters[i] =
            std::make_unique<TGlslSyntaxHighlighter>(GetGlslData().Highlighter(), editors[i]->document());
        editors[i]->setPlainText("vec4 v;\nfloat f;\nint i;");
        editors[i]->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editors[i].get()));
        // Read once the window is exposed, so the first colouring of the text is not counted.
        before[i] = adapters[i]->LinesColoured();
    }

    type.SetForeground(0x00FF00);
    type.SetStyle(fsItalic);
    type.SetBackground(0x000010);
    for (int i = 0; i < 2; ++i) {
        // The new colours may arrive only through the event loop, so this keeps processing events
        // until they show or the time runs out.
        QTRY_COMPARE(FormatAt(*editors[i]->document(), 0, 0).foreground().color(), QColor(0, 255, 0));
        EXPECT_TRUE(FormatAt(*editors[i]->document(), 1, 0).fontItalic());
        EXPECT_EQ(FormatAt(*editors[i]->document(), 2, 2).background().color(), QColor(16, 0, 0));
    }
    // Gives a surplus second pass time to happen, so that it would show up in the counts below.
    QTest::qWait(50);
    // Three changes in a row, one pass over the three lines.
    EXPECT_EQ(adapters[0]->LinesColoured() - before[0], 3);
    EXPECT_EQ(adapters[1]->LinesColoured() - before[1], 3);

    // The attribute outlives this test, and leaving it changed would alter the colours in tests
    // that run later.
    type.SetForeground(oldForeground);
    type.SetStyle(oldStyle);
    type.SetBackground(oldBackground);
    QCoreApplication::processEvents();
}

// --- the editor window ---------------------------------------------------------------------------------

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // Being a QObject, the counter is taken off the widget's filter list when it is destroyed, so
    // it can be a local variable.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints;
        // Returning false passes the event on, so the widget still paints and counting doesn't
        // change what is measured.
        return false;
    }
};

class EditorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.resize(700, 500);
        ASSERT_TRUE(ShowActive(form));
        editor.setFocus();
    }

    TFragmentShaderEditorForm form{nullptr};
    // Bound to the editor the form creates, so it must be declared after the form, whose
    // constructor has to have run by then.
    TSynEdit& editor = *form.SynEdit;
};

TEST_F(EditorWindow, AnIdleEditorPaintsNothingAfterCtrlEndInALargeFile)
{
    TempDir folder;
    const std::filesystem::path file = folder / "large.frag";
    {
        // The inner block ends the stream's life, which flushes and closes the file before
        // OpenFile reads it. Binary mode keeps each line break a single "\n".
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 20000; ++i)
            out << "float v" << i << " = " << i << ".0; // line " << i << "\n";
        // No line break follows, so 20000 lines plus this one make 20001, and its block number is
        // 20000.
        out << "vec4 last;";
    }
    form.OpenFile(QString::fromStdString(file.string()));
    ASSERT_EQ(editor.LineCount(), 20001);
    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    // Lets the paints and colouring caused by the jump finish, so they don't fall into the counted
    // second.
    QTest::qWait(200);
    ExpectKinds(*editor.document(), 20000, "TTTTIIIIIS");

    // With no input for a second, at most the caret's blinking is painted.
    PaintCounter counter(editor.viewport());
    QTest::qWait(1000);
    EXPECT_LE(counter.Paints, 3);
}

// The x of the leftmost pixel of the rows [top, bottom) that is not the background, or -1.
int LeftmostInk(const QImage& image, int top, int bottom, QColor background)
{
    // Goes column by column from the left, so the first hit is the leftmost. Rows are cut to the
    // image, and a pixel counts only if its grey value is more than 80 away from the background's,
    // which leaves out faint shades.
    for (int x = 0; x < image.width(); ++x)
        for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(background.rgb())) > 80)
                return x;
    return -1;
}

TEST_F(EditorWindow, IndentedLinesAreDrawnAndClickedWhereTheirTextIs)
{
    QApplication::clipboard()->setText("float half(float x)\n"
                                       "{\n"
                                       "    float y = x * 0.5;\n"
                                       "    return y;\n"
                                       "}\n");
    editor.clear();
    QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&editor, Qt::Key_Tab);
    EXPECT_EQ(editor.toPlainText(), "    float half(float x)\n"
                                    "    {\n"
                                    "    float y = x * 0.5;\n"
                                    "    return y;\n"
                                    "}\n");

    // What the screen shows: lines 3 and 4 start after their four blanks, line 5 at the margin.
    const QPoint origin = editor.viewport()->mapTo(&form, QPoint(0, 0));
    const QColor background = editor.viewport()->palette().color(QPalette::Base);
    // Takes line and column counted from one and returns the caret rectangle in front of that
    // character, in viewport coordinates.
    auto cell = [&](int line, int column) {
        QTextCursor cursor(editor.document()->findBlockByNumber(line - 1));
        cursor.setPosition(cursor.position() + column - 1);
        return editor.cursorRect(cursor);
    };
    auto inkOfLine = [&](int line) {
        // Grabs the window from the screen instead of asking the editor to render itself, so the
        // check sees what was really drawn there.
        const QImage image = form.screen()->grabWindow(form.winId()).toImage();
        // The image is in device pixels while Qt's rectangles are in logical ones. At a ratio of
        // 2, a logical x of 30 is pixel 60, so positions are multiplied going in and divided
        // coming out.
        const qreal scale = image.devicePixelRatio();
        const QRect row = cell(line, 1).translated(origin);
        // Starts at the viewport's left edge, so the line numbers in the gutter are not taken for
        // text.
        const QImage strip =
            image.copy(QRect(origin.x() * scale, 0, editor.viewport()->width() * scale, image.height()));
        // Looks only at the middle half of the row. In a row 16 high, 4 are left out at the top
        // and at the bottom, which keeps out strokes from neighbouring lines.
        const int x = LeftmostInk(strip, static_cast<int>((row.top() + row.height() / 4) * scale),
                                  static_cast<int>((row.bottom() - row.height() / 4) * scale), background);
        return x < 0 ? -1 : static_cast<int>(x / scale);
    };
    const int charWidth = editor.fontMetrics().horizontalAdvance(u'x');
    for (int line : {3, 4}) {
        const int textLeft = cell(line, 5).left();
        // Tried again until it holds, since the screen can lag behind the edit. The ink must start
        // within the first character after the blanks, with one pixel to spare on the left for
        // smoothed edges.
        QTRY_VERIFY(inkOfLine(line) >= textLeft - 1 && inkOfLine(line) < textLeft + charWidth);
    }
    EXPECT_LT(inkOfLine(5), cell(5, 1).left() + charWidth);

    // A click on the seventh column of line 3 puts the caret there.
    const QRect seventh = cell(3, 7);
    // A quarter of a character in from the left edge is closer to column 7 than to column 8, so
    // the caret has to land in front of the clicked character.
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {},
                      QPoint(seventh.left() + charWidth / 4, seventh.center().y()));
    EXPECT_EQ(editor.CaretLine(), 3);
    EXPECT_EQ(editor.CaretColumn(), 7);
}

} // namespace
