// The constants dialog driven with real clicks and keys on the shared language database; every test puts
// the constant list back as it found it.
#include "UiTest.h"

#include "support/BoxCatcher.h"

#include "core/language/uNumberFormat.h"
#include "core/language/uglslData.h"
#include "ui/settings/uConstantsSettingsForm.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Drives the constants dialog with synthesized clicks and keys and checks three things against
// each other: the widgets, the list's row texts and the constants stored in the shared language
// database. The fixture copies the whole constant list before a test and rebuilds it afterwards,
// so a test may add, rename or delete at will. Tests add their constants and set the decimal
// separator before they build a form, then find rows by the name in the row's text. Pointers to
// constants stay owned by the database list, so they serve to compare stored values with what the
// form shows.
class ConstantsSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The separator is shared by the whole process and some tests switch it, so it is saved
        // along with the constants.
        m_separator = DecimalSeparator();
        for (const auto& constant : GetGlslData().Constants) {
            // A copy of its own is needed for each constant, because the list owns the originals
            // and a test may delete or change them. Pushing in list order keeps the order for the
            // rebuild.
            auto copy = std::make_unique<TglslConstant>();
            copy->Name = constant->Name;
            copy->TypeName = constant->TypeName;
            copy->Value = constant->Value;
            copy->DescriptionNumber = constant->DescriptionNumber;
            m_saved.push_back(std::move(copy));
        }
    }
    // Runs after a failed ASSERT too. The form is a local of the test body and is gone by now, so
    // it cannot still point at a constant when the list is cleared.
    void TearDown() override
    {
        SetDecimalSeparator(m_separator);
        TglslConstantList& constants = GetGlslData().Constants;
        constants.Clear();
        for (auto& copy : m_saved)
            constants.Add(std::move(copy));
    }

    static TglslConstant* Add(const std::string& name, const std::string& type, double value)
    {
        // The list keeps ownership; the returned pointer is good until the constant is deleted or
        // TearDown clears the list.
        TglslConstant* constant = GetGlslData().Constants.AddNew();
        constant->Name = name;
        constant->TypeName = type;
        constant->Value = value;
        return constant;
    }
    // The list row that shows the constant named `name`, -1 for none.
    static int RowOf(TConstantsSettingsForm& form, const std::string& name)
    {
        // A row reads "type name = value", so the second word is the name: "int zz_a = 1" gives
        // "zz_a". The first match wins when names are equal, and a name with a space in it, such
        // as "[new const7]", is never found.
        for (int row = 0; row < form.ConstantsLB->count(); ++row)
            if (form.ConstantsLB->item(row)->text().section(' ', 1, 1) == QString::fromStdString(name))
                return row;
        return -1;
    }
    static void ClickRow(TConstantsSettingsForm& form, int row)
    {
        QListWidgetItem* item = form.ConstantsLB->item(row);
        // The item's rectangle is in viewport coordinates, so a row scrolled out of view has to be
        // brought in before its centre can be clicked.
        form.ConstantsLB->scrollToItem(item);
        QTest::mouseClick(form.ConstantsLB->viewport(), Qt::LeftButton, {},
                          form.ConstantsLB->visualItemRect(item).center());
    }
    static void ClickRow(TConstantsSettingsForm& form, const std::string& name)
    {
        const int row = RowOf(form, name);
        // A failed ASSERT leaves only this helper; the calling test goes on with the old
        // selection.
        ASSERT_GE(row, 0) << name;
        ClickRow(form, row);
    }
    // Replaces the value field's text by typed keys.
    static void TypeValue(TConstantsSettingsForm& form, const char* keys)
    {
        form.ConstValueEd->setFocus();
        // End and then Shift+Home select the whole text for Backspace, so the field is empty for a
        // moment before the first new key arrives.
        QTest::keyClick(form.ConstValueEd, Qt::Key_End);
        QTest::keyClick(form.ConstValueEd, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(form.ConstValueEd, Qt::Key_Backspace);
        QTest::keyClicks(form.ConstValueEd, keys);
    }
    static bool IsRed(const QLineEdit& edit) { return edit.styleSheet().contains("red"); }

    char m_separator = '.';
    std::vector<std::unique_ptr<TglslConstant>> m_saved;
};

