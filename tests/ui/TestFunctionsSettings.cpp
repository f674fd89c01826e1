// The functions dialog driven with real clicks and keys on the shared language database; every test puts
// the function list back as it found it.
#include "UiTest.h"

#include "support/BoxCatcher.h"

#include "core/language/uglslData.h"
#include "ui/settings/uFunctionsSettingsForm.h"
#include "ui/settings/uStringsSettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Looks the text up in the loaded string table, so expectations name a string number and hold
// whatever the wording is.
QString Message(int number)
{
    return QString::fromStdString(GetGlslData().Strings.GetText(number));
}

// Carries just a type and a name; qualifier, optional flag and description keep the defaults of a
// new parameter.
struct TestParameter {
    std::string type;
    std::string name;
};

// The database is one object shared by the whole process, so the tests add to its function list or
// clear it. SetUp copies the list and TearDown swaps the copies back in, which also happens when a
// test stops early at a failed ASSERT. The objects are new after that, so a function pointer must
// not be kept from one test to the next.
class FunctionsSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& function : GetGlslData().Functions) {
            auto copy = std::make_unique<TglslFunction>();
            copy->Assign(function.get());
            // Set explicitly after Assign, so that the restored function has the stage set of the
            // original.
            copy->Stages = function->Stages;
            m_saved.push_back(std::move(copy));
        }
    }
    // The dialog is a local of the test body and is already destroyed when this runs, so clearing
    // the list cannot pull functions away from under an open form.
    void TearDown() override
    {
        TglslFunctionList& functions = GetGlslData().Functions;
        functions.Clear();
        for (auto& copy : m_saved)
            functions.Add(std::move(copy));
    }

    // Stages is a bit set: 1 is vertex, 2 fragment, 4 geometry, so 7 means all three. The list
    // owns the new function; the returned pointer is valid until the function is deleted or the
    // list is cleared. The function starts without overloads.
    static TglslFunction* AddFunction(const std::string& name, TShaderStages stages)
    {
        TglslFunction* function = GetGlslData().Functions.AddNew();
        function->Name = name;
        function->Stages = stages;
        return function;
    }
    static TglslOverload* AddOverload(TglslFunction* function, const std::string& returnType,
                                      const std::vector<TestParameter>& parameters)
    {
        TglslOverload* overload = function->Items.AddNew();
        // AddNew has already counted the new overload, hence the minus one: the first gets the
        // name for 0, "00", and the second "01". The dialog sorts by these names.
        overload->Name = OverloadName(function->Count() - 1);
        overload->ReturnType = returnType;
        for (const TestParameter& given : parameters) {
            TglslParameter* parameter = overload->Items.AddNew();
            parameter->TypeName = given.type;
            parameter->Name = given.name;
        }
        return overload;
    }
    // The dialog lists the functions in the database's order, which it sorts when it fills the list.
    static int RowOf(const TglslFunction* function) { return GetGlslData().Functions.IndexOf(function); }
    // The row must be scrolled into view first, because the click goes to a point of the viewport
    // and a row outside it would not be hit. A row that does not exist, such as -1 for a function
    // missing from the list, fails here, but the ASSERT leaves only this helper and the calling
    // test runs on.
    static void ClickRow(QListWidget* list, int row)
    {
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr) << row;
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    static void DoubleClickRow(QListWidget* list, int row)
    {
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr) << row;
        list->scrollToItem(item);
        // Worked out once before the first click, so both clicks hit the same point even if
        // selecting the row rewrites its text.
        const QPoint centre = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    }
    // The row is looked up at the moment of the click, since adding, deleting and sorting move
    // functions to other rows.
    static void ClickFunction(TFunctionsSettingsForm& form, const TglslFunction* function)
    {
        ClickRow(form.FunctionsLB, RowOf(function));
    }
    // A click on the box itself: a check box stretched by its layout takes no click right of its text.
    static void ClickBox(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    // End followed by Shift+Home selects the whole text, so the first typed character replaces it.
    // The dialog sees real key presses, one edit per character. An empty text would type nothing
    // and leave the old content in place.
    static void TypeInto(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(edit, text);
    }
    // Checks both sides of "nothing selected": what the form reports and what its fields show. An
    // index of -1 in the type box means no entry at all, which differs from the entry "void".
    static void ExpectNoParameter(TFunctionsSettingsForm& form)
    {
        EXPECT_EQ(form.CurrentParameter(), nullptr);
        EXPECT_EQ(form.CurrentParameterIndex(), -1);
        EXPECT_TRUE(form.ParameterLB->selectedItems().isEmpty());
        EXPECT_TRUE(form.ParamNameEd->text().isEmpty());
        EXPECT_TRUE(form.ParamDescIDEd->text().isEmpty());
        EXPECT_EQ(form.ParamTypeCB->currentIndex(), -1);
        EXPECT_FALSE(form.IsOptionalCB->isChecked());
    }
    // Without a function there is no overload and no parameter either, so the check goes down
    // through all three levels and ends in ExpectNoParameter.
    static void ExpectNoFunction(TFunctionsSettingsForm& form)
    {
        EXPECT_EQ(form.CurrentFunction(), nullptr);
        EXPECT_EQ(form.CurrentFunctionIndex(), -1);
        EXPECT_EQ(form.CurrentOverload(), nullptr);
        EXPECT_TRUE(form.FunctionsLB->selectedItems().isEmpty());
        EXPECT_TRUE(form.FuncNameEd->text().isEmpty());
        EXPECT_TRUE(form.FuncDescIDEd->text().isEmpty());
        for (QCheckBox* box : {form.VisVertexShader, form.VisFragmentShader, form.VisGeometryShader})
            EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(form.OverloadLB->count(), 0);
        EXPECT_EQ(form.RetTypeCB->currentIndex(), -1);
        EXPECT_EQ(form.ParameterLB->count(), 0);
        ExpectNoParameter(form);
    }

    // Owns the copies while a test runs; TearDown moves them out and leaves empty pointers behind.
    std::vector<std::unique_ptr<TglslFunction>> m_saved;
};

