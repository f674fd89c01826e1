// The keywords and directives dialogs: real clicks and typing edit the database's word lists in place,
// and a word that equals another keeps the dialog from closing, adding or moving on.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "ui/common/uTextCodec.h"
#include "ui/settings/uDirectivesSettingsForm.h"
#include "ui/settings/uKeywordsSettingsForm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace {

// Gives a word list known contents for one test and puts the loaded words back afterwards.
class WordsGuard {
public:
    WordsGuard(TglslStringList& list, std::vector<std::string> words) : m_list(list), m_saved(list.Words)
    {
        list.Words = std::move(words);
    }
    ~WordsGuard() { m_list.Words = m_saved; }

private:
    TglslStringList& m_list;
    std::vector<std::string> m_saved;
};

void ClickRow(QListWidget& list, int row)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
}

QStringList Rows(const QListWidget& list)
{
    QStringList rows;
    for (int i = 0; i < list.count(); ++i)
        rows << list.item(i)->text();
    return rows;
}

// Answers the next error box with OK and keeps its text.
void AnswerErrorBox(QString* text)
{
    *text = "(none)";
    WhenModal<QMessageBox>([text](QMessageBox* box) {
        *text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

// One dialog of either kind with the database list it edits.
struct Case {
    const char* name;
    TglslStringList& (*list)();
    std::unique_ptr<TWordListSettingsForm> (*make)();
    int message;
};

const Case Cases[] = {
    {"keywords", []() -> TglslStringList& { return GetGlslData().Keywords; },
     []() -> std::unique_ptr<TWordListSettingsForm> { return std::make_unique<TKeywordsSettingsForm>(); },
     60},
    {"directives", []() -> TglslStringList& { return GetGlslData().Directives; },
     []() -> std::unique_ptr<TWordListSettingsForm> { return std::make_unique<TDirectivesSettingsForm>(); },
     59},
};

} // namespace

TEST(WordListSettings, OpensSortedWithNoRowAndNamesANewWordAfterTheCount)
{
    std::vector<std::string> twelve = {"version", "define", "Undef", "if",    "ifdef",  "ifndef",
                                       "else",    "elif",   "endif", "error", "pragma", "line"};
    WordsGuard guard(GetGlslData().Directives, twelve);
    TDirectivesSettingsForm form;
    EXPECT_EQ(form.windowTitle(), StringText(38));
    EXPECT_EQ(form.NewDirectiveBt->text(), StringText(39));
    ASSERT_TRUE(ShowActive(form));
    // Sorted without regard to case, in the database too, with nothing selected.
    const QStringList sorted = {"define", "elif",   "else", "endif",  "error", "if",
                                "ifdef",  "ifndef", "line", "pragma", "Undef", "version"};
    EXPECT_EQ(Rows(*form.DirectivesLB), sorted);
    EXPECT_EQ(GetGlslData().Directives.Words[10], "Undef");
    EXPECT_TRUE(form.DirectivesLB->selectedItems().isEmpty());
    EXPECT_EQ(form.LastRow(), -1);
    EXPECT_TRUE(form.DirectiveNameEd->text().isEmpty());

    QTest::mouseClick(form.NewDirectiveBt, Qt::LeftButton);
    ASSERT_EQ(GetGlslData().Directives.Count(), 13);
    const int row = form.LastRow();
    ASSERT_GE(row, 0);
    EXPECT_EQ(GetGlslData().Directives.Words[static_cast<std::size_t>(row)], "[new Directive12]");
    EXPECT_EQ(form.DirectivesLB->currentRow(), row);
    EXPECT_EQ(form.DirectiveNameEd->text(), "[new Directive12]");
    EXPECT_TRUE(WaitUntil([&form] { return form.DirectiveNameEd->hasFocus(); }));

    // Typing renames the word where it stands; nothing moves until the list is filled again.
    form.DirectiveNameEd->selectAll();
    QTest::keyClicks(form.DirectiveNameEd, "aaa");
    EXPECT_EQ(GetGlslData().Directives.Words[static_cast<std::size_t>(row)], "aaa");
    EXPECT_EQ(form.DirectivesLB->item(row)->text(), "aaa");
    EXPECT_EQ(form.LastRow(), row);

    // The keywords dialog starts new words with the same text.
    WordsGuard keywords(GetGlslData().Keywords, {"in", "out"});
    TKeywordsSettingsForm keywordsForm;
    ASSERT_TRUE(ShowActive(keywordsForm));
    QTest::mouseClick(keywordsForm.NewKeywordBt, Qt::LeftButton);
    EXPECT_EQ(keywordsForm.KeywordNameEd->text(), "[new Directive2]");
    EXPECT_EQ(keywordsForm.KeywordsLB->currentItem()->text(), "[new Directive2]");
}

TEST(WordListSettings, ADuplicateWordBlocksClosingAddingAndMovingButCaseCounts)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        WordsGuard guard(c.list(), {"alpha", "beta", "gamma", "foo"});
        std::unique_ptr<TWordListSettingsForm> form = c.make();
        ASSERT_TRUE(ShowActive(*form));
        ASSERT_EQ(Rows(*form->ListLB), QStringList({"alpha", "beta", "foo", "gamma"}));

        // "Foo" beside "foo" is a different word.
        ClickRow(*form->ListLB, 0);
        ASSERT_EQ(form->NameEd->text(), "alpha");
        form->NameEd->selectAll();
        QTest::keyClicks(form->NameEd, "Foo");
        EXPECT_TRUE(form->IsNameUnique());
        ClickRow(*form->ListLB, 1);
        EXPECT_EQ(form->LastRow(), 1);

        // "beta" becomes "gamma": the close button, a new word and a click on another row are refused.
        form->NameEd->selectAll();
        QTest::keyClicks(form->NameEd, "gamma");
        EXPECT_FALSE(form->IsNameUnique());
        QString message;
        AnswerErrorBox(&message);
        form->close();
        EXPECT_EQ(message, StringText(c.message));
        EXPECT_TRUE(form->isVisible());

        AnswerErrorBox(&message);
        QTest::mouseClick(form->NewBt, Qt::LeftButton);
        EXPECT_EQ(message, StringText(c.message));
        EXPECT_EQ(c.list().Count(), 4);

        // The row being left is checked, so a click on a row that is neither of the two equal words
        // is refused as well.
        AnswerErrorBox(&message);
        ClickRow(*form->ListLB, 0);
        EXPECT_EQ(message, StringText(c.message));
        EXPECT_EQ(form->LastRow(), 1);
        EXPECT_EQ(form->ListLB->currentRow(), 1);
        EXPECT_EQ(form->NameEd->text(), "gamma");

        // Mended, the dialog closes.
        form->NameEd->selectAll();
        QTest::keyClicks(form->NameEd, "delta");
        form->close();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(c.list().Words, (std::vector<std::string>{"Foo", "delta", "foo", "gamma"}));
    }
}

