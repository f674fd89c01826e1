// The colours dialog: real clicks on its list, drop-downs, swatches and check boxes change the program's
// one highlighter, and the open shader editors show the change.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uGlslSyntaxHighlighter.h"
#include "ui/editing/uSynEdit.h"
#include "ui/editing/uVertexShaderEditorForm.h"
#include "ui/settings/uSyntaxHighlightSettingsForm.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QColorDialog>
#include <QListWidget>
#include <QTextBlock>
#include <QTextLayout>

#include <array>

namespace {

// Puts the ten attributes back as they were, so later tests see the loaded database.
class AttributesGuard {
public:
    // Copies the values of each attribute, not pointers to it. Each test declares its guard before
    // touching the highlighter and before any form or editor, so the guard saves unchanged values
    // and is destroyed last.
    AttributesGuard()
    {
        for (int i = 0; i < TSynHighlighterGLSL::AttributeTotal; ++i) {
            const TSynHighlighterAttributes* a = GetGlslData().Highlighter().AttributeByIndex(i);
            m_saved[static_cast<std::size_t>(i)] = {a->Foreground(), a->Background(), a->Style()};
        }
    }
    // Runs on every way out of a test, including the early return of a failed ASSERT. It writes
    // into the same attribute objects through their setters, so references to them stay valid.
    ~AttributesGuard()
    {
        for (int i = 0; i < TSynHighlighterGLSL::AttributeTotal; ++i) {
            TSynHighlighterAttributes* a = GetGlslData().Highlighter().AttributeByIndex(i);
            const Saved& s = m_saved[static_cast<std::size_t>(i)];
            a->SetForeground(s.foreground);
            a->SetBackground(s.background);
            a->SetStyle(s.style);
        }
    }

private:
    struct Saved {
        TColor foreground, background;
        TFontStyles style;
    };
    std::array<Saved, TSynHighlighterGLSL::AttributeTotal> m_saved{};
};

// Reads the format ranges attached to the first line's layout, not the formats stored in the
// document's text. The offset counts from the start of that line, a range excludes its end, and
// the first range that covers the offset wins. Where none does, the result is an empty format with
// no brush set.
QTextCharFormat FormatAt(const QTextDocument& document, int offset)
{
    for (const QTextLayout::FormatRange& range : document.firstBlock().layout()->formats())
        if (offset >= range.start && offset < range.start + range.length)
            return range.format;
    return {};
}

// The item's rectangle is in viewport coordinates, so the viewport gets the click. Nothing is
// scrolled here: the row must exist and already be in view.
void ClickRow(QListWidget& list, int row)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
}

// Clicks a check box on its indicator.
void ClickBox(QCheckBox& box)
{
    // A check box may be wider than its indicator and label, and a click in the empty part does
    // not toggle it, hence a point near the left edge instead of the centre.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, box.height() / 2));
}

// Opens the drop-down and clicks the entry named `name` in its popup.
void ChooseEntry(QComboBox& combo, const QString& name)
{
    QTest::mouseClick(&combo, Qt::LeftButton);
    QAbstractItemView* view = combo.view();
    // A failed ASSERT leaves only this helper; the calling test carries on and fails at its own
    // checks.
    ASSERT_TRUE(WaitUntil([view] { return view->isVisible(); }));
    // The popup ignores a release that comes sooner than a double click after it opened.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const int row = combo.findText(name);
    ASSERT_GE(row, 0) << name.toStdString();
    const QModelIndex index = combo.model()->index(row, 0);
    // Scrolling has to come first, because visualRect depends on the current scroll position and
    // an entry further down would lie outside the viewport.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    // Waiting for the popup to close keeps it from catching the test's next click.
    ASSERT_TRUE(WaitUntil([view] { return !view->isVisible(); }));
}

// Two shader editors with a declaration and a comment: "foo" is an identifier at 6, the comment at 11.
struct TwoEditors {
    TwoEditors()
    {
        for (TVertexShaderEditorForm* editor : {&first, &second}) {
            editor->SynEdit->setPlainText("float foo; // c");
            editor->show();
        }
    }
    // Polls until both editors pass in the same round, so highlighting that arrives through the
    // event loop is not missed. The check may run many times and must have no side effects.
    bool Both(const std::function<bool(const QTextCharFormat&)>& check, int offset)
    {
        return WaitUntil([&] {
            return check(FormatAt(*first.SynEdit->document(), offset)) &&
                   check(FormatAt(*second.SynEdit->document(), offset));
        });
    }
    TVertexShaderEditorForm first{nullptr};
    TVertexShaderEditorForm second{nullptr};
};

} // namespace