TEST_F(FunctionsSettings, CaptionsComeFromTheStringTable)
{
    // The form is never shown here, so its captions must be in place once it is constructed.
    TFunctionsSettingsForm form;
    const std::pair<QString, int> captions[] = {
        {form.windowTitle(), 79},
        {form.NewFuncBt->text(), 80},
        {form.DelFuncBt->text(), 81},
        {form.OverloadGroup->title(), 82},
        {form.NewOverloadBt->text(), 83},
        {form.DelOverloadBt->text(), 84},
        {form.ParameterGroup->title(), 85},
        {form.NewParamBt->text(), 86},
        {form.DelParamBt->text(), 87},
        {form.IsOptionalCB->text(), 95},
        {form.ParseStringBt->text(), 96},
        {form.RetTypeLab->text(), 32},
        {form.VisibilityGroup->title(), 53},
        {form.VisGeometryShader->text(), 56},
    };
    for (const auto& [caption, number] : captions)
        EXPECT_EQ(caption, Message(number)) << number;
}

// New elements are named after the count of those before them, take their defaults, are selected and
// take the focus; edits of their fields rewrite their rows and the rows above them.
TEST_F(FunctionsSettings, NewElementsAreNamedAfterTheirCount)
{
    TglslFunctionList& functions = GetGlslData().Functions;
    functions.Clear();
    // Gives zz_f0 to zz_f9, ten functions with different names, so their shared vertex stage
    // causes no clash.
    for (int i = 0; i < 10; ++i)
        AddOverload(AddFunction("zz_f" + std::to_string(i), 1), "float", {{"float", "x"}});
    TFunctionsSettingsForm form;
    // Widgets report keyboard focus only in the active window, so the hasFocus checks below depend
    // on this step.
    ASSERT_TRUE(ShowActive(form));
    EXPECT_EQ(form.FunctionsLB->count(), 10);
    EXPECT_EQ(form.CurrentFunctionIndex(), 0); // showing selects the first function and its first items
    EXPECT_EQ(form.FuncNameEd->text(), "zz_f0");
    EXPECT_EQ(form.OverloadLB->currentItem()->text(), "00: float - float x");
    EXPECT_EQ(form.ParamNameEd->text(), "x");
    EXPECT_FALSE(form.ParseStringBt->isEnabled()); // nobody opens a parser for it

    QTest::mouseClick(form.NewFuncBt, Qt::LeftButton);
    ASSERT_EQ(functions.Count(), 11);
    TglslFunction* added = form.CurrentFunction();
    ASSERT_NE(added, nullptr);
    // Ten functions were there before, and the number is one less than that count. Parameters
    // count differently: the first one added to an empty overload gets 0.
    EXPECT_EQ(added->Name, "[new function9]");
    EXPECT_EQ(added->Stages, AllShaderStages);
    EXPECT_EQ(added->DescriptionNumber, -1);
    // Compared with the database's order, not with a fixed last row, because the list is sorted.
    EXPECT_EQ(form.CurrentFunctionIndex(), RowOf(added));
    // A function without overloads is still shown as a declaration, with void for the return type
    // and for the parameter list.
    EXPECT_EQ(form.FunctionsLB->currentItem()->text(), "void [new function9](void)");
    EXPECT_TRUE(form.FuncNameEd->hasFocus());
    EXPECT_EQ(form.FuncDescIDEd->text(), "-1");
    for (QCheckBox* box : {form.VisVertexShader, form.VisFragmentShader, form.VisGeometryShader})
        EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(form.OverloadLB->count(), 0);
    ExpectNoParameter(form);

    QTest::mouseClick(form.NewOverloadBt, Qt::LeftButton);
    ASSERT_EQ(added->Count(), 1);
    TglslOverload* overload = form.CurrentOverload();
    ASSERT_EQ(overload, added->Item(0));
    EXPECT_EQ(overload->Name, "00");
    EXPECT_EQ(overload->ReturnType, "void");
    EXPECT_EQ(form.RetTypeCB->currentText(), "void");
    EXPECT_TRUE(form.RetTypeCB->hasFocus());
    EXPECT_EQ(form.OverloadLB->currentItem()->text(), "00: void - void");

    QTest::mouseClick(form.NewParamBt, Qt::LeftButton);
    QTest::mouseClick(form.NewParamBt, Qt::LeftButton);
    ASSERT_EQ(overload->Count(), 2);
    EXPECT_EQ(overload->Item(0)->Name, "[new parameter0]");
    EXPECT_EQ(overload->Item(1)->Name, "[new parameter1]");
    TglslParameter* parameter = form.CurrentParameter();
    // Of the two parameters just added, the later one is current.
    ASSERT_EQ(parameter, overload->Item(1));
    EXPECT_EQ(form.CurrentParameterIndex(), 1);
    EXPECT_EQ(parameter->TypeName, "void");
    EXPECT_EQ(parameter->Qualifier, TglslQualifier::In);
    EXPECT_FALSE(parameter->Optional);
    EXPECT_TRUE(form.ParamNameEd->hasFocus());
    EXPECT_EQ(form.ParamNameEd->text(), "[new parameter1]");
    EXPECT_EQ(form.ParamTypeCB->currentText(), "void");
    EXPECT_TRUE(form.QualifierInRB->isChecked());
    EXPECT_EQ(form.ParameterLB->currentItem()->text(), "void [new parameter1]");

    // A parameter edit rewrites the parameter's, the overload's and the function's rows.
    TypeInto(form.ParamNameEd, "b");
    QTest::mouseClick(form.QualifierOutRB, Qt::LeftButton);
    ClickBox(form.IsOptionalCB);
    EXPECT_EQ(parameter->Name, "b");
    EXPECT_EQ(parameter->Qualifier, TglslQualifier::Out);
    EXPECT_TRUE(parameter->Optional);
    // The brackets mark an optional parameter, and the default qualifier "in" is not written out.
    // In a longer list the comma moves inside the brackets, giving "[, out void b]". The brackets
    // of "[new parameter0]" are simply part of its name.
    EXPECT_EQ(form.ParameterLB->item(1)->text(), "[out void b]");
    EXPECT_EQ(form.OverloadLB->item(0)->text(), "00: void - void [new parameter0] [, out void b]");
    TypeInto(form.FuncNameEd, "zz_g");
    EXPECT_EQ(added->Name, "zz_g");
    // The function's row is built from its name and its first overload, so edits at any of the
    // three levels show up here.
    EXPECT_EQ(form.FunctionsLB->item(RowOf(added))->text(),
              "void zz_g(void [new parameter0] [, out void b])");

    // Names count what was there before: the second new function of eleven is number ten.
    QTest::mouseClick(form.NewFuncBt, Qt::LeftButton);
    EXPECT_EQ(form.CurrentFunction()->Name, "[new function10]");
}

