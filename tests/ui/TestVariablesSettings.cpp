// The variables dialog driven with real clicks and keys on the shared language database; every test puts
// the variable list back as it found it.
#include "UiTest.h"

#include "support/BoxCatcher.h"

#include "core/language/uglslData.h"
#include "ui/settings/uStringsSettingsForm.h"
#include "ui/settings/uVariablesSettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

class VariablesSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& variable : GetGlslData().Variables)
            m_saved.push_back(Copy(*variable));
        for (const auto& type : GetGlslData().Types)
            m_typeOrder.push_back(type->Name);
    }
    void TearDown() override
    {
        TglslVariableList& variables = GetGlslData().Variables;
        variables.Clear();
        for (auto& copy : m_saved)
            variables.Add(std::move(copy));
        // The dialog sorts the type list; the shared database keeps it sorted, so nothing moved.
        std::vector<std::string> typeOrder;
        for (const auto& type : GetGlslData().Types)
            typeOrder.push_back(type->Name);
        EXPECT_EQ(typeOrder, m_typeOrder);
    }

    static std::unique_ptr<TglslVariable> Copy(const TglslVariable& source)
    {
        auto copy = std::make_unique<TglslVariable>();
        copy->Assign(&source);
        copy->Stages = source.Stages;
        copy->Qualifier = source.Qualifier;
        copy->Uniform = source.Uniform;
        copy->IsArray = source.IsArray;
        copy->ArraySize = source.ArraySize;
        return copy;
    }
    static TglslVariable* Add(const std::string& name, const std::string& type, TShaderStages stages)
    {
        TglslVariable* variable = GetGlslData().Variables.AddNew();
        variable->Name = name;
        variable->TypeName = type;
        variable->Stages = stages;
        return variable;
    }
    // The dialog lists the variables in the database's order, which it sorts when it fills the list.
    static int RowOf(const TglslVariable* variable) { return GetGlslData().Variables.IndexOf(variable); }
    static void ClickRow(TVariablesSettingsForm& form, int row)
    {
        QListWidgetItem* item = form.VariablesLB->item(row);
        ASSERT_NE(item, nullptr) << row;
        form.VariablesLB->scrollToItem(item);
        QTest::mouseClick(form.VariablesLB->viewport(), Qt::LeftButton, {},
                          form.VariablesLB->visualItemRect(item).center());
    }
    static void ClickRow(TVariablesSettingsForm& form, const TglslVariable* variable)
    {
        ClickRow(form, RowOf(variable));
    }
    // A click on the box itself: a check box stretched by its layout takes no click right of its text.
    static void ClickBox(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    static QString RowText(TVariablesSettingsForm& form, const TglslVariable* variable)
    {
        return form.VariablesLB->item(RowOf(variable))->text();
    }
    static void ExpectCleared(TVariablesSettingsForm& form)
    {
        EXPECT_EQ(form.CurrentVariable(), nullptr);
        EXPECT_TRUE(form.VariablesLB->selectedItems().isEmpty());
        EXPECT_TRUE(form.VarNameEd->text().isEmpty());
        EXPECT_TRUE(form.VarDescIDEd->text().isEmpty());
        for (QCheckBox* box : {form.IsUniformCB, form.VisVertexShader, form.VisFragmentShader,
                               form.VisGeometryShader, form.IsArrayCB})
            EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
        EXPECT_TRUE(form.QualifierInRB->isChecked());
        EXPECT_EQ(form.VarTypeCB->currentIndex(), -1);
        EXPECT_TRUE(form.VarTypeCB->currentText().isEmpty());
        EXPECT_EQ(form.ArrayConstCB->currentIndex(), -1);
        EXPECT_FALSE(form.ArrayConstCB->isEnabled());
    }

    std::vector<std::unique_ptr<TglslVariable>> m_saved;
    std::vector<std::string> m_typeOrder;
};

