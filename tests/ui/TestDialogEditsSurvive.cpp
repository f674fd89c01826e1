// Edits made in the language database dialogs reach the database file when the program quits: each
// dialog makes one change with real clicks and keys, the database is freed as at the program's exit, and
// the file is read back with the core reader.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "support/DefaultDatabase.h"
#include "support/TempDir.h"
#include "ui/settings/uConstantsSettingsForm.h"
#include "ui/settings/uDirectivesSettingsForm.h"
#include "ui/settings/uFunctionsSettingsForm.h"
#include "ui/settings/uKeywordsSettingsForm.h"
#include "ui/settings/uParseStringForm.h"
#include "ui/settings/uStringsSettingsForm.h"
#include "ui/settings/uSyntaxHighlightSettingsForm.h"
#include "ui/settings/uTypesSettingsForm.h"
#include "ui/settings/uVariablesSettingsForm.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

namespace fs = std::filesystem;

// The process-wide database on a fresh copy of the default files for one test; the shared one comes
// back afterwards.
class FreshDatabase {
public:
    // Takes the folder two levels above the open database's file, the same kind of root folder
    // that UseTestDatabase() is given: root/sub/file gives root. It has to be read here, because
    // after the first line of the body the shared database is gone and its path can no longer be
    // asked for.
    FreshDatabase() : m_shared(GetGlslData().FilePath().parent_path().parent_path())
    {
        FreeGlslData();
        // The files are copied before the switch, so the folder is already filled when the next
        // GetGlslData() call needs it.
        CopyDefaultDatabase(m_dir.Path());
        UseTestDatabase(m_dir.Path());
    }
    // Runs even when an ASSERT leaves the test early, so later tests do not work on this test's
    // folder. After Quit() the database has already been freed once, so the result is ignored
    // here. The members are destroyed after this body, so m_dir still exists while the database is
    // let go.
    ~FreshDatabase()
    {
        FreeGlslData();
        UseTestDatabase(m_shared);
    }
    // What the program does at exit: the database writes itself back and is freed.
    void Quit() { EXPECT_TRUE(FreeGlslData()); }
    // Loads a second, separate TglslData from the folder instead of asking GetGlslData(), so the
    // checks see what is on disk and not what was left in memory. It tells something only after
    // Quit(), which does the writing. The caller owns the result.
    std::unique_ptr<TglslData> ReadBack() const
    {
        auto data = std::make_unique<TglslData>(m_dir.Path(), nullptr);
        data->LoadDatabase();
        return data;
    }

private:
    TempDir m_dir;
    fs::path m_shared;
};

// Works for lists whose elements are reached through pointers and have a Name: the top-level lists
// as well as the Items of a type or an overload. The comparison is exact, including case.
template <class List> bool HasNamed(const List& list, const std::string& name)
{
    for (const auto& element : list)
        if (element->Name == name)
            return true;
    return false;
}

// The name of a string number's live entry, empty when it has none.
std::string StringName(TglslStrings& strings, std::int32_t number)
{
    // The index is only a position and the number is the entry's identity, so all positions are
    // searched. GetEntry() can give null for a position, and such positions are passed over.
    for (int index = 0; index < strings.Count(); ++index)
        if (const TglslString* entry = strings.GetEntry(index); entry && entry->Number == number)
            return entry->Name;
    return {};
}

void ClickRow(QListWidget& list, int row)
{
    // visualItemRect() is relative to the viewport, so a row that is scrolled out of view would
    // give a point outside it and the click would miss.
    list.scrollToItem(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
}

} // namespace