// One name in disjoint stage sets is two functions; as soon as the sets share a stage, moving the
// selection, making a new function and closing are refused with string 93 until the clash is gone.
TEST_F(FunctionsSettings, EqualFunctionNamesNeedDisjointStages)
{
    // Sets 1 and 2 have no bit in common, so the equal names are allowed at first. The third
    // function has all stages but another name, which keeps it out of the clash.
    TglslFunction* vertex = AddFunction("zz_texture2D", 1);
    TglslFunction* fragment = AddFunction("zz_texture2D", 2);
    TglslFunction* other = AddFunction("zz_other", 7);
    for (TglslFunction* function : {vertex, fragment, other})
        AddOverload(function, "vec4", {{"sampler2D", "s"}});
    TFunctionsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    BoxCatcher boxes;
    // Visits both functions of the same name and leaves each of them again; no box may appear on
    // the way.
    ClickFunction(form, vertex);
    ClickFunction(form, fragment);
    ClickFunction(form, other);
    ClickFunction(form, fragment);
    ASSERT_EQ(form.CurrentFunction(), fragment);
    EXPECT_TRUE(boxes.Texts.empty());

    // The fragment function also becomes a vertex function: it now clashes with the first one.
    ClickBox(form.VisVertexShader);
    // The stages go from 2 to 3, and 3 shares bit 1 with the first function.
    EXPECT_EQ(fragment->Stages, 3);
    const int row = form.CurrentFunctionIndex();
    ClickFunction(form, other);
    EXPECT_TRUE(WaitUntil([&] { return boxes.Texts.size() == 1; }));
    // Lets queued events run after the box has appeared, so that a late change of the selection
    // would be caught by the checks below.
    QTest::qWait(50);
    EXPECT_EQ(form.CurrentFunction(), fragment);
    EXPECT_EQ(form.FunctionsLB->currentRow(), row);
    // A list keeps its current row apart from its highlighted rows, so both are checked: a refused
    // move has to put back the two of them.
    EXPECT_EQ(form.FunctionsLB->row(form.FunctionsLB->selectedItems().front()), row);
    const int count = GetGlslData().Functions.Count();
    QTest::mouseClick(form.NewFuncBt, Qt::LeftButton);
    EXPECT_EQ(GetGlslData().Functions.Count(), count);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    // One box for each refused attempt: the click on another function, the new function and the
    // Escape key.
    ASSERT_EQ(boxes.Texts.size(), 3u);
    for (const QString& text : boxes.Texts)
        EXPECT_EQ(text, Message(93));

    // Leaving the shared stage lifts the block.
    ClickBox(form.VisVertexShader);
    EXPECT_EQ(fragment->Stages, 2);
    ClickFunction(form, other);
    EXPECT_EQ(form.CurrentFunction(), other);

    // A clash made by renaming is refused just the same; so is closing, until the name is free.
    TypeInto(form.FuncNameEd, "zz_texture2D");
    // The name is written through although it clashes; what gets refused is leaving the function,
    // not editing it. With stages 7 it overlaps both of the others.
    EXPECT_EQ(other->Name, "zz_texture2D");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(boxes.Texts.size(), 4u);
    EXPECT_EQ(boxes.Texts.back(), Message(93));
    // Typing left the cursor at the end, so this turns the name into "zz_texture2", which is free.
    // Closing then works and the number of boxes stays at four.
    QTest::keyClick(form.FuncNameEd, Qt::Key_Backspace);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(boxes.Texts.size(), 4u);
}