TEST_F(ConstantsSettings, NewConstantIsNamedAfterTheCountAndShownAsIntZero)
{
    TConstantsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    // Taken before the click, because the new name carries the old count: with 7 constants the
    // next is "[new const7]" and the list then holds 8.
    const int count = GetGlslData().Constants.Count();
    EXPECT_TRUE(form.ConstantsLB->selectedItems().isEmpty());
    EXPECT_EQ(form.ConstantsLB->count(), count);

    QTest::mouseClick(form.NewConstBt, Qt::LeftButton);
    const std::string name = "[new const" + std::to_string(count) + "]";
    ASSERT_NE(form.CurrentConstant(), nullptr);
    EXPECT_EQ(form.CurrentConstant()->Name, name);
    EXPECT_EQ(GetGlslData().Constants.Count(), count + 1);
    EXPECT_EQ(form.ConstantsLB->currentItem()->text(), QString::fromStdString("int " + name + " = 0"));
    EXPECT_EQ(form.ConstNameEd->text(), QString::fromStdString(name));
    EXPECT_TRUE(form.ConstNameEd->hasFocus());
    EXPECT_TRUE(form.TypeIntRB->isChecked());

    // No click or cursor move comes first: the X must land behind the name, so the focused field
    // may not have its text selected.
    QTest::keyClicks(form.ConstNameEd, "X");
    EXPECT_EQ(form.CurrentConstant()->Name, name + "X");
    EXPECT_EQ(form.ConstantsLB->currentItem()->text(), QString::fromStdString("int " + name + "X = 0"));
}

// Rounding for display leaves the stored value alone, whatever was selected before.
TEST_F(ConstantsSettings, SelectingShowsRoundedValuesAndChangesNothing)
{
    struct Case {
        const char* name;
        const char* type;
        double value;
        const char* shown; // with "." for the separator
    };
    // Floats show four decimals and doubles eight. Ints round to the nearest whole number with
    // halves going to the even one, so 2.5 shows "2" and 3.5 shows "4". A bool has no text to
    // compare, hence the null.
    const Case cases[] = {
        {"zz_float", "float", 0.123456, "0.1235"}, {"zz_int_half_down", "int", 2.5, "2"},
        {"zz_int_half_up", "int", 3.5, "4"},       {"zz_double", "double", 1.123456789, "1.12345679"},
        {"zz_bool", "bool", 1, nullptr},           {"zz_int_negative", "int", -7.6, "-8"},
    };
    for (const Case& c : cases)
        Add(c.name, c.type, c.value);
    for (const char separator : {',', '.'}) {
        SetDecimalSeparator(separator);
        TConstantsSettingsForm form;
        ASSERT_TRUE(ShowActive(form));
        // The second round enters the first case from the last one, so every case is also shown
        // after another constant has been selected.
        for (int round = 0; round < 2; ++round)
            for (const Case& c : cases) {
                SCOPED_TRACE(c.name);
                ClickRow(form, c.name);
                TglslConstant* constant = form.CurrentConstant();
                ASSERT_NE(constant, nullptr);
                EXPECT_EQ(constant->Name, c.name);
                EXPECT_EQ(constant->TypeName, c.type);
                // Exact comparison is meant here: the value must come through untouched, not
                // merely close to its rounded text.
                EXPECT_EQ(constant->Value, c.value);
                EXPECT_EQ(form.ConstNameEd->text(), c.name);
                const bool isBool = std::string(c.type) == "bool";
                EXPECT_EQ(form.BoolValueGroup->isVisible(), isBool);
                EXPECT_EQ(form.ConstValueEd->isVisible(), !isBool);
                EXPECT_EQ(form.TypeBoolRB->isChecked(), isBool);
                // Holds for the other types too, although the group is hidden then: the button
                // follows any value other than zero.
                EXPECT_EQ(form.BoolValueTrueRB->isChecked(), c.value != 0);
                if (c.shown) {
                    EXPECT_EQ(form.ConstValueEd->text(), QString(c.shown).replace('.', QChar(separator)));
                }
            }
    }
}

