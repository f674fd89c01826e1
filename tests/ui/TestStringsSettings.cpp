// The strings dialog driven with real clicks and keys on the shared language database; every test puts
// the string table and the description numbers back as it found them.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "ui/settings/uStringsSettingsForm.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <deque>
#include <set>

namespace {

// Answers every message box that shows with the next of `answers` (No once they run out), keeping
// what each box showed.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::deque<QMessageBox::StandardButton> answers) : m_answers(std::move(answers))
    {
        // A modal box runs its own event loop inside the click that opened it, so the test's next
        // statement cannot run until the box closes. A timer still fires in that inner loop, and
        // so the box is found and answered from there.
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The strings dialog can itself be the active modal widget in pick mode; the cast then
            // gives nullptr and the tick does nothing.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Text and icon are copied before the button is pressed, since the press closes the
            // box.
            Texts.push_back(box->text());
            Icons.push_back(box->icon());
            QMessageBox::StandardButton answer = QMessageBox::No;
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.pop_front();
            }
            // button() gives nullptr when the box lacks that standard button. A plain message with
            // only OK therefore gets OK even when the answer is No, but it still uses up an answer
            // from the queue if one is left.
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->button(QMessageBox::Ok);
            // A box with neither button is rejected, so that no box can hold the test in its event
            // loop.
            if (button)
                button->click();
            else
                box->reject();
        });
        m_timer.start();
    }

    std::vector<QString> Texts;
    std::vector<QMessageBox::Icon> Icons;

private:
    std::deque<QMessageBox::StandardButton> m_answers;
    // Declared last and so destroyed first: no tick can reach the lists after they are gone.
    QTimer m_timer;
};

// Expected messages are read from the same table as the strings under test, so the tests do not
// depend on the wording of a language.
QString Table(std::int32_t number)
{
    return QString::fromStdString(GetGlslData().Strings.GetText(number));
}