// Two parameters of one name in an overload: selecting another parameter, overload or function, adding a
// parameter, an overload or a function, and closing are refused with string 94.
TEST_F(FunctionsSettings, EqualParameterNamesBlockEveryMove)
{
    TglslFunction* clash = AddFunction("zz_clash", 7);
    // The two equal names sit in one overload. The x of the second overload does not count,
    // because names are compared within an overload.
    AddOverload(clash, "float", {{"float", "x"}, {"float", "x"}});
    AddOverload(clash, "vec2", {{"vec2", "x"}});
    TglslFunction* other = AddFunction("zz_other", 7);
    TFunctionsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    BoxCatcher boxes;
    ClickFunction(form, clash);
    ASSERT_EQ(form.CurrentParameter(), clash->Item(0)->Item(0));
    // Arriving at a function with a clash is allowed; the box comes on the attempt to leave.
    EXPECT_TRUE(boxes.Texts.empty());

    const int functionCount = GetGlslData().Functions.Count();
    // Each move is refused and so leaves the dialog as it was, which lets all of them run one
    // after another on the same form from the same starting point.
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"another parameter", [&] { ClickRow(form.ParameterLB, 1); }},
        {"another overload", [&] { ClickRow(form.OverloadLB, 1); }},
        {"another function", [&] { ClickFunction(form, other); }},
        {"new parameter", [&] { QTest::mouseClick(form.NewParamBt, Qt::LeftButton); }},
        {"new overload", [&] { QTest::mouseClick(form.NewOverloadBt, Qt::LeftButton); }},
        {"new function", [&] { QTest::mouseClick(form.NewFuncBt, Qt::LeftButton); }},
        {"close", [&] { QTest::keyClick(&form, Qt::Key_Escape); }},
    };
    for (const auto& [name, move] : moves) {
        const std::size_t shown = boxes.Texts.size();
        move();
        // Waits for exactly one more box than before the move; a move that asked twice would fail
        // in this check or in the total at the end.
        EXPECT_TRUE(WaitUntil([&] { return boxes.Texts.size() == shown + 1; })) << name;
        QTest::qWait(50);
        EXPECT_EQ(boxes.Texts.back(), Message(94)) << name;
        // All three levels are checked, since a move refused halfway could leave the function in
        // place but change the overload or parameter below it.
        EXPECT_EQ(form.CurrentFunction(), clash) << name;
        EXPECT_EQ(form.CurrentOverload(), clash->Item(0)) << name;
        EXPECT_EQ(form.CurrentParameter(), clash->Item(0)->Item(0)) << name;
        EXPECT_EQ(form.ParameterLB->currentRow(), 0) << name;
        EXPECT_EQ(form.OverloadLB->currentRow(), 0) << name;
        EXPECT_EQ(form.FunctionsLB->currentRow(), RowOf(clash)) << name;
        EXPECT_TRUE(form.isVisible()) << name;
    }
    // The three buttons for new elements must have added nothing to the database either.
    EXPECT_EQ(clash->Item(0)->Count(), 2);
    EXPECT_EQ(clash->Count(), 2);
    EXPECT_EQ(GetGlslData().Functions.Count(), functionCount);

    // Renamed, the parameter lets the selection go.
    TypeInto(form.ParamNameEd, "y");
    EXPECT_EQ(form.ParameterLB->item(0)->text(), "float y");
    ClickRow(form.ParameterLB, 1);
    EXPECT_EQ(form.CurrentParameterIndex(), 1);
    ClickFunction(form, other);
    EXPECT_EQ(form.CurrentFunction(), other);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
    // Seven refused moves gave seven boxes; the moves after the renaming added none.
    EXPECT_EQ(boxes.Texts.size(), moves.size());
}