TEST(HighlightSettings, ShowsTheAttributesWithTheirCaptions)
{
    AttributesGuard guard;
    TSyntaxHighlightSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    EXPECT_EQ(form.windowTitle(), StringText(62));
    const QStringList expected = {"Comment",  "Identifier", "Number",  "Variable",           "Constant",
                                  "Function", "Type",       "Keyword", "Compiler directive", "Symbol"};
    // This has to be an ASSERT: the loop below dereferences item(row), which is null past the end
    // of the list.
    ASSERT_EQ(form.AttribLB->count(), expected.size());
    for (int row = 0; row < expected.size(); ++row)
        EXPECT_EQ(form.AttribLB->item(row)->text(), expected[row]);
    // Every showing starts on the first row with its values.
    EXPECT_EQ(form.AttribLB->currentRow(), 0);
    // Comparing addresses shows that the dialog works on the highlighter's own attribute and not
    // on a copy.
    EXPECT_EQ(form.SelectedAttribute(), &GetGlslData().Highlighter().CommentAttri());

    // Row 9 is "Symbol": its colours and styles show.
    TSynHighlighterAttributes& symbol = GetGlslData().Highlighter().SymbolAttri();
    // Colours are stored as 0xBBGGRR, so 0x0000FF is red and 0x00FF00 is lime. They are set after
    // the dialog opened, so the click on the row has to read them afresh.
    symbol.SetForeground(0x0000FF);
    symbol.SetBackground(0x00FF00);
    symbol.SetStyle(fsItalic | fsStrikeOut);
    ClickRow(*form.AttribLB, 9);
    EXPECT_EQ(form.SelectedAttribute(), &symbol);
    EXPECT_EQ(form.ColorPB->Color(), 0x0000FF);
    EXPECT_EQ(form.ColorCB->currentText(), "clRed");
    EXPECT_EQ(form.BkgrdColorPB->Color(), 0x00FF00);
    EXPECT_EQ(form.BkgrdColorCB->currentText(), "clLime");
    EXPECT_FALSE(form.StyleBoldCB->isChecked());
    EXPECT_TRUE(form.StyleItalicCB->isChecked());
    EXPECT_FALSE(form.StyleUnderlineCB->isChecked());
    // Showing an attribute changes nothing in it, not even the strike-out bit the dialog does not show.
    EXPECT_EQ(symbol.Style(), fsItalic | fsStrikeOut);
    EXPECT_EQ(symbol.Foreground(), 0x0000FF);
}