TEST(WordListSettings, DeletingSelectsTheNextRowOrTheNewLastOrNothing)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.name);
        WordsGuard guard(c.list(), {"a", "b", "c"});
        std::unique_ptr<TWordListSettingsForm> form = c.make();
        ASSERT_TRUE(ShowActive(*form));

        // Nothing selected: nothing is deleted.
        QTest::mouseClick(form->DelBt, Qt::LeftButton);
        EXPECT_EQ(c.list().Count(), 3);

        ClickRow(*form->ListLB, 0);
        QTest::mouseClick(form->DelBt, Qt::LeftButton);
        EXPECT_EQ(c.list().Words, (std::vector<std::string>{"b", "c"}));
        EXPECT_EQ(form->LastRow(), 0);
        EXPECT_EQ(form->NameEd->text(), "b");

        ClickRow(*form->ListLB, 1);
        QTest::mouseClick(form->DelBt, Qt::LeftButton);
        EXPECT_EQ(c.list().Words, (std::vector<std::string>{"b"}));
        EXPECT_EQ(form->LastRow(), 0);
        EXPECT_EQ(form->ListLB->currentRow(), 0);
        EXPECT_EQ(form->NameEd->text(), "b");

        QTest::mouseClick(form->DelBt, Qt::LeftButton);
        EXPECT_TRUE(c.list().Words.empty());
        EXPECT_EQ(form->LastRow(), -1);
        EXPECT_EQ(form->ListLB->count(), 0);
        EXPECT_TRUE(form->NameEd->text().isEmpty());

        // Typing without a selected row changes nothing.
        QTest::keyClicks(form->NameEd, "x");
        EXPECT_TRUE(c.list().Words.empty());
    }
}