// A double click copies the function (with "_copy" and all stages) or the overload (named after the new
// count) with deep copies of everything below it.
TEST_F(FunctionsSettings, DoubleClickDuplicates)
{
    GetGlslData().Functions.Clear();
    // Has only the vertex stage, so a copy with all stages can be told from one that took over the
    // original's set.
    TglslFunction* abs = AddFunction("abs", 1);
    abs->DescriptionNumber = 3;
    AddOverload(abs, "float", {{"float", "x"}});
    AddOverload(abs, "vec2", {{"vec2", "x"}, {"vec2", "y"}});
    const int count = GetGlslData().Functions.Count();
    TFunctionsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    // The first click selects the function and the double click then copies it, which leaves the
    // copy current.
    DoubleClickRow(form.FunctionsLB, RowOf(abs));
    ASSERT_EQ(GetGlslData().Functions.Count(), count + 1);
    TglslFunction* copy = form.CurrentFunction();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, abs);
    EXPECT_EQ(copy->Name, "abs_copy");
    EXPECT_EQ(copy->Stages, AllShaderStages);
    EXPECT_EQ(copy->DescriptionNumber, 3);
    EXPECT_TRUE(form.FuncNameEd->hasFocus());
    EXPECT_EQ(form.FuncNameEd->text(), "abs_copy");
    EXPECT_EQ(form.FunctionsLB->currentItem()->text(), "float abs_copy(float x)");
    ASSERT_EQ(copy->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        // Different pointers with equal text show that the overloads were copied and are not
        // shared between the two functions.
        EXPECT_NE(copy->Item(i), abs->Item(i));
        EXPECT_EQ(copy->Item(i)->DisplayText(), abs->Item(i)->DisplayText());
        EXPECT_EQ(form.OverloadLB->item(i)->text(), QString::fromStdString(abs->Item(i)->DisplayText()));
    }
    // The same check one level down, on the second parameter of the second overload.
    EXPECT_NE(copy->Item(1)->Item(1), abs->Item(1)->Item(1));
    EXPECT_EQ(abs->Stages, 1);

    // The copy's second overload, doubled: "02" with its parameters, selected, the return type focused.
    DoubleClickRow(form.OverloadLB, 1);
    ASSERT_EQ(copy->Count(), 3);
    TglslOverload* overload = form.CurrentOverload();
    ASSERT_EQ(overload, copy->Item(2));
    // The copy had overloads "00" and "01", so the new one is number 02. Behind the name, the text
    // equals that of the overload it came from.
    EXPECT_EQ(overload->DisplayText(), "02: vec2 - vec2 x, vec2 y");
    // The doubled overload has parameter objects of its own, so editing one leaves the other
    // alone.
    EXPECT_NE(overload->Item(0), copy->Item(1)->Item(0));
    EXPECT_EQ(form.OverloadLB->currentRow(), 2);
    EXPECT_EQ(form.OverloadLB->item(2)->text(), "02: vec2 - vec2 x, vec2 y");
    EXPECT_EQ(form.ParameterLB->count(), 2);
    EXPECT_TRUE(form.RetTypeCB->hasFocus());
    EXPECT_EQ(form.RetTypeCB->currentText(), "vec2");
    EXPECT_EQ(abs->Count(), 2);
}

// Selecting a function sorts its overloads by name; its row then shows the declaration of the new first.
TEST_F(FunctionsSettings, SelectingSortsTheOverloads)
{
    TglslFunction* function = AddFunction("zz_sorted", 7);
    // AddOverload names the two "00" and "01" in the order they are added; overwriting the names
    // swaps them, so the list starts out unsorted.
    AddOverload(function, "vec2", {{"vec2", "v"}})->Name = "01";
    AddOverload(function, "float", {{"float", "f"}})->Name = "00";
    TFunctionsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    // Filling the list does not sort overloads, so the row still shows the vec2 one. This relies
    // on another function standing in the first row, because showing the dialog selects that one.
    EXPECT_EQ(form.FunctionsLB->item(RowOf(function))->text(), "vec2 zz_sorted(vec2 v)");
    ClickFunction(form, function);
    EXPECT_EQ(function->Item(0)->Name, "00");
    EXPECT_EQ(form.OverloadLB->item(0)->text(), "00: float - float f");
    EXPECT_EQ(form.OverloadLB->item(1)->text(), "01: vec2 - vec2 v");
    EXPECT_EQ(form.CurrentOverload(), function->Item(0));
    EXPECT_EQ(form.FunctionsLB->item(RowOf(function))->text(), "float zz_sorted(float f)");
}