TEST(HighlightSettings, IdentifierBackgroundReachesEveryEditorAndThePreview)
{
    AttributesGuard guard;
    TwoEditors editors;
    TSyntaxHighlightSettingsForm form;
    int backgroundCalls = 0;
    form.OnEditorBackgroundChanged = [&backgroundCalls] { ++backgroundCalls; };
    ASSERT_TRUE(ShowActive(form));

    ClickRow(*form.AttribLB, 1);
    ASSERT_EQ(form.SelectedAttribute(), &GetGlslData().Highlighter().IdentifierAttri());
    // Drops calls made while the dialog opened and the row was selected, so that the count covers
    // only the colour choice.
    backgroundCalls = 0;
    ChooseEntry(*form.BkgrdColorCB, "clRed");

    EXPECT_EQ(GetGlslData().Highlighter().IdentifierAttri().Background(), 0x0000FF);
    EXPECT_EQ(form.BkgrdColorPB->Color(), 0x0000FF);
    EXPECT_GE(backgroundCalls, 1);
    // The preview is read at once, without polling, so it must already be updated when the choice
    // returns.
    EXPECT_EQ(form.SynEdit->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_TRUE(editors.Both(
        [](const QTextCharFormat& f) { return f.background().color() == QColor(255, 0, 0); }, 6));

    // The background of another attribute leaves the editors' background alone.
    ClickRow(*form.AttribLB, 0);
    backgroundCalls = 0;
    ChooseEntry(*form.BkgrdColorCB, "clYellow");
    EXPECT_EQ(GetGlslData().Highlighter().CommentAttri().Background(), 0x00FFFF);
    EXPECT_EQ(backgroundCalls, 0);
    EXPECT_EQ(form.SynEdit->palette().color(QPalette::Base), QColor(255, 0, 0));
}

TEST(HighlightSettings, TheNoColourEntryStoresNoColourAndEditorsUseTheirDefault)
{
    AttributesGuard guard;
    TwoEditors editors;
    GetGlslData().Highlighter().CommentAttri().SetForeground(0x008000);
    TSyntaxHighlightSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    // Waits for the green (0x008000 has 0x80 = 128 in its middle byte) to arrive first; otherwise
    // its later absence could mean that it had never been shown.
    ASSERT_TRUE(editors.Both(
        [](const QTextCharFormat& f) { return f.foreground().color() == QColor(0, 128, 0); }, 11));

    ClickRow(*form.AttribLB, 0);
    ChooseEntry(*form.ColorCB, "clNone");
    // 536870911 is 0x1FFFFFFF, which lies above every 24-bit colour and so cannot be mistaken for
    // one.
    EXPECT_EQ(GetGlslData().Highlighter().CommentAttri().Foreground(), 536870911);
    // Tests for the property and not for a colour, since a missing brush also reads as black.
    EXPECT_TRUE(editors.Both(
        [](const QTextCharFormat& f) { return !f.hasProperty(QTextFormat::ForegroundBrush); }, 11));

    // The default colour is no colour as well.
    ChooseEntry(*form.ColorCB, "clGreen");
    // A real colour has to be stored in between, or the value left by "clNone" would satisfy the
    // last check even if "clDefault" did nothing.
    EXPECT_EQ(GetGlslData().Highlighter().CommentAttri().Foreground(), 0x008000);
    ChooseEntry(*form.ColorCB, "clDefault");
    EXPECT_EQ(GetGlslData().Highlighter().CommentAttri().Foreground(), 536870911);
}

TEST(HighlightSettings, StyleBoxesSetTheirBitAndACancelledColourDialogChangesNothing)
{
    AttributesGuard guard;
    TSynHighlighterAttributes& function = GetGlslData().Highlighter().FuncAttri();
    // Strike-out has no check box, so it must survive each click below: bold goes, then underline
    // and italic join it.
    function.SetStyle(fsBold | fsStrikeOut);
    function.SetForeground(0x800000);
    TSyntaxHighlightSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickRow(*form.AttribLB, 5);
    ASSERT_EQ(form.SelectedAttribute(), &function);
    ASSERT_TRUE(form.StyleBoldCB->isChecked());

    ClickBox(*form.StyleBoldCB);
    EXPECT_EQ(function.Style(), fsStrikeOut);
    ClickBox(*form.StyleUnderlineCB);
    EXPECT_EQ(function.Style(), fsStrikeOut | fsUnderline);
    ClickBox(*form.StyleItalicCB);
    EXPECT_EQ(function.Style(), fsStrikeOut | fsUnderline | fsItalic);

    bool asked = false;
    // The handler is set up before the click because the click does not return until the modal
    // dialog has closed.
    WhenModal<QColorDialog>([&asked](QColorDialog* dialog) {
        asked = true;
        // Picks a colour other than the stored one, so that a cancel which still applied it would
        // show.
        dialog->setCurrentColor(Qt::red);
        dialog->reject();
    });
    QTest::mouseClick(form.ColorPB, Qt::LeftButton);
    // Without this, an unchanged colour would also pass if no dialog had opened.
    EXPECT_TRUE(asked);
    EXPECT_EQ(function.Foreground(), 0x800000);
    EXPECT_EQ(form.ColorPB->Color(), 0x800000);

    // Confirmed, the chosen colour becomes the foreground.
    WhenModal<QColorDialog>([](QColorDialog* dialog) {
        // Three different components reveal swapped channels: red 1, green 2 and blue 3 must be
        // stored as 0x030201.
        dialog->setCurrentColor(QColor(1, 2, 3));
        dialog->accept();
    });
    QTest::mouseClick(form.ColorPB, Qt::LeftButton);
    EXPECT_EQ(function.Foreground(), 0x030201);
    EXPECT_EQ(form.ColorPB->Color(), 0x030201);
}