// Keeps raw pointers to the entries and to the description numbers, and writes the saved values
// back through them. This works only as long as a test neither frees nor moves those objects.
class StringsSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        TglslData& data = GetGlslData();
        TglslStrings& strings = data.Strings;
        strings.SortByNumber();
        // An entry without a text is saved with an empty string, so a null Text is never
        // dereferenced.
        for (int i = 0; i < strings.Count(); ++i)
            if (TglslString* entry = strings.GetEntry(i))
                m_entries.push_back({entry, entry->Name, entry->Text ? *entry->Text : std::string()});
        // Stores the address of the number together with its value, which lets TearDown restore
        // elements of every kind in one loop without walking the tree again.
        auto keep = [this](TglslBasicObj& element) {
            m_descriptions.emplace_back(&element.DescriptionNumber, element.DescriptionNumber);
        };
        for (const auto& type : data.Types) {
            keep(*type);
            for (const auto& member : type->Items)
                keep(*member);
        }
        for (const auto& constant : data.Constants)
            keep(*constant);
        for (const auto& variable : data.Variables)
            keep(*variable);
        // Functions nest two levels deep: the function, its overloads and their parameters each
        // carry a description number of their own.
        for (const auto& function : data.Functions) {
            keep(*function);
            for (const auto& overload : function->Items) {
                keep(*overload);
                for (const auto& parameter : overload->Items)
                    keep(*parameter);
            }
        }
    }

    void TearDown() override
    {
        TglslStrings& strings = GetGlslData().Strings;
        // Entries are recognised by address, not by number: a new string can take a freed number
        // again, so a number alone would not tell an original entry from an added one.
        std::set<const TglslString*> kept;
        for (const Saved& saved : m_entries) {
            // Saved holds no number, so the text goes back under the number that the entry carries
            // now.
            saved.entry->Deleted = false;
            saved.entry->Name = saved.name;
            strings.SetText(saved.entry->Number, saved.text);
            kept.insert(saved.entry);
        }
        // Entries the test brought in (appended or reused) are free again.
        for (int i = 0; i < strings.Count(); ++i)
            if (TglslString* entry = strings.GetEntry(i); entry && !kept.count(entry))
                strings.DeleteString(i);
        strings.SortByNumber();
        // Comes after all changes to the strings, and also brings back numbers that deleting in
        // the dialog had set to -1.
        for (const auto& [number, value] : m_descriptions)
            *number = value;
    }

    // The entry numbered `number`, or nullptr.
    static TglslString* Entry(std::int32_t number)
    {
        // Searches the whole table because a position equals the number only while the table is
        // sorted by number and has no gaps.
        TglslStrings& strings = GetGlslData().Strings;
        for (int i = 0; i < strings.Count(); ++i)
            if (TglslString* entry = strings.GetEntry(i); entry && entry->Number == number)
                return entry;
        return nullptr;
    }
    // Gives the position in the table's current order, which is what GetEntry and DeleteString
    // take, or -1 when no entry has the number. Sorting makes an earlier result useless.
    static int IndexOf(std::int32_t number)
    {
        TglslStrings& strings = GetGlslData().Strings;
        for (int i = 0; i < strings.Count(); ++i)
            if (TglslString* entry = strings.GetEntry(i); entry && entry->Number == number)
                return i;
        return -1;
    }

    // Grid rows count the header as row 0, while the table widget counts data rows only:
    // Cell(form, 1, 0) reads item(0, 0). The row must lie between 1 and GridRowCount() - 1,
    // because the item is used unchecked.
    static QString Cell(TStringsSettingsForm& form, int row, int column)
    {
        return form.StringsSG->item(row - 1, column)->text();
    }
    // Returns the row in the same counting as Cell, or -1 when the number is not shown. ClickRow
    // must not be given that -1.
    static int RowOf(TStringsSettingsForm& form, std::int32_t number)
    {
        for (int row = 1; row < form.GridRowCount(); ++row)
            if (Cell(form, row, 0) == QString::number(number))
                return row;
        return -1;
    }
    static void ClickRow(TStringsSettingsForm& form, int row)
    {
        QTableWidgetItem* item = form.StringsSG->item(row - 1, 1);
        // visualItemRect is in viewport coordinates, so the row has to be scrolled into view first
        // or the click would land outside the viewport.
        form.StringsSG->scrollToItem(item);
        QTest::mouseClick(form.StringsSG->viewport(), Qt::LeftButton, {},
                          form.StringsSG->visualItemRect(item).center());
    }
    static void ClickHeader(TStringsSettingsForm& form, int column)
    {
        QHeaderView* header = form.StringsSG->horizontalHeader();
        // Ten pixels in from the left edge keeps the click on the section itself, away from the
        // border where a drag resizes columns.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }
    // Select all makes the first key replace the old name. Real key events are needed because
    // typed letters become capitals: "strings_caption" arrives as "STRINGS_CAPTION".
    static void SelectAndTypeName(TStringsSettingsForm& form, const char* keys)
    {
        form.NameEd->setFocus();
        QTest::keyClick(form.NameEd, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.NameEd, keys);
    }

    // Runs `actions` while the dialog is open in pick mode; closes it by force should they not.
    static bool Pick(TStringsSettingsForm& form, std::int32_t number, std::function<void()> actions)
    {
        // PickString returns only when the dialog closes, so the actions are queued beforehand and
        // run inside the dialog's event loop. They may use the test's locals by reference, since
        // the test is still waiting in PickString.
        QTimer::singleShot(0, [&form, actions] {
            if (WaitUntil([&] { return form.isVisible() && QApplication::activeModalWidget() == &form; }))
                actions();
            if (form.isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                // The qualified call goes straight to QDialog's done, past any override in the
                // form that could refuse to close, for example over a duplicate name.
                form.QDialog::done(QDialog::Rejected);
            }
        });
        return form.PickString(number);
    }

    struct Saved {
        TglslString* entry;
        std::string name;
        std::string text;
    };
    std::vector<Saved> m_entries;
    std::vector<std::pair<std::int32_t*, std::int32_t>> m_descriptions;
};

