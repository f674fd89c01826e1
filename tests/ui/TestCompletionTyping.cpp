// Completion typed at with real keys: it offers, and never replaces what the user typed unless the
// user picked the item; the text's own names come first; the popup and the overview step aside.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uOverloadOverview.h"
#include "ui/editing/uSynCompletion.h"
#include "ui/editing/uSynEdit.h"

#include <QDialog>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

namespace {

class CompletionTyping : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ShowActive(form));
        form.SynEdit->setFocus();
        form.SynEdit->clear();
    }
    // Types `text` key by key as a person does; "\n" is the Enter key.
    void Type(const QString& text)
    {
        for (const QChar c : text) {
            if (c == u'\n')
                QTest::keyClick(form.SynEdit, Qt::Key_Return);
            else
                QTest::keyClicks(form.SynEdit, QString(c));
        }
    }
    void Key(Qt::Key key) { QTest::keyClick(form.SynEdit, key); }
    QString Line() const { return form.SynEdit->CaretLineText(); }
    void SetText(const QString& text)
    {
        form.SynEdit->setPlainText(text);
        form.SynEdit->moveCursor(QTextCursor::End);
    }
    QStringList Shown() const
    {
        QStringList shown;
        for (int i = 0; i < form.SynCompletion->ShownCount(); ++i)
            shown << form.SynCompletion->ShownInsertText(i);
        return shown;
    }
    QListView* List() const { return form.SynCompletion->findChild<QListView*>(); }
    // Waits until the quiet time after the last change has found the text's names again.
    bool WaitForNames(const std::string& name)
    {
        return WaitUntil([&] {
            for (const TSourceName& source : form.SourceNames())
                if (source.Name == name)
                    return true;
            return false;
        });
    }

    TFragmentShaderEditorForm form{nullptr};
};

} // namespace

TEST_F(CompletionTyping, TypedTextIsKeptWhenThePopupIsNotTouched)
{
    const char* cases[] = {
        "float e = d;",                     // was «default;»
        "y = max(a, b);",                   // was «binding);»
        "x.",                               // was «xfb_buffer.» and the whole default list
        "x.\n",                             // Enter after that «.» inserted «active»
        "v = vec2(tex.s, tex.t);",          // swizzles after a plain variable
        "#ifdef GL_ES\n#endif\nelse\n",     // a word typed whole and Enter: a new line
        "c = vec4(1.0e5, 0x1F, 2.0f, .5);", // numbers
        "// float d = d; x.y(\n",           // a comment
    };
    for (const char* text : cases) {
        form.SynEdit->clear();
        Type(text);
        EXPECT_EQ(form.SynEdit->toPlainText(), text);
        form.SynCompletion->Close();
    }
    // No list opens after a «.» that follows no struct.
    form.SynEdit->clear();
    Type("x.");
    EXPECT_FALSE(form.SynCompletion->IsOpen());
}

TEST_F(CompletionTyping, AChosenItemCompletes)
{
    // Picked with the keys.
    Type("d");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    const QStringList shown = Shown();
    ASSERT_GE(shown.size(), 3);
    Key(Qt::Key_Down);
    Type(";");
    EXPECT_EQ(form.SynEdit->toPlainText(), shown.at(1) + ";");

    // Picked with the mouse.
    form.SynEdit->clear();
    Type("d");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    QTest::qWait(20);
    QListView* list = List();
    const QRect row = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(form.SynCompletion->SelectedInsertText(), shown.at(2));
    Type(")");
    EXPECT_EQ(form.SynEdit->toPlainText(), shown.at(2) + ")");

    // Typing on after a pick filters anew: the pick no longer counts.
    form.SynEdit->clear();
    Type("d");
    Key(Qt::Key_Down);
    Type("e;");
    EXPECT_EQ(form.SynEdit->toPlainText(), "de;");
}

TEST_F(CompletionTyping, ATypedNameIsNormalisedAndArraysGetTheirBrackets)
{
    Type("gl_lightsource[0].");
    EXPECT_EQ(form.SynEdit->toPlainText(), "gl_LightSource[0].");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    EXPECT_EQ(form.ListMode, TBasicEditorForm::TListMode::Members);

    form.SynEdit->clear();
    Type("gl_LightSource.");
    EXPECT_EQ(form.SynEdit->toPlainText(), "gl_LightSource[].");
    EXPECT_TRUE(form.SynCompletion->IsOpen());
}

TEST_F(CompletionTyping, TheTextsOwnNamesComeFirst)
{
    SetText("uniform vec4 diffuseTint;\nfloat dimmer, Color;\nstruct Dish { vec3 dint; };\n#define DIM 2\n"
            "void shade(float dist) {}\ngl_LightSourceParameters lamp;\n");
    ASSERT_TRUE(WaitForNames("diffuseTint"));

    Type("di");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    const QStringList shown = Shown();
    ASSERT_GE(shown.size(), 6);
    EXPECT_EQ(shown.mid(0, 5), (QStringList{"DIM", "Dish", "diffuseTint", "dimmer", "dist"}));
    EXPECT_FALSE(shown.contains("dint")); // a member is no name of its own
    EXPECT_TRUE(shown.contains("distance"));
    EXPECT_GT(shown.indexOf("distance"), 4);
    EXPECT_TRUE(List()->model()->index(0, 0).data().toString().endsWith(StringText(197, "(in this text)")));
    EXPECT_FALSE(List()->model()->index(5, 0).data().toString().endsWith(StringText(197, "(in this text)")));
    Key(Qt::Key_Escape);

    // Names in another case are other names: «color» stays «color».
    Type(" = color;");
    EXPECT_TRUE(Line().endsWith("di = color;"));

    // A declared variable of a database struct has its members after ".".
    Type("\nlamp.");
    EXPECT_TRUE(form.SynCompletion->IsOpen());
    EXPECT_EQ(form.ListMode, TBasicEditorForm::TListMode::Members);
    Key(Qt::Key_Escape);

    // Found again after the typing pauses, not on every key.
    Type("\nfloat later;");
    EXPECT_FALSE(std::any_of(form.SourceNames().begin(), form.SourceNames().end(),
                             [](const TSourceName& name) { return name.Name == "later"; }));
    ASSERT_TRUE(WaitForNames("later"));
    Type("\nlat");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    EXPECT_EQ(Shown().first(), "later");
}