TEST_F(VariablesSettings, NewVariableIsNamedAfterTheCountWithItsDefaults)
{
    TglslVariableList& variables = GetGlslData().Variables;
    variables.Clear();
    for (int i = 0; i < 30; ++i)
        Add("zz_v" + std::to_string(100 + i), "float", 1);
    TVariablesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    EXPECT_EQ(form.VariablesLB->count(), 30);
    EXPECT_EQ(form.CurrentRow(), 0); // showing selects the first row
    EXPECT_EQ(form.VarNameEd->text(), "zz_v100");

    QTest::mouseClick(form.NewVariableBt, Qt::LeftButton);
    ASSERT_EQ(variables.Count(), 31);
    TglslVariable* added = form.CurrentVariable();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name, "[new var30]");
    EXPECT_EQ(form.VariablesLB->currentRow(), RowOf(added));
    EXPECT_EQ(form.VariablesLB->currentItem()->text(), "[new var30] (void in)");
    EXPECT_EQ(form.VarNameEd->text(), "[new var30]");
    EXPECT_TRUE(form.VarNameEd->hasFocus());
    EXPECT_TRUE(form.VisVertexShader->isChecked());
    EXPECT_TRUE(form.VisFragmentShader->isChecked());
    EXPECT_TRUE(form.VisGeometryShader->isChecked());
    EXPECT_TRUE(form.QualifierInRB->isChecked());
    EXPECT_FALSE(form.IsUniformCB->isChecked());
    EXPECT_FALSE(form.IsArrayCB->isChecked());
    EXPECT_EQ(form.VarTypeCB->currentText(), "void");
    EXPECT_EQ(form.VarDescIDEd->text(), "-1");

    QTest::keyClicks(form.VarNameEd, "X");
    EXPECT_EQ(added->Name, "[new var30]X");
    EXPECT_EQ(form.VariablesLB->currentItem()->text(), "[new var30]X (void in)");
}