// Each dialog lives in its own block and is destroyed before the next opens, so all changes gather
// in the one process-wide database. Nothing is read back until the end, which also shows that no
// later dialog undoes an earlier one's change.
TEST(DialogEditsSurvive, EachDialogsChangeIsInTheFileAfterQuitting)
{
    FreshDatabase database;
    // Copies of the names, because the elements they come from belong to the database that Quit()
    // frees before the names are compared.
    std::string constant, variable, keyword, directive, type, function;
    {
        TTypesSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewTypeBt, Qt::LeftButton);
        ASSERT_NE(form.CurrentType(), nullptr);
        type = form.CurrentType()->Name;
        form.accept();
    }
    {
        // A new function, and one more typed into the parser window it opens.
        TParseStringForm parser;
        // Declared after the parser, so the form and the hook that refers to the parser are
        // destroyed first.
        TFunctionsSettingsForm form;
        form.ShowParseWindow = [&parser] { parser.exec(); };
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewFuncBt, Qt::LeftButton);
        ASSERT_NE(form.CurrentFunction(), nullptr);
        function = form.CurrentFunction()->Name;
        // Prepared before the click below, because exec() keeps that click from returning until
        // the parser window is closed.
        WhenModal<TParseStringForm>([](TParseStringForm* window) {
            QTest::keyClicks(window->StringRE, "vec2 keptOnExit(vec2 a, float b)");
            QTest::mouseClick(window->ParseStringBt, Qt::LeftButton);
            QTest::mouseClick(window->OKBt, Qt::LeftButton);
        });
        QTest::mouseClick(form.ParseStringBt, Qt::LeftButton);
        form.accept();
    }
    {
        TConstantsSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewConstBt, Qt::LeftButton);
        ASSERT_NE(form.CurrentConstant(), nullptr);
        constant = form.CurrentConstant()->Name;
        form.accept();
    }
    {
        TVariablesSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewVariableBt, Qt::LeftButton);
        ASSERT_NE(form.CurrentVariable(), nullptr);
        variable = form.CurrentVariable()->Name;
        form.accept();
    }
    {
        TKeywordsSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewBt, Qt::LeftButton);
        // The New button must also make the new row current; its text is the word that is looked
        // up after the read-back.
        keyword = form.ListLB->currentItem()->text().toStdString();
        form.accept();
    }
    {
        TDirectivesSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewBt, Qt::LeftButton);
        directive = form.ListLB->currentItem()->text().toStdString();
        form.accept();
    }
    // Stays -1 when the entry is not found. 0 counts as a valid number, hence the check for >= 0
    // further down.
    std::int32_t stringNumber = -1;
    {
        TStringsSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewStringBt, Qt::LeftButton);
        // Selects the name given to the new string, so the typed text replaces it instead of being
        // added to it.
        QTest::keyClick(form.NameEd, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.NameEd, "kept_on_exit");
        TglslStrings& strings = GetGlslData().Strings;
        // Typed in lower case but looked up in capitals, so the field has to convert the letters.
        // The search runs before OK is clicked, so the edit must already have reached the live
        // list.
        for (int index = 0; index < strings.Count(); ++index)
            if (const TglslString* entry = strings.GetEntry(index); entry && entry->Name == "KEPT_ON_EXIT")
                stringNumber = entry->Number;
        QTest::mouseClick(form.OKBt, Qt::LeftButton);
    }
    {
        TSyntaxHighlightSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        ClickRow(*form.AttribLB, 6); // Type
        // Row 6 is a fixed position. If the order of the list changes, the test stops here instead
        // of changing another attribute.
        ASSERT_EQ(form.SelectedAttribute(), &GetGlslData().Highlighter().TypeAttri());
        // The click toggles the box, so it must start unticked: from a ticked box the same click
        // would take the underline away.
        ASSERT_FALSE(form.StyleUnderlineCB->isChecked());
        // Aims at the box near the left edge. A check box reacts only on its box and label, so the
        // centre of a wide one could miss both.
        QTest::mouseClick(form.StyleUnderlineCB, Qt::LeftButton, {},
                          QPoint(8, form.StyleUnderlineCB->height() / 2));
        ASSERT_TRUE(GetGlslData().Highlighter().TypeAttri().HasStyle(fsUnderline));
        form.accept();
    }
    // Shows that the six names are the placeholders given to new elements, so the searches below
    // cannot be satisfied by something that was in the default files.
    for (const std::string& name : {constant, variable, keyword, directive, type, function})
        EXPECT_NE(name.find("[new "), std::string::npos) << name;
    ASSERT_GE(stringNumber, 0);

    database.Quit();
    const std::unique_ptr<TglslData> data = database.ReadBack();
    EXPECT_TRUE(HasNamed(data->Types, type)) << type;
    EXPECT_TRUE(HasNamed(data->Functions, function)) << function;
    EXPECT_TRUE(HasNamed(data->Functions, "keptOnExit"));
    EXPECT_TRUE(HasNamed(data->Constants, constant)) << constant;
    EXPECT_TRUE(HasNamed(data->Variables, variable)) << variable;
    EXPECT_GE(data->Keywords.IndexOf(keyword), 0) << keyword;
    EXPECT_GE(data->Directives.IndexOf(directive), 0) << directive;
    // Looked up by number, so both the number and the changed name must come through the file.
    EXPECT_EQ(StringName(data->Strings, stringNumber), "KEPT_ON_EXIT");
    EXPECT_TRUE(data->Highlighter().TypeAttri().HasStyle(fsUnderline));
}