TEST_F(CompletionTyping, NoPopupInCommentsOrNumbers)
{
    const struct {
        const char* before; // set as text
        const char* typed;  // then typed
        bool opens;
    } cases[] = {
        {"", "ma", true}, // the control: in code it opens
        {"", "// ma", false},
        {"", "/* ma", false},
        {"/* a comment\n", "ma", false},
        {"/* closed */ ", "ma", true},
        {"", "x = 1e", false},
        {"", "x = 0x1F", false},
        {"", "x = 2.0f", false},
        {"", "// #", false},
        {"", "#", true},
    };
    for (const auto& c : cases) {
        SetText(c.before);
        Type(c.typed);
        EXPECT_EQ(form.SynCompletion->IsOpen(), c.opens) << c.before << c.typed;
        EXPECT_EQ(form.SynEdit->toPlainText(), QString(c.before) + c.typed);
        form.SynCompletion->Close();
    }
}

// Shows the window and waits until it has the keyboard: a dialog counts as active with its parent
// before the window system has moved the focus to it.
bool TakeFocus(QWidget& window)
{
    window.show();
    window.activateWindow();
    window.raise();
    return WaitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); });
}

TEST_F(CompletionTyping, PopupAndOverviewCloseWhenTheWindowLosesTheFocus)
{
    QWidget other;
    other.resize(200, 100);
    QDialog dialog(&form);
    dialog.resize(200, 100);
    for (QWidget* thief : {&other, static_cast<QWidget*>(&dialog)}) {
        SCOPED_TRACE(thief == &other ? "another window" : "a dialog");
        ASSERT_TRUE(TakeFocus(form));
        form.SynEdit->setFocus();
        form.SynEdit->clear();
        Type("mix(");
        ASSERT_TRUE(WaitUntil([&] { return form.Overview->isVisible(); }, 3000));
        ASSERT_TRUE(TakeFocus(*thief));
        EXPECT_FALSE(form.Overview->isVisible());
        thief->hide();

        ASSERT_TRUE(TakeFocus(form));
        form.SynEdit->setFocus();
        Type("a");
        ASSERT_TRUE(form.SynCompletion->IsOpen());
        ASSERT_TRUE(TakeFocus(*thief));
        EXPECT_FALSE(form.SynCompletion->IsOpen());
        EXPECT_FALSE(form.SynCompletion->isVisible());
        thief->hide();
    }
}

TEST_F(CompletionTyping, TheOverviewStaysOnTheScreenAtTheTop)
{
    // The function with the most overloads, in a font so large that its lines cannot all fit above or
    // below any caret, and the caret on the screen's first line.
    const TglslFunction* widest = nullptr;
    for (const auto& function : GetGlslData().Functions)
        if (form.FindFunction(QString::fromStdString(function->Name)) == function.get() &&
            (!widest || function->Count() > widest->Count()))
            widest = function.get();
    ASSERT_NE(widest, nullptr);
    const QRect area = form.screen()->availableGeometry();
    QFont font = form.SynEdit->font();
    font.setPixelSize(std::max(12, area.height() / widest->Count()));
    form.SynEdit->setFont(font);
    form.move(area.left() + 50, area.top());
    ASSERT_TRUE(ShowActive(form));

    Type(QString::fromStdString(widest->Name));
    Key(Qt::Key_Escape);
    Type("(");
    TOverloadOverview& overview = *form.Overview;
    ASSERT_TRUE(WaitUntil([&] { return overview.isVisible(); }, 3000));
    EXPECT_GE(overview.geometry().top(), area.top());
    EXPECT_LE(overview.geometry().bottom(), area.bottom());
    ASSERT_LT(overview.VisibleLines(), static_cast<int>(overview.Lines().size()));
    EXPECT_TRUE(overview.ScrollBar()->isVisible());
    overview.ScrollBar()->setValue(overview.ScrollBar()->maximum());
    EXPECT_EQ(overview.FirstLine() + overview.VisibleLines(), static_cast<int>(overview.Lines().size()));
}

TEST_F(CompletionTyping, ThePopupStaysOnTheScreen)
{
    // Fifteen rows of this font are taller than the screen, on either side of the caret.
    const QRect area = form.screen()->availableGeometry();
    QFont font = form.SynEdit->font();
    font.setPixelSize(area.height() / 8);
    form.SynEdit->setFont(font);
    form.SynCompletion->setFont(font);
    form.setGeometry(area.left() + 50, area.top() + area.height() / 3, 800, area.height() / 3);
    ASSERT_TRUE(ShowActive(form));
    Type("m");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    ASSERT_GT(form.SynCompletion->ShownCount(), 3);
    const QRect popup = form.SynCompletion->geometry();
    EXPECT_GE(popup.top(), area.top());
    EXPECT_LE(popup.bottom(), area.bottom());
    EXPECT_GE(List()->height(), List()->sizeHintForRow(0)); // at least one row still shows
}