TEST_F(ConstantsSettings, ValueFieldTakesDigitsAndTheLocaleSeparatorOnly)
{
    TglslConstant* floating = Add("zz_float", "float", 0.5);
    TglslConstant* integer = Add("zz_int", "int", 4);
    SetDecimalSeparator(',');
    TConstantsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));

    ClickRow(form, "zz_float");
    // The point, the minus and the x are dropped as they are typed, which leaves "1,5".
    TypeValue(form, "1.-,5x");
    EXPECT_EQ(form.ConstValueEd->text(), "1,5");
    EXPECT_EQ(floating->Value, 1.5);
    EXPECT_FALSE(IsRed(*form.ConstValueEd));
    EXPECT_EQ(form.ConstantsLB->currentItem()->text(), "float zz_float = 1,5");

    // A text that is no number turns red and keeps the value.
    TypeValue(form, ",");
    // A lone separator passes the key filter but is no number. The 1.5 also outlasts the moment
    // when the field was empty.
    EXPECT_TRUE(IsRed(*form.ConstValueEd));
    EXPECT_EQ(floating->Value, 1.5);
    TypeValue(form, "2");
    EXPECT_FALSE(IsRed(*form.ConstValueEd));
    EXPECT_EQ(floating->Value, 2);

    ClickRow(form, "zz_int");
    // An int takes no separator at all, so the digits close up to 15.
    TypeValue(form, "1,5");
    EXPECT_EQ(form.ConstValueEd->text(), "15");
    EXPECT_EQ(integer->Value, 15);

    // Where the locale writes a point, the point is the separator and the comma is refused.
    SetDecimalSeparator('.');
    // The form is still open from before the switch; selecting another row comes first, then the
    // field is typed in under the new separator.
    ClickRow(form, "zz_float");
    TypeValue(form, "2,.25");
    EXPECT_EQ(form.ConstValueEd->text(), "2.25");
    EXPECT_EQ(floating->Value, 2.25);
}

TEST_F(ConstantsSettings, TypeAndBooleanButtonsWriteThroughWithoutReformatting)
{
    TglslConstant* constant = Add("zz_const", "int", 2.5);
    TConstantsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickRow(form, "zz_const");
    EXPECT_EQ(form.ConstValueEd->text(), "2");

    QTest::mouseClick(form.TypeFloatRB, Qt::LeftButton);
    EXPECT_EQ(constant->TypeName, "float");
    EXPECT_EQ(constant->Value, 2.5);
    // The text is still the one rounded for int, while the stored 2.5 is intact; a changed type
    // does not format the field again.
    EXPECT_EQ(form.ConstValueEd->text(), "2");
    EXPECT_TRUE(form.ConstantsLB->currentItem()->text().startsWith("float zz_const = 2"));

    QTest::mouseClick(form.TypeBoolRB, Qt::LeftButton);
    EXPECT_EQ(constant->TypeName, "bool");
    EXPECT_TRUE(form.BoolValueGroup->isVisible());
    EXPECT_FALSE(form.ConstValueEd->isVisible());
    // From here the value is really overwritten: the two buttons store 0 and 1, and the 2.5 is
    // lost.
    QTest::mouseClick(form.BoolValueFalseRB, Qt::LeftButton);
    EXPECT_EQ(constant->Value, 0);
    EXPECT_EQ(form.ConstantsLB->currentItem()->text(), "bool zz_const = false");
    QTest::mouseClick(form.BoolValueTrueRB, Qt::LeftButton);
    EXPECT_EQ(constant->Value, 1);
    EXPECT_EQ(form.ConstantsLB->currentItem()->text(), "bool zz_const = true");
}