TEST_F(StringsSettings, TypedLettersBecomeCapitalsButPastedTextStaysAsItIs)
{
    TStringsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    QTest::mouseClick(form.NewStringBt, Qt::LeftButton);
    TglslString* entry = form.SelectedString;
    ASSERT_NE(entry, nullptr);
    // The number is padded with zeros to five digits: 150 gives "NEW_STRING 00150".
    EXPECT_EQ(QString::fromStdString(entry->Name),
              QString("NEW_STRING %1").arg(entry->Number, 5, 10, QChar('0')));
    EXPECT_TRUE(form.NameEd->hasFocus());

    SelectAndTypeName(form, "abc1_");
    QApplication::clipboard()->setText("xyz");
    QTest::keyClick(form.NameEd, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(entry->Name, "ABC1_xyz");
    EXPECT_EQ(Cell(form, form.CurrentGridRow(), 1), "ABC1_xyz");

    form.TextRE->setFocus();
    QTest::keyClicks(form.TextRE, "one");
    QTest::keyClick(form.TextRE, Qt::Key_Return);
    QTest::keyClicks(form.TextRE, "two");
    EXPECT_EQ(*entry->Text, "one\r\ntwo"); // line breaks of the table are CR LF
}

TEST_F(StringsSettings, HeaderClickSortsByNameInByteOrderAndKeepsTheSelectedEntry)
{
    // The two names tell byte order from alphabetical order: "Z" is 90 and "a" is 97, so 211 comes
    // first, whereas a sort that ignores case would put 210 first.
    Entry(210)->Name = "aaa lower";
    Entry(211)->Name = "ZZZ UPPER";
    TStringsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickRow(form, RowOf(form, 150));
    ASSERT_EQ(form.SelectedString, Entry(150));

    ClickHeader(form, 1);
    EXPECT_EQ(form.SortColumn, 1);
    for (int row = 2; row < form.GridRowCount(); ++row)
        EXPECT_LE(Cell(form, row - 1, 1).toStdString(), Cell(form, row, 1).toStdString()) << row;
    EXPECT_LT(RowOf(form, 211), RowOf(form, 210)); // "Z" before "a"
    // The selection follows the entry and not the row, although sorting moved the entry to another
    // row.
    EXPECT_EQ(form.SelectedString, Entry(150));
    EXPECT_EQ(Cell(form, form.CurrentGridRow(), 0), "150");
    EXPECT_EQ(form.LastRow, form.CurrentGridRow());

    // Each showing starts sorted by number.
    form.hide();
    ASSERT_TRUE(ShowActive(form));
    EXPECT_EQ(form.SortColumn, 0);
    EXPECT_EQ(Cell(form, 1, 0), "0");
    EXPECT_EQ(form.CurrentGridRow(), 1);
}

// Deleting asks once, or twice up to number 200; every "No" keeps the entry. A deleted number leaves
// no element described by it, even once a new string takes the number again.
TEST_F(StringsSettings, DeletingAsksTwiceUpTo200AndFreesTheNumberOfEveryElement)
{
    TglslData& data = GetGlslData();
    ASSERT_GE(data.Constants.Count(), 2);
    TglslConstant* first = data.Constants.Item(0);
    TglslConstant* second = data.Constants.Item(1);
    // One number on each side of the limit of 200, so that both the double and the single question
    // are met.
    first->DescriptionNumber = 150;
    second->DescriptionNumber = 250;

    TStringsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    struct Case {
        std::int32_t number;
        std::deque<QMessageBox::StandardButton> answers;
        std::size_t questions;
        bool deleted;
    };
    // The refused attempts on a number come before the one that deletes it, because every case
    // needs its entry still in the grid.
    const std::vector<Case> cases = {
        {150, {QMessageBox::No}, 1, false},
        {150, {QMessageBox::Yes, QMessageBox::No}, 2, false},
        {250, {QMessageBox::No}, 1, false},
        {250, {QMessageBox::Yes}, 1, true},
        {150, {QMessageBox::Yes, QMessageBox::Yes}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const int row = RowOf(form, c.number);
        ASSERT_GT(row, 0);
        ClickRow(form, row);
        // Copied before the click, as the entry may be gone when the question's text is compared.
        const std::string name = Entry(c.number)->Name;
        // A fresh answerer for each case starts its list of texts at zero, so the count is that of
        // this case alone.
        BoxAnswerer boxes(c.answers);
        QTest::mouseClick(form.DelStringBt, Qt::LeftButton);
        ASSERT_EQ(boxes.Texts.size(), c.questions);
        const QString shown = QString::number(c.number) + " - " + QString::fromStdString(name);
        EXPECT_EQ(boxes.Texts[0], Table(57).replace("%s", shown, Qt::CaseInsensitive));
        if (c.questions == 2) {
            EXPECT_EQ(boxes.Texts[1], Table(58).replace("%s", shown, Qt::CaseInsensitive));
            EXPECT_EQ(boxes.Icons[1], QMessageBox::Warning);
        }
        EXPECT_EQ(Entry(c.number) == nullptr, c.deleted);
        EXPECT_EQ(RowOf(form, c.number) < 0, c.deleted);
        if (c.deleted) {
            // The row index stays while its content changes: the selection must now be the entry
            // that followed the deleted one.
            EXPECT_EQ(form.CurrentGridRow(), row); // the row after it moves up
            EXPECT_EQ(Cell(form, row, 0).toInt(), form.SelectedString->Number);
        }
    }
    EXPECT_EQ(first->DescriptionNumber, -1);
    EXPECT_EQ(second->DescriptionNumber, -1);

    // The freed numbers come back for new strings, lowest first, describing nothing.
    QTest::mouseClick(form.NewStringBt, Qt::LeftButton);
    ASSERT_NE(form.SelectedString, nullptr);
    EXPECT_EQ(form.SelectedString->Number, 150);
    EXPECT_EQ(form.SelectedString->Name, "NEW_STRING 00150");
    EXPECT_TRUE(form.SelectedString->Text->empty());
    EXPECT_EQ(Cell(form, form.CurrentGridRow(), 0), "150");
    EXPECT_EQ(first->DescriptionNumber, -1);
}

TEST_F(StringsSettings, AfterSortingByNameDeletingRemovesTheEntryNamedInTheQuestion)
{
    TStringsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickHeader(form, 1);
    // A row whose number differs from its position, so a mix-up of the two would show.
    int row = 1;
    // Numbers up to 200 are skipped too, so that a single Yes is enough to delete.
    while (row < form.GridRowCount() &&
           (Cell(form, row, 0).toInt() == row - 1 || Cell(form, row, 0).toInt() <= 200))
        ++row;
    ASSERT_LT(row, form.GridRowCount());
    const std::int32_t number = Cell(form, row, 0).toInt();
    // The entry that would go if the number were mistaken for a position: for number 250 that is
    // the one in row 251, or row 1 when the grid is shorter. It must survive.
    const std::int32_t atPosition = Cell(form, number + 1 < form.GridRowCount() ? number + 1 : 1, 0).toInt();
    ClickRow(form, row);
    ASSERT_EQ(form.SelectedString->Number, number);

    BoxAnswerer boxes({QMessageBox::Yes});
    QTest::mouseClick(form.DelStringBt, Qt::LeftButton);
    ASSERT_EQ(boxes.Texts.size(), 1u);
    EXPECT_TRUE(boxes.Texts[0].contains(QString::number(number) + " - "));
    EXPECT_EQ(Entry(number), nullptr);
    EXPECT_NE(Entry(atPosition), nullptr);
    EXPECT_EQ(RowOf(form, number), -1);
}

// A name used by another entry holds the selection: moving to another row goes back with string 37
// (once), adding and closing are refused. After a new string the way back leads to the new string.
TEST_F(StringsSettings, DuplicateNameBlocksMovingAddingAndClosing)
{
    TStringsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    QTest::mouseClick(form.NewStringBt, Qt::LeftButton);
    TglslString* added = form.SelectedString;
    ASSERT_NE(added, nullptr);
    const int addedRow = form.CurrentGridRow();
    SelectAndTypeName(form, "strings_caption"); // the capitals of entry 1's name
    ASSERT_EQ(added->Name, Entry(1)->Name);

    {
        // With no answers queued each box gets No, which falls back to OK on a plain message.
        BoxAnswerer boxes({});
        ClickRow(form, 3);
        ASSERT_EQ(boxes.Texts.size(), 1u);
        EXPECT_EQ(boxes.Texts[0], Table(37));
        EXPECT_EQ(boxes.Icons[0], QMessageBox::Critical);
        EXPECT_EQ(form.CurrentGridRow(), addedRow);
        EXPECT_EQ(form.SelectedString, added);
        EXPECT_EQ(form.NameEd->text(), QString::fromStdString(added->Name));

        ClickRow(form, addedRow); // the row it is on: no message
        QTest::mouseClick(form.NewStringBt, Qt::LeftButton);
        QTest::keyClick(&form, Qt::Key_Escape);
        // One message from the click on row 3, none from the click on the current row, then one
        // each for the new string and Escape.
        EXPECT_EQ(boxes.Texts.size(), 3u);
        EXPECT_TRUE(form.isVisible());
    }

    SelectAndTypeName(form, "unique name");
    // The earlier answerer ended with its block, so two timers never compete for one box.
    BoxAnswerer boxes({});
    ClickRow(form, 3);
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_EQ(form.SelectedString, Entry(Cell(form, 3, 0).toInt()));
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
}

TEST_F(StringsSettings, PickPreselectsTheNumberEvenWithEarlierEntriesDeleted)
{
    // The entries after number 5 move up one row, so preselecting by number alone would hit the
    // wrong row.
    GetGlslData().Strings.DeleteString(IndexOf(5));
    TStringsSettingsForm form;
    const bool picked = Pick(form, 12, [&] {
        EXPECT_TRUE(form.OKBt->isVisible());
        EXPECT_TRUE(form.AbortBt->isVisible());
        EXPECT_EQ(Cell(form, form.CurrentGridRow(), 0), "12");
        EXPECT_EQ(form.NameEd->text(), QString::fromStdString(Entry(12)->Name));
        QTest::mouseClick(form.OKBt, Qt::LeftButton);
    });
    EXPECT_TRUE(picked);
    EXPECT_EQ(form.PickedNumber(), 12);
    // The dialog is hidden by now and isVisible() would be false in either layout; isVisibleTo
    // asks whether the button would show together with the form.
    EXPECT_FALSE(form.OKBt->isVisibleTo(&form)); // back to the editor's layout
    EXPECT_FALSE(form.AbortBt->isVisibleTo(&form));
}

TEST_F(StringsSettings, PickWithoutANumberAbortOrNothingToChoose)
{
    TStringsSettingsForm form;
    // -1: the first row; Abort picks nothing.
    bool picked = Pick(form, -1, [&] {
        EXPECT_EQ(form.CurrentGridRow(), 1);
        EXPECT_EQ(form.SelectedString, Entry(0));
        QTest::mouseClick(form.AbortBt, Qt::LeftButton);
    });
    EXPECT_FALSE(picked);
    EXPECT_FALSE(form.Picked);

    // A number without an entry leaves the first row too; OK picks it.
    picked = Pick(form, 1000000, [&] {
        EXPECT_EQ(form.CurrentGridRow(), 1);
        QTest::mouseClick(form.OKBt, Qt::LeftButton);
    });
    EXPECT_TRUE(picked);
    EXPECT_EQ(form.PickedNumber(), 0);

    // With every entry deleted the grid keeps one empty row, and OK gives -1.
    TglslStrings& strings = GetGlslData().Strings;
    // Sets the flags directly, without the dialog's questions; TearDown clears them again.
    for (int i = 0; i < strings.Count(); ++i)
        if (TglslString* entry = strings.GetEntry(i))
            entry->Deleted = true;
    picked = Pick(form, 3, [&] {
        EXPECT_EQ(form.GridRowCount(), 2);
        EXPECT_EQ(Cell(form, 1, 0), "");
        EXPECT_EQ(form.SelectedString, nullptr);
        EXPECT_TRUE(form.NameEd->text().isEmpty());
        QTest::mouseClick(form.OKBt, Qt::LeftButton);
    });
    // OK counts as picked even with nothing to choose, so true alone does not promise a valid
    // number.
    EXPECT_TRUE(picked);
    EXPECT_EQ(form.PickedNumber(), -1);
}

TEST_F(StringsSettings, AbortAfterARefusedOkPicksNothing)
{
    TStringsSettingsForm form;
    BoxAnswerer boxes({});
    const bool picked = Pick(form, 20, [&] {
        // Copied first, because typing in the name field changes the entry at once.
        const std::string name = Entry(20)->Name;
        SelectAndTypeName(form, "strings_caption");
        QTest::mouseClick(form.OKBt, Qt::LeftButton);
        EXPECT_EQ(boxes.Texts.size(), 1u);
        EXPECT_TRUE(form.isVisible());
        form.NameEd->setFocus();
        QTest::keyClick(form.NameEd, Qt::Key_A, Qt::ControlModifier);
        // Typed in lower case since the field raises the letters itself. With its own name back,
        // the entry is no longer a duplicate that would hold the dialog open.
        QTest::keyClicks(form.NameEd, QString::fromStdString(name).toLower());
        QTest::mouseClick(form.AbortBt, Qt::LeftButton);
    });
    EXPECT_FALSE(picked);
    // The refused OK must not leave its mark: only the way the dialog finally closed counts.
    EXPECT_FALSE(form.Picked);
    EXPECT_EQ(boxes.Texts.size(), 1u);
}

} // namespace