// Return and parameter types that are no types of the database become "void" as soon as they are shown.
TEST_F(FunctionsSettings, UnknownTypesBecomeVoid)
{
    // The test rests on these two facts about the loaded database, so it stops here if either is
    // not true.
    ASSERT_NE(GetGlslData().Types.Find("void"), nullptr);
    ASSERT_EQ(GetGlslData().Types.Find("zz_notatype"), nullptr);
    TglslFunction* function = AddFunction("zz_unknown", 7);
    AddOverload(function, "zz_notatype", {{"zz_notatype", "a"}, {"zz_other", "b"}});
    AddOverload(function, "zz_notatype", {});
    TFunctionsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    // Selecting the function also shows its first overload and that overload's first parameter.
    // Just these two are rewritten, in the database itself and not merely on screen.
    ClickFunction(form, function);
    ASSERT_EQ(form.CurrentFunction(), function);
    TglslOverload* first = function->Item(0);
    EXPECT_EQ(first->ReturnType, "void");
    EXPECT_EQ(first->Item(0)->TypeName, "void");
    EXPECT_EQ(first->Item(1)->TypeName, "zz_other"); // not shown yet
    // The second overload keeps its unknown type until it is selected below.
    EXPECT_EQ(function->Item(1)->ReturnType, "zz_notatype");
    EXPECT_EQ(form.RetTypeCB->currentText(), "void");
    EXPECT_EQ(form.ParamTypeCB->currentText(), "void");
    EXPECT_EQ(form.ParameterLB->item(0)->text(), "void a");
    EXPECT_EQ(form.OverloadLB->item(0)->text(), "00: void - void a, zz_other b");
    EXPECT_EQ(form.FunctionsLB->item(RowOf(function))->text(), "void zz_unknown(void a, zz_other b)");

    ClickRow(form.ParameterLB, 1);
    EXPECT_EQ(first->Item(1)->TypeName, "void");
    EXPECT_EQ(form.ParamTypeCB->currentText(), "void");
    EXPECT_EQ(form.OverloadLB->item(0)->text(), "00: void - void a, void b");
    // This overload has no parameters, so the return type is the one thing to correct; its row
    // then reads "void" on both sides.
    ClickRow(form.OverloadLB, 1);
    EXPECT_EQ(function->Item(1)->ReturnType, "void");
    EXPECT_EQ(form.OverloadLB->item(1)->text(), "01: void - void");

    // Choosing with the keyboard writes the type through.
    form.RetTypeCB->setFocus();
    // Moves to the entry above "void", so the type list must have one there. The test takes
    // whichever type that is and compares with it instead of a fixed name.
    QTest::keyClick(form.RetTypeCB, Qt::Key_Up);
    const std::string chosen = form.RetTypeCB->currentText().toStdString();
    EXPECT_NE(chosen, "void");
    EXPECT_EQ(function->Item(1)->ReturnType, chosen);
    EXPECT_EQ(form.OverloadLB->item(1)->text(), QString::fromStdString("01: " + chosen + " - void"));
}