TEST(DialogEditsSurvive, PastedLineBreaksNeverReachANameNorSplitAWord)
{
    FreshDatabase database;
    // Names copied from a file: a line with its line break, or a name broken over two lines.
    const auto paste = [](QLineEdit* edit, const QString& text) {
        // The text goes through the clipboard and the paste shortcut, the way a user brings it in,
        // instead of being set directly on the field. Selecting everything first makes it replace
        // the placeholder name.
        QGuiApplication::clipboard()->setText(text);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_FALSE(edit->text().contains(u'\n') || edit->text().contains(u'\r'))
            << edit->objectName().toStdString();
    };
    // Counted before the dialog opens. One new word must give exactly one more after the
    // read-back; a word split in two would give two more.
    const int keywords = GetGlslData().Keywords.Count();
    {
        TKeywordsSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewBt, Qt::LeftButton);
        paste(form.NameEd, "precise\n");
        // The row in the list follows the field at once, before the dialog is accepted.
        EXPECT_EQ(form.ListLB->currentItem()->text(), "precise");
        form.accept();
    }
    {
        TDirectivesSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewBt, Qt::LeftButton);
        paste(form.NameEd, "pragma\r\nonce");
        form.accept();
    }
    {
        TTypesSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewTypeBt, Qt::LeftButton);
        paste(form.TypeNameEd, "pastedType\n");
        QTest::mouseClick(form.IsStructCB, Qt::LeftButton, {}, QPoint(8, form.IsStructCB->height() / 2));
        QTest::mouseClick(form.NewVarBt, Qt::LeftButton);
        // One break inside the name and one at its end; both go, which leaves "pastedMember".
        paste(form.VarNameEd, "pasted\nMember\n");
        form.accept();
    }
    {
        TConstantsSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewConstBt, Qt::LeftButton);
        paste(form.ConstNameEd, "gl_PastedConstant\r\n");
        form.accept();
    }
    {
        TVariablesSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewVariableBt, Qt::LeftButton);
        paste(form.VarNameEd, "gl_PastedVariable\n");
        form.accept();
    }
    {
        TFunctionsSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewFuncBt, Qt::LeftButton);
        paste(form.FuncNameEd, "pastedFunction\n");
        // Parameters belong to an overload, so one is added first. The read-back finds the
        // parameter in the Items of overload 0.
        QTest::mouseClick(form.NewOverloadBt, Qt::LeftButton);
        QTest::mouseClick(form.NewParamBt, Qt::LeftButton);
        ASSERT_NE(form.CurrentParameter(), nullptr);
        paste(form.ParamNameEd, "pasted\nParameter");
        form.accept();
    }
    std::int32_t stringNumber = -1;
    {
        TStringsSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        QTest::mouseClick(form.NewStringBt, Qt::LeftButton);
        paste(form.NameEd, "PASTED_NAME\n");
        TglslStrings& strings = GetGlslData().Strings;
        for (int index = 0; index < strings.Count(); ++index)
            if (const TglslString* entry = strings.GetEntry(index); entry && entry->Name == "PASTED_NAME")
                stringNumber = entry->Number;
        QTest::mouseClick(form.OKBt, Qt::LeftButton);
    }

    database.Quit();
    const std::unique_ptr<TglslData> data = database.ReadBack();
    // The word lists are kept one word a line: a line break would have made two words of one.
    EXPECT_EQ(data->Keywords.Count(), keywords + 1);
    EXPECT_GE(data->Keywords.IndexOf("precise"), 0);
    EXPECT_GE(data->Directives.IndexOf("pragmaonce"), 0);
    // Fatal on failure, because the next line uses the result of Find() without testing it. The
    // function and its first overload are guarded in the same way below.
    ASSERT_TRUE(HasNamed(data->Types, "pastedType"));
    EXPECT_TRUE(HasNamed(data->Types.Find("pastedType")->Items, "pastedMember"));
    EXPECT_TRUE(HasNamed(data->Constants, "gl_PastedConstant"));
    EXPECT_TRUE(HasNamed(data->Variables, "gl_PastedVariable"));
    ASSERT_TRUE(HasNamed(data->Functions, "pastedFunction"));
    const TglslFunction* function = data->Functions.Find("pastedFunction");
    ASSERT_GT(function->Count(), 0);
    EXPECT_TRUE(HasNamed(function->Item(0)->Items, "pastedParameter"));
    ASSERT_GE(stringNumber, 0);
    EXPECT_EQ(StringName(data->Strings, stringNumber), "PASTED_NAME");
}