// Two constants of one name: whichever of them is current holds the selection, and neither adding
// nor closing goes through until the name is changed.
TEST_F(ConstantsSettings, EqualNamesBlockSelectionAddingAndClosingForBothConstants)
{
    Add("zz_dup", "int", 1);
    Add("zz_dup", "float", 2);
    Add("zz_other", "int", 3);
    TConstantsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    const int first = RowOf(form, "zz_dup");
    ASSERT_GE(first, 0);
    // The two equal constants were added one after the other, so the second sits in the row below
    // the one RowOf finds.
    for (const int row : {first, first + 1}) {
        SCOPED_TRACE(row);
        BoxCatcher boxes;
        ClickRow(form, row); // the name rule only looks at the constant that was current before
        TglslConstant* current = form.CurrentConstant();
        ASSERT_NE(current, nullptr);
        ASSERT_EQ(current->Name, "zz_dup");
        // Drops whatever the selecting click may have raised, so that the three boxes counted
        // below belong to the three blocked actions: another row, a new constant and Escape.
        boxes.Texts.clear();

        ClickRow(form, "zz_other");
        EXPECT_EQ(form.CurrentConstant(), current);
        EXPECT_EQ(form.ConstantsLB->currentRow(), row);
        const int count = GetGlslData().Constants.Count();
        QTest::mouseClick(form.NewConstBt, Qt::LeftButton);
        EXPECT_EQ(GetGlslData().Constants.Count(), count);
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(boxes.Texts.size(), 3u);
        for (const QString& text : boxes.Texts)
            EXPECT_EQ(text, QString::fromStdString(GetGlslData().Strings.GetText(36)));

        // Renaming lifts the block.
        form.ConstNameEd->setFocus();
        // The key makes the name "zz_dup2", which is unique, so the next click goes through
        // without a fourth box.
        QTest::keyClicks(form.ConstNameEd, "2");
        ClickRow(form, "zz_other");
        EXPECT_EQ(form.CurrentConstant()->Name, "zz_other");
        EXPECT_EQ(boxes.Texts.size(), 3u);
        // Written straight to the database to make the names equal again for the next round. It
        // raises no box because zz_other is current by now.
        current->Name = "zz_dup";
        form.hide();
        ASSERT_TRUE(ShowActive(form));
    }
    // The current constant is zz_other, whose name is free again: closing goes through.
    QTest::keyClick(&form, Qt::Key_Escape);
    // Both zz_dup constants still share their name here; that does not hold the dialog open.
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
}

TEST_F(ConstantsSettings, DeleteNeedsASelectedRowAndSelectsTheRowThatTakesItsPlace)
{
    Add("zz_a", "int", 1);
    Add("zz_b", "int", 2);
    TConstantsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    const int count = GetGlslData().Constants.Count();

    QTest::mouseClick(form.DelConstBt, Qt::LeftButton); // nothing selected: the first row instead
    EXPECT_EQ(GetGlslData().Constants.Count(), count);
    EXPECT_EQ(form.ConstantsLB->currentRow(), 0);
    EXPECT_EQ(form.CurrentConstant(), GetGlslData().Constants.Item(0));

    // zz_b was added after zz_a, so another row is there to move up into the freed number.
    const int row = RowOf(form, "zz_a");
    ClickRow(form, row);
    QTest::mouseClick(form.DelConstBt, Qt::LeftButton);
    EXPECT_EQ(GetGlslData().Constants.Count(), count - 1);
    EXPECT_EQ(GetGlslData().Constants.Find("zz_a"), nullptr);
    EXPECT_EQ(form.ConstantsLB->currentRow(), row);
    ASSERT_NE(form.CurrentConstant(), nullptr);
    // Row numbers and list positions must agree after the deletion as well.
    EXPECT_EQ(form.CurrentConstant(), GetGlslData().Constants.Item(row));

    const int last = form.ConstantsLB->count() - 1;
    ClickRow(form, last);
    QTest::mouseClick(form.DelConstBt, Qt::LeftButton);
    // Nothing follows the last row, so the selection steps up: with 5 rows, deleting row 4 selects
    // row 3.
    EXPECT_EQ(form.ConstantsLB->currentRow(), last - 1);
    EXPECT_EQ(form.CurrentConstant(), GetGlslData().Constants.Item(last - 1));
}

} // namespace