// Deleting takes the element out of the dialog before it is destroyed: the selection that follows never
// reads it (the sanitizer build stops at a read of freed memory). The element in its place, or the new
// last one, is selected; deleting the only one leaves everything empty.
TEST_F(FunctionsSettings, DeleteSelectsTheElementInItsPlace)
{
    TglslFunctionList& functions = GetGlslData().Functions;
    functions.Clear();
    TglslFunction* a = AddFunction("zz_a", 7);
    TglslFunction* b = AddFunction("zz_b", 7);
    TglslFunction* c = AddFunction("zz_c", 7);
    // Three elements per level let the test delete a middle one, then the last, then the only one.
    // The functions zz_a and zz_c need no overloads for that.
    AddOverload(b, "float", {{"float", "p"}, {"float", "q"}, {"float", "r"}});
    AddOverload(b, "vec2", {});
    AddOverload(b, "vec3", {});
    TFunctionsSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickFunction(form, b);
    TglslOverload* first = b->Item(0);

    // Parameters: the middle one, then the last one, then the only one.
    ClickRow(form.ParameterLB, 1);
    // Removes q from p, q, r: r moves up to index 1 and is selected there.
    QTest::mouseClick(form.DelParamBt, Qt::LeftButton);
    ASSERT_EQ(first->Count(), 2);
    EXPECT_EQ(form.CurrentParameterIndex(), 1);
    EXPECT_EQ(form.ParamNameEd->text(), "r");
    EXPECT_EQ(form.OverloadLB->item(0)->text(), "00: float - float p, float r");
    // Now r is the last one and index 1 disappears with it, so the selection falls back to p at
    // index 0.
    QTest::mouseClick(form.DelParamBt, Qt::LeftButton);
    EXPECT_EQ(form.CurrentParameter(), first->Item(0));
    EXPECT_EQ(form.ParameterLB->currentRow(), 0);
    QTest::mouseClick(form.DelParamBt, Qt::LeftButton);
    EXPECT_EQ(first->Count(), 0);
    ExpectNoParameter(form);
    // An overload that has lost its parameters shows "(void)" but keeps its return type.
    EXPECT_EQ(form.FunctionsLB->item(RowOf(b))->text(), "float zz_b(void)");

    // Overloads: the selected one goes, with the parameter that was current in it.
    ClickRow(form.OverloadLB, 1);
    // Gives the overload a current parameter, so that deleting the overload has to let go of both.
    // The vec3 overload that takes its place has no parameters, hence the empty fields afterwards.
    QTest::mouseClick(form.NewParamBt, Qt::LeftButton);
    ASSERT_NE(form.CurrentParameter(), nullptr);
    QTest::mouseClick(form.DelOverloadBt, Qt::LeftButton);
    ASSERT_EQ(b->Count(), 2);
    EXPECT_EQ(form.CurrentOverload(), b->Item(1));
    EXPECT_EQ(b->Item(1)->ReturnType, "vec3");
    ExpectNoParameter(form);
    QTest::mouseClick(form.DelOverloadBt, Qt::LeftButton);
    EXPECT_EQ(form.CurrentOverload(), b->Item(0));
    // Deletes the overload that the variable first points to; that pointer must not be used from
    // here on.
    QTest::mouseClick(form.DelOverloadBt, Qt::LeftButton);
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(form.CurrentOverload(), nullptr);
    EXPECT_EQ(form.RetTypeCB->currentIndex(), -1);
    EXPECT_EQ(form.FunctionsLB->item(RowOf(b))->text(), "void zz_b(void)");

    // Functions: the middle one, the last one, the only one; another press then does nothing.
    AddOverload(b, "float", {{"float", "p"}});
    ClickFunction(form, a);
    ClickFunction(form, b);
    ASSERT_NE(form.CurrentParameter(), nullptr);
    // The function goes while its overload and parameter are current, so all three levels have to
    // be released. Function zz_c moves up from row 2 to row 1.
    QTest::mouseClick(form.DelFuncBt, Qt::LeftButton);
    ASSERT_EQ(functions.Count(), 2);
    EXPECT_EQ(functions.Find("zz_b"), nullptr);
    EXPECT_EQ(form.CurrentFunction(), c);
    EXPECT_EQ(form.CurrentFunctionIndex(), 1);
    EXPECT_EQ(form.FuncNameEd->text(), "zz_c");
    QTest::mouseClick(form.DelFuncBt, Qt::LeftButton);
    EXPECT_EQ(form.CurrentFunction(), a);
    EXPECT_EQ(form.FunctionsLB->currentRow(), 0);
    QTest::mouseClick(form.DelFuncBt, Qt::LeftButton);
    EXPECT_EQ(functions.Count(), 0);
    EXPECT_EQ(form.FunctionsLB->count(), 0);
    ExpectNoFunction(form);
    // With an empty list there is nothing to delete, and the press must leave everything as it is.
    QTest::mouseClick(form.DelFuncBt, Qt::LeftButton);
    ExpectNoFunction(form);
}