// One name in disjoint stage sets is two variables; as soon as the sets share a stage, the selection,
// a new variable and closing are refused with string 61 until the clash is gone.
TEST_F(VariablesSettings, EqualNamesNeedDisjointStages)
{
    TglslVariable* vertex = Add("zz_Color", "vec4", 1);
    TglslVariable* fragment = Add("zz_Color", "vec4", 2);
    TglslVariable* other = Add("zz_Other", "float", 7);
    TVariablesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    BoxCatcher boxes;
    ClickRow(form, vertex);
    ClickRow(form, fragment);
    EXPECT_EQ(form.CurrentVariable(), fragment);
    ClickRow(form, other);
    EXPECT_EQ(form.CurrentVariable(), other);
    ClickRow(form, fragment);
    ASSERT_EQ(form.CurrentVariable(), fragment);
    EXPECT_TRUE(boxes.Texts.empty());

    // The fragment variable also becomes a vertex variable: it now clashes with the first one.
    QTest::mouseClick(form.VisVertexShader, Qt::LeftButton);
    EXPECT_EQ(fragment->Stages, 3);
    const int row = form.CurrentRow();
    ClickRow(form, other);
    EXPECT_TRUE(WaitUntil([&] { return boxes.Texts.size() == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(form.CurrentVariable(), fragment);
    EXPECT_EQ(form.VariablesLB->currentRow(), row);
    const int count = GetGlslData().Variables.Count();
    QTest::mouseClick(form.NewVariableBt, Qt::LeftButton);
    EXPECT_EQ(GetGlslData().Variables.Count(), count);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(boxes.Texts.size(), 3u);
    const QString message = QString::fromStdString(GetGlslData().Strings.GetText(61));
    EXPECT_TRUE(message.contains("stages")) << message.toStdString(); // the text names the rule it reports
    for (const QString& text : boxes.Texts)
        EXPECT_EQ(text, message);

    // Leaving the shared stage lifts the block.
    QTest::mouseClick(form.VisVertexShader, Qt::LeftButton);
    EXPECT_EQ(fragment->Stages, 2);
    ClickRow(form, other);
    EXPECT_EQ(form.CurrentVariable(), other);
    EXPECT_EQ(boxes.Texts.size(), 3u);

    // A clash made by renaming is refused just the same; so is closing, until the name is free.
    ClickRow(form, other);
    form.VarNameEd->setFocus();
    QTest::keyClick(form.VarNameEd, Qt::Key_End);
    QTest::keyClick(form.VarNameEd, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(form.VarNameEd, "zz_Color");
    EXPECT_EQ(other->Name, "zz_Color");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(boxes.Texts.size(), 4u);
    QTest::keyClick(form.VarNameEd, Qt::Key_Backspace);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(boxes.Texts.size(), 4u);
}

// Showing a variable adjusts a type that is no type to "void"; a typed type is taken only when it is an
// entry of the list, anything else brings the first row back.
TEST_F(VariablesSettings, TypeBoxTakesOnlyTypesOfTheDatabase)
{
    ASSERT_NE(GetGlslData().Types.Find("void"), nullptr);
    TglslVariable* first = Add("", "float", 1); // sorts first
    TglslVariable* unknown = Add("zz_unknown", "zz_notatype", 1);
    TVariablesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ASSERT_EQ(form.CurrentVariable(), first);
    EXPECT_EQ(form.VarTypeCB->currentText(), "float");
    ClickRow(form, unknown);
    ASSERT_EQ(form.CurrentVariable(), unknown);
    EXPECT_EQ(unknown->TypeName, "void");
    EXPECT_EQ(form.VarTypeCB->currentText(), "void");
    EXPECT_EQ(RowText(form, unknown), "zz_unknown (void in)");

    // Choosing the entry before with the keyboard writes it through.
    form.VarTypeCB->setFocus();
    QTest::keyClick(form.VarTypeCB, Qt::Key_Up);
    const std::string next = form.VarTypeCB->currentText().toStdString();
    EXPECT_NE(next, "void");
    EXPECT_EQ(unknown->TypeName, next);
    EXPECT_EQ(RowText(form, unknown), QString::fromStdString("zz_unknown (" + next + " in)"));

    // A typed text that is no entry changes nothing in the variable and selects the first row.
    form.VarTypeCB->lineEdit()->selectAll();
    QTest::keyClicks(form.VarTypeCB->lineEdit(), "zz");
    EXPECT_EQ(unknown->TypeName, next);
    EXPECT_EQ(form.CurrentVariable(), first);
    EXPECT_EQ(form.CurrentRow(), 0);
    EXPECT_EQ(first->TypeName, "float");
    EXPECT_EQ(form.VarTypeCB->currentText(), "float");
}

TEST_F(VariablesSettings, EditsWriteThroughToTheVariableAndItsRow)
{
    TglslVariable* variable = Add("zz_var", "float", 7);
    variable->ArraySize = "zz_notaconstant";
    ASSERT_GT(GetGlslData().Constants.Count(), 0);
    TVariablesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickRow(form, variable);
    ASSERT_EQ(form.CurrentVariable(), variable);
    EXPECT_EQ(variable->ArraySize, "zz_notaconstant"); // showing a plain variable changes nothing
    EXPECT_FALSE(form.ArrayConstCB->isEnabled());

    // The array switch clears a size that is no constant name; choosing a constant sets it.
    ClickBox(form.IsArrayCB);
    EXPECT_TRUE(variable->IsArray);
    EXPECT_EQ(variable->ArraySize, "");
    EXPECT_TRUE(form.ArrayConstCB->isEnabled());
    EXPECT_EQ(form.ArrayConstCB->currentIndex(), -1);
    EXPECT_EQ(RowText(form, variable), "zz_var[] (float in)");
    form.ArrayConstCB->setFocus();
    QTest::keyClick(form.ArrayConstCB, Qt::Key_Down);
    const std::string constant = GetGlslData().Constants.Item(0)->Name;
    EXPECT_EQ(variable->ArraySize, constant);
    EXPECT_EQ(RowText(form, variable), QString::fromStdString("zz_var[" + constant + "] (float in)"));

    QTest::mouseClick(form.QualifierOutRB, Qt::LeftButton);
    ClickBox(form.IsUniformCB);
    EXPECT_EQ(variable->Qualifier, TglslQualifier::Out);
    EXPECT_TRUE(variable->Uniform);
    EXPECT_EQ(RowText(form, variable),
              QString::fromStdString("zz_var[" + constant + "] (float uniform out)"));
    QTest::mouseClick(form.QualifierInOutRB, Qt::LeftButton);
    EXPECT_EQ(variable->Qualifier, TglslQualifier::InOut);

    // No stage at all is allowed.
    for (QCheckBox* box : {form.VisVertexShader, form.VisFragmentShader, form.VisGeometryShader})
        ClickBox(box);
    EXPECT_EQ(variable->Stages, 0);

    // Switching the array off keeps the size; switching it on again finds the constant.
    ClickBox(form.IsArrayCB);
    EXPECT_FALSE(variable->IsArray);
    EXPECT_FALSE(form.ArrayConstCB->isEnabled());
    EXPECT_EQ(RowText(form, variable), "zz_var (float uniform inout)");
    ClickBox(form.IsArrayCB);
    EXPECT_EQ(variable->ArraySize, constant);
    EXPECT_EQ(form.ArrayConstCB->currentText(), QString::fromStdString(constant));

    // The description: picked in the strings dialog, removed with "X".
    TStringsSettingsForm strings;
    form.StringsForm = &strings;
    WhenModal<TStringsSettingsForm>([](TStringsSettingsForm* dialog) { dialog->OKBt->click(); });
    QTest::mouseClick(form.SelVarDescIDBt, Qt::LeftButton);
    ASSERT_NE(strings.PickedNumber(), -1);
    EXPECT_EQ(variable->DescriptionNumber, strings.PickedNumber());
    EXPECT_EQ(form.VarDescIDEd->text(), QString::number(strings.PickedNumber()));
    EXPECT_TRUE(RowText(form, variable).contains(" - "));
    QTest::mouseClick(form.DelVarDescIDBt, Qt::LeftButton);
    EXPECT_EQ(variable->DescriptionNumber, -1);
    EXPECT_EQ(form.VarDescIDEd->text(), "-1");
    EXPECT_FALSE(RowText(form, variable).contains(" - "));
}

TEST_F(VariablesSettings, DeleteSelectsTheRowThatTakesItsPlace)
{
    TglslVariableList& variables = GetGlslData().Variables;
    variables.Clear();
    TglslVariable* a = Add("zz_a", "float", 7);
    Add("zz_b", "float", 7);
    TglslVariable* c = Add("zz_c", "float", 7);
    TVariablesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickRow(form, 1);
    QTest::mouseClick(form.DelVariableBt, Qt::LeftButton);
    ASSERT_EQ(variables.Count(), 2);
    EXPECT_EQ(variables.Find("zz_b"), nullptr);
    EXPECT_EQ(form.VariablesLB->currentRow(), 1);
    EXPECT_EQ(form.CurrentVariable(), c);
    EXPECT_EQ(form.VarNameEd->text(), "zz_c");

    // The last row gone, the new last row is selected.
    QTest::mouseClick(form.DelVariableBt, Qt::LeftButton);
    ASSERT_EQ(variables.Count(), 1);
    EXPECT_EQ(form.VariablesLB->currentRow(), 0);
    EXPECT_EQ(form.CurrentVariable(), a);

    // The only variable gone, every field is cleared and another press does nothing.
    QTest::mouseClick(form.DelVariableBt, Qt::LeftButton);
    EXPECT_EQ(variables.Count(), 0);
    EXPECT_EQ(form.VariablesLB->count(), 0);
    ExpectCleared(form);
    QTest::mouseClick(form.DelVariableBt, Qt::LeftButton);
    ExpectCleared(form);
}

} // namespace

TEST_F(VariablesSettings, RowsShowDescriptionsWithoutTheirColourTags)
{
    TVariablesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    const TglslVariable* depth = GetGlslData().Variables.Find("gl_FragDepth");
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(RowText(form, depth).endsWith("replaces the depth of gl_FragCoord.z."))
        << RowText(form, depth).toStdString();
    for (int row = 0; row < form.VariablesLB->count(); ++row)
        EXPECT_FALSE(form.VariablesLB->item(row)->text().contains("[/x]"))
            << form.VariablesLB->item(row)->text().toStdString();
}