// The parse button runs the hook; afterwards the dialog shows the database as the hook left it.
TEST_F(FunctionsSettings, ParseWindowClosingRefillsTheLists)
{
    TFunctionsSettingsForm form;
    int runs = 0;
    // Set before the dialog is shown: the parse button is enabled when there is a hook and
    // disabled without one. The hook stands in for a parser window and adds a function behind the
    // dialog's back.
    form.ShowParseWindow = [&] {
        ++runs;
        AddOverload(AddFunction("zz_parsed", 7), "float", {{"float", "x"}});
    };
    ASSERT_TRUE(ShowActive(form));
    ASSERT_TRUE(form.ParseStringBt->isEnabled());
    // Starts away from the first row, so the return to row 0 after the refill can be seen.
    ClickRow(form.FunctionsLB, 2);
    const int count = form.FunctionsLB->count();
    QTest::mouseClick(form.ParseStringBt, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(form.FunctionsLB->count(), count + 1);
    EXPECT_EQ(form.CurrentFunctionIndex(), 0);
    EXPECT_EQ(form.CurrentFunction(), GetGlslData().Functions.Item(0));
    const TglslFunction* parsed = GetGlslData().Functions.Find("zz_parsed");
    ASSERT_NE(parsed, nullptr);
    // The row comes from a fresh lookup, since the new function is placed wherever the sort order
    // puts it.
    EXPECT_EQ(form.FunctionsLB->item(RowOf(parsed))->text(), "float zz_parsed(float x)");
}

// What the dialog changes is what the database file holds after the next save.
TEST_F(FunctionsSettings, EditsReachTheDatabaseFile)
{
    TglslFunction* function = AddFunction("zz_saved", 7);
    AddOverload(function, "float", {{"float", "x"}});
    // Declared before the form, which holds a plain pointer to it, so it is destroyed after the
    // form.
    TStringsSettingsForm strings;
    TFunctionsSettingsForm form;
    form.StringsForm = &strings;
    ASSERT_TRUE(ShowActive(form));
    ClickFunction(form, function);
    TypeInto(form.FuncNameEd, "zz_stored");
    // Takes bit 2 out of 7 and leaves 5, vertex and geometry, which is the value expected from the
    // file below.
    ClickBox(form.VisFragmentShader);
    QTest::mouseClick(form.NewOverloadBt, Qt::LeftButton);
    // Typing picks the entry by its text. The new overload's return type box has the focus at this
    // point, so no setFocus is needed, unlike for the parameter type below.
    QTest::keyClicks(form.RetTypeCB, "vec3");
    EXPECT_EQ(form.RetTypeCB->currentText(), "vec3");
    QTest::mouseClick(form.NewParamBt, Qt::LeftButton);
    TypeInto(form.ParamNameEd, "n");
    form.ParamTypeCB->setFocus();
    QTest::keyClicks(form.ParamTypeCB, "ivec2");
    EXPECT_EQ(form.ParamTypeCB->currentText(), "ivec2");
    QTest::mouseClick(form.QualifierInOutRB, Qt::LeftButton);
    ClickBox(form.IsOptionalCB);
    // Has to be arranged before the click: the click opens a modal dialog and does not return
    // until that dialog is closed.
    WhenModal<TStringsSettingsForm>([](TStringsSettingsForm* dialog) { dialog->OKBt->click(); });
    QTest::mouseClick(form.SelParamDescIDBt, Qt::LeftButton);
    // Read back from the strings dialog because the entry it has selected depends on the database.
    // The value -1 would mean that nothing was picked.
    const int picked = strings.PickedNumber();
    ASSERT_NE(picked, -1);
    EXPECT_EQ(form.ParamDescIDEd->text(), QString::number(picked));
    WhenModal<TStringsSettingsForm>([](TStringsSettingsForm* dialog) { dialog->OKBt->click(); });
    QTest::mouseClick(form.SelFuncDescIDBt, Qt::LeftButton);
    EXPECT_EQ(form.FuncDescIDEd->text(), QString::number(picked));
    // Despite its name this button clears the function's description number. The parameter's
    // number stays, as the last check on the file shows.
    QTest::mouseClick(form.DelTypeDescIDBt, Qt::LeftButton);
    EXPECT_EQ(form.FuncDescIDEd->text(), "-1");
    // Escape closes the dialog without undoing anything: the edits are already in the shared
    // database.
    QTest::keyClick(&form, Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !form.isVisible(); }));

    TglslData& data = GetGlslData();
    ASSERT_TRUE(data.SaveDatabase());
    // A second database object loads the file from scratch, so the checks see what was written and
    // not what is still in memory. It is given the folder two levels above the file.
    TglslData reader(data.FilePath().parent_path().parent_path(), nullptr);
    reader.LoadDatabase();
    // The old name has to be gone, or renaming would have saved a second function.
    ASSERT_EQ(reader.Functions.Find("zz_saved"), nullptr);
    const TglslFunction* stored = reader.Functions.Find("zz_stored");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Stages, 5);
    EXPECT_EQ(stored->DescriptionNumber, -1);
    ASSERT_EQ(stored->Count(), 2);
    // The first overload is the one added before the dialog opened; index 1 is the one made with
    // its button.
    const TglslOverload* overload = stored->Item(1);
    EXPECT_EQ(overload->Name, "01");
    EXPECT_EQ(overload->ReturnType, "vec3");
    ASSERT_EQ(overload->Count(), 1);
    const TglslParameter* parameter = overload->Item(0);
    EXPECT_EQ(parameter->Name, "n");
    EXPECT_EQ(parameter->TypeName, "ivec2");
    EXPECT_EQ(parameter->Qualifier, TglslQualifier::InOut);
    EXPECT_TRUE(parameter->Optional);
    EXPECT_EQ(parameter->DescriptionNumber, picked);
}

} // namespace
