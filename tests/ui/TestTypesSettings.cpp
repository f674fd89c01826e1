// The types dialog driven with real clicks and keys on the shared language database; every test puts the
// type list back as it found it.
#include "UiTest.h"

#include "support/BoxCatcher.h"

#include "core/language/uglslData.h"
#include "support/TempDir.h"
#include "ui/settings/uStringsSettingsForm.h"
#include "ui/settings/uTypesSettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

namespace {

// The form edits the database behind GetGlslData() directly, so a snapshot of the type list is
// taken in SetUp and read back in TearDown. Type and member pointers point into that shared list.
// The helpers that take them look up the row at the moment of the call, because a rename can move
// an entry in the sorted order.
class TypesSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetGlslData().Types.WriteToStream(m_saved);
        // Rewound so that the read in TearDown starts at the first byte of the snapshot.
        m_saved.SetPosition(0);
    }
    void TearDown() override
    {
        TglslTypeList& types = GetGlslData().Types;
        // Emptied before reading so that nothing a test added can stay beside the saved types. The
        // form is a local of the test body and is already destroyed at this point, so no open
        // dialog still shows these types.
        types.Clear();
        types.ReadFromStream(m_saved);
    }

    // Having members is what makes the type a struct, so an empty struct cannot be made with this
    // helper. Tests that need one tick the struct box or delete the members. The names are
    // assigned after AddNew, and a type's row is not necessarily its order of adding.
    static TglslType* Add(const std::string& name,
                          std::vector<std::pair<std::string, std::string>> members = {})
    {
        TglslType* type = GetGlslData().Types.AddNew();
        type->Name = name;
        type->IsStruct = !members.empty();
        for (const auto& [memberType, memberName] : members) {
            TglslStructVar* member = type->Items.AddNew();
            member->TypeName = memberType;
            member->Name = memberName;
        }
        return type;
    }
    // The dialog lists the types, and a struct's members, in the database's order, which it sorts.
    static void ClickRow(QListWidget* list, int row)
    {
        QListWidgetItem* item = list->item(row);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test runs
        // on with the selection it had before.
        ASSERT_NE(item, nullptr) << row;
        // Scrolling has to come before the rectangle is read: visualItemRect is in viewport
        // coordinates, and a row outside the visible part could not be hit by the click. The click
        // goes to the viewport because that is the widget which receives a list's mouse events.
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    static void ClickType(TTypesSettingsForm& form, const TglslType* type)
    {
        ClickRow(form.TypesLB, GetGlslData().Types.IndexOf(type));
    }
    static void ClickMember(TTypesSettingsForm& form, const TglslType* type, const TglslStructVar* member)
    {
        ClickRow(form.VarsLB, type->Items.IndexOf(member));
    }
    // The item is used without a null check, so the type must be in the database and the form's
    // rows must be in step with it.
    static QString TypeRow(TTypesSettingsForm& form, const TglslType* type)
    {
        return form.TypesLB->item(GetGlslData().Types.IndexOf(type))->text();
    }
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // Ctrl+A selects the old text, so the first key typed replaces it. The keys arrive one by
        // one, and the entry being edited passes through every shorter name on the way: z, zz, zz_
        // and so on.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }
    // A click on the box itself: a check box stretched by its layout takes no click right of its text.
    static void ClickBox(QCheckBox* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }
    static QString Message(int number)
    {
        return QString::fromStdString(GetGlslData().Strings.GetText(number));
    }
    // Compares the current pointers as well as the fields, since empty fields alone would not show
    // that a deleted type is still held. The form must be shown when this is called: a child of a
    // hidden window is never visible, so the last check would pass without proving anything.
    static void ExpectNoType(TTypesSettingsForm& form)
    {
        EXPECT_EQ(form.CurrentType(), nullptr);
        EXPECT_EQ(form.CurrentMember(), nullptr);
        EXPECT_TRUE(form.TypesLB->selectedItems().isEmpty());
        EXPECT_TRUE(form.TypeNameEd->text().isEmpty());
        EXPECT_TRUE(form.TypeDescIDEd->text().isEmpty());
        EXPECT_FALSE(form.IsStructCB->isChecked());
        EXPECT_FALSE(form.StructGroup->isVisible());
    }

    BoxCatcher m_catcher;
    // Refers into m_catcher and therefore has to be declared after it. The texts add up over a
    // whole test, so the expected sizes are running totals, not the number of boxes since the last
    // check.
    std::vector<QString>& Boxes = m_catcher.Texts;

private:
    TMemoryStream m_saved;
};

TEST_F(TypesSettings, CaptionsComeFromTheStringTable)
{
    // The form is not shown here, so the captions must be in place as soon as the constructor
    // returns.
    TTypesSettingsForm form;
    const std::pair<QString, int> captions[] = {
        {form.windowTitle(), 26},        {form.NewTypeBt->text(), 24},  {form.DelTypeBt->text(), 25},
        {form.TypeNameLab->text(), 4},   {form.VarNameLab->text(), 4},  {form.TypeDescIDLab->text(), 27},
        {form.VarDescIDLab->text(), 27}, {form.IsStructCB->text(), 28}, {form.StructGroup->title(), 28},
        {form.NewVarBt->text(), 29},     {form.DelVarBt->text(), 30},   {form.VarTypeCBLab->text(), 32},
    };
    for (const auto& [caption, number] : captions) {
        // Without this check an empty caption would match an equally empty entry of the string
        // table.
        EXPECT_FALSE(caption.isEmpty()) << number;
        EXPECT_EQ(caption, Message(number));
    }
    EXPECT_EQ(form.SelTypeDescIDBt->text(), "...");
    EXPECT_EQ(form.DelVarDescIDBt->text(), "X");
}

// The selected row of the types list is filled with its own blue, the others with the window colour.
TEST_F(TypesSettings, SelectedTypeRowIsDrawnBlue)
{
    // Sorts directly before zz_b, which gives the selected row a neighbour above it for the
    // comparison at row - 1.
    Add("zz_a");
    TglslType* b = Add("zz_b");
    TTypesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickType(form, b);
    const int row = GetGlslData().Types.IndexOf(b);
    const QImage image = form.TypesLB->viewport()->grab().toImage();
    // The grabbed image is in device pixels while the row rectangles are in logical ones. With a
    // ratio of 2, the logical point (100, 20) is read at (200, 40).
    const qreal ratio = image.devicePixelRatio();
    const auto colourAt = [&](int listRow) {
        const QRect rect = form.TypesLB->visualRect(form.TypesLB->model()->index(listRow, 0));
        // Samples near the right edge, away from the start of the text. A row can be wider than
        // the viewport, so the smaller value counts: a right edge of 299 in a viewport 200 wide
        // gives x = 197, still inside the image.
        const int x = std::min(rect.right(), form.TypesLB->viewport()->width()) - 3;
        return image.pixelColor(
            QPoint(static_cast<int>(x * ratio), static_cast<int>(rect.center().y() * ratio)));
    };
    EXPECT_EQ(colourAt(row), QColor(51, 153, 255));
    EXPECT_EQ(colourAt(row - 1), form.TypesLB->palette().color(QPalette::Base));
}

// A new type or member is named after the count before adding; a name the dialog would repeat is
// passed over.
TEST_F(TypesSettings, NewTypesAndMembersAreNamedAfterTheCount)
{
    TglslTypeList& types = GetGlslData().Types;
    // The names depend on the number of types, so the test starts from a list of known size: void
    // and eleven others make twelve.
    types.Clear();
    // New members further down are expected to have the type void, and the type box can only show
    // a type that is in the list.
    Add("void");
    for (int i = 0; i < 11; ++i)
        Add("zz_t" + std::to_string(10 + i));
    TTypesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    EXPECT_EQ(form.TypesLB->count(), 12);
    EXPECT_EQ(form.CurrentTypeRow(), 0); // showing selects the first row
    EXPECT_EQ(form.TypeNameEd->text(), "void");

    QTest::mouseClick(form.NewTypeBt, Qt::LeftButton);
    ASSERT_EQ(types.Count(), 13);
    TglslType* added = form.CurrentType();
    ASSERT_NE(added, nullptr);
    // Twelve types existed before the click, hence 12, although the list holds thirteen by now.
    EXPECT_EQ(added->Name, "[new Type12]");
    EXPECT_FALSE(added->IsStruct);
    EXPECT_EQ(added->DescriptionNumber, -1);
    EXPECT_EQ(form.TypesLB->currentRow(), types.IndexOf(added));
    EXPECT_EQ(form.TypesLB->currentItem()->text(), "[new Type12]");
    EXPECT_EQ(form.TypeNameEd->text(), "[new Type12]");
    EXPECT_EQ(form.TypeDescIDEd->text(), "-1");
    EXPECT_TRUE(form.TypeNameEd->hasFocus());
    EXPECT_FALSE(form.StructGroup->isVisible());

    // With one type fewer the count names the type just added: the next free number is taken.
    ClickType(form, types.Find("zz_t15"));
    // Deleting zz_t15 brings the count back to 12, but [new Type12] still exists, so the next type
    // has to become [new Type13].
    QTest::mouseClick(form.DelTypeBt, Qt::LeftButton);
    ASSERT_EQ(types.Count(), 12);
    QTest::mouseClick(form.NewTypeBt, Qt::LeftButton);
    ASSERT_EQ(types.Count(), 13);
    EXPECT_EQ(form.CurrentType()->Name, "[new Type13]");
    EXPECT_TRUE(Boxes.empty());

    // Members the same way, within their type.
    ClickBox(form.IsStructCB);
    ASSERT_TRUE(form.CurrentType()->IsStruct);
    ASSERT_TRUE(form.StructGroup->isVisible());
    EXPECT_EQ(form.CurrentMember(), nullptr);
    // The first click finds no members and makes [new Var0], the second finds one and makes [new
    // Var1].
    QTest::mouseClick(form.NewVarBt, Qt::LeftButton);
    QTest::mouseClick(form.NewVarBt, Qt::LeftButton);
    TglslType* structType = form.CurrentType();
    ASSERT_EQ(structType->Count(), 2);
    EXPECT_EQ(form.CurrentMember()->Name, "[new Var1]");
    EXPECT_EQ(form.VarsLB->currentItem()->text(), "void [new Var1]");
    EXPECT_EQ(form.VarTypeCB->currentText(), "void");
    EXPECT_TRUE(form.VarNameEd->hasFocus());
    ClickRow(form.VarsLB, 0);
    // Removes [new Var0]. One member is left, so the count suggests 1 again, which [new Var1]
    // still uses, and the next click has to arrive at [new Var2].
    QTest::mouseClick(form.DelVarBt, Qt::LeftButton);
    QTest::mouseClick(form.NewVarBt, Qt::LeftButton);
    ASSERT_EQ(structType->Count(), 2);
    EXPECT_EQ(form.CurrentMember()->Name, "[new Var2]");
    EXPECT_EQ(structType->Items.Find("[new Var1]") != nullptr, true);
    EXPECT_TRUE(Boxes.empty());
}

// A type named like another type blocks selecting another row, adding and closing with string 31 until
// it is renamed.
TEST_F(TypesSettings, DuplicateTypeNameBlocksSelectionNewAndClose)
{
    TglslType* first = Add("zz_first");
    TglslType* second = Add("zz_second");
    TTypesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickType(form, second);
    ASSERT_EQ(form.CurrentType(), second);
    // The duplicate is accepted while typing and reaches the database at once; it is refused only
    // when the user tries to move on, add or close.
    Retype(form.TypeNameEd, "zz_first");
    EXPECT_EQ(second->Name, "zz_first");
    // Read after the rename, because the new name can change the sort position of the type and
    // with it the row.
    const int row = form.CurrentTypeRow();
    EXPECT_EQ(form.TypesLB->item(row)->text(), "zz_first");

    ClickType(form, first);
    EXPECT_TRUE(WaitUntil([&] { return Boxes.size() == 1; }));
    // Gives events still in the queue time to run, so that the checks below see the final
    // selection and not a state in between.
    QTest::qWait(50);
    EXPECT_EQ(form.CurrentType(), second);
    // The click had aimed at another row, so the list's own current row and highlight must be back
    // on the blocked type, in agreement with CurrentType().
    EXPECT_EQ(form.TypesLB->currentRow(), row);
    EXPECT_TRUE(form.TypesLB->item(row)->isSelected());
    const int count = GetGlslData().Types.Count();
    QTest::mouseClick(form.NewTypeBt, Qt::LeftButton);
    EXPECT_EQ(GetGlslData().Types.Count(), count);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    form.close();
    EXPECT_TRUE(form.isVisible());
    // One box for each refused attempt: the click on the other row, the New button, Escape and
    // close().
    ASSERT_EQ(Boxes.size(), 4u);
    for (const QString& text : Boxes)
        EXPECT_EQ(text, Message(31));

    // One more character makes the name differ from zz_first, which lifts the block. The total of
    // four boxes at the end shows that neither the move nor the closing raised another.
    QTest::keyClicks(form.TypeNameEd, "2");
    ClickType(form, first);
    EXPECT_EQ(form.CurrentType(), first);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));
    EXPECT_EQ(Boxes.size(), 4u);
}

// Two members of one struct may not share a name (string 35 blocks every move, adding and closing);
// members of two different structs may.
TEST_F(TypesSettings, MemberNamesAreUniqueWithinTheirStructOnly)
{
    // Both structs have a member x, so going back and forth between them must raise no box. The
    // clash is made later by renaming y inside zz_a.
    TglslType* a = Add("zz_a", {{"float", "x"}, {"float", "y"}});
    TglslType* b = Add("zz_b", {{"vec2", "x"}});
    TTypesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickType(form, a);
    ASSERT_EQ(form.CurrentMember(), a->Item(0));
    ClickType(form, b);
    ASSERT_EQ(form.CurrentType(), b);
    ASSERT_EQ(form.CurrentMember(), b->Item(0));
    ClickType(form, a);
    ASSERT_EQ(form.CurrentType(), a);
    EXPECT_TRUE(Boxes.empty());

    TglslStructVar* y = a->Items.Find("y");
    ClickMember(form, a, y);
    ASSERT_EQ(form.CurrentMember(), y);
    Retype(form.VarNameEd, "x");
    EXPECT_EQ(y->Name, "x");
    const int memberRow = form.CurrentMemberRow();
    EXPECT_EQ(form.VarsLB->item(memberRow)->text(), "float x");

    // With two rows, 1 - memberRow is the other one: 0 gives 1 and 1 gives 0. Two members of the
    // same name leave open which comes first, so no fixed row is used.
    ClickRow(form.VarsLB, 1 - memberRow);
    EXPECT_TRUE(WaitUntil([&] { return Boxes.size() == 1; }));
    // Leaving the struct for another type is refused too, as the clash would otherwise stay behind
    // in a type that is no longer shown.
    ClickType(form, b);
    EXPECT_TRUE(WaitUntil([&] { return Boxes.size() == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(form.CurrentType(), a);
    EXPECT_EQ(form.CurrentMember(), y);
    EXPECT_EQ(form.VarsLB->currentRow(), memberRow);
    EXPECT_EQ(form.TypesLB->currentRow(), GetGlslData().Types.IndexOf(a));
    QTest::mouseClick(form.NewVarBt, Qt::LeftButton);
    QTest::mouseClick(form.NewTypeBt, Qt::LeftButton);
    EXPECT_EQ(a->Count(), 2);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    // Five refused attempts: another member, another type, a new member, a new type and Escape.
    ASSERT_EQ(Boxes.size(), 5u);
    for (const QString& text : Boxes)
        EXPECT_EQ(text, Message(35));

    QTest::keyClicks(form.VarNameEd, "2");
    ClickType(form, b);
    EXPECT_EQ(form.CurrentType(), b);
    EXPECT_EQ(Boxes.size(), 5u);
}

// A member whose type is no type of the database loses its type name when it is selected; choosing an
// entry of the type box sets it.
TEST_F(TypesSettings, MemberTypeComesFromTheTypeList)
{
    TglslType* type = Add("zz_struct", {{"float", "a"}, {"zz_notatype", "b"}});
    TTypesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickType(form, type);
    ASSERT_EQ(form.CurrentMember(), type->Item(0));
    EXPECT_EQ(form.VarTypeCB->currentText(), "float");
    // The type box has one entry for each type of the database.
    EXPECT_EQ(form.VarTypeCB->count(), GetGlslData().Types.Count());
    TglslStructVar* b = type->Items.Find("b");
    EXPECT_EQ(form.VarsLB->item(1)->text(), "zz_notatype b"); // untouched until selected
    ClickMember(form, type, b);
    ASSERT_EQ(form.CurrentMember(), b);
    // Selecting the member changes the database itself, not just the display: the unknown name is
    // gone from the entry, and its row shrinks from "zz_notatype b" to "b".
    EXPECT_EQ(b->TypeName, "");
    EXPECT_EQ(form.VarTypeCB->currentIndex(), -1);
    EXPECT_TRUE(form.VarTypeCB->currentText().isEmpty());
    EXPECT_EQ(form.VarsLB->item(1)->text(), "b");

    form.VarTypeCB->setFocus();
    // With no entry chosen the index is -1, so one step down lands on entry 0. The box follows the
    // database's order, which makes that the name of Types.Item(0).
    QTest::keyClick(form.VarTypeCB, Qt::Key_Down);
    const std::string chosen = GetGlslData().Types.Item(0)->Name;
    EXPECT_EQ(b->TypeName, chosen);
    EXPECT_EQ(form.VarsLB->item(1)->text(), QString::fromStdString(chosen + " b"));
}

// The struct flag shows and hides the member editor, the window growing and shrinking by its height
// while the types list keeps its own; the members stay in the type.
TEST_F(TypesSettings, StructFlagShowsTheMemberEditor)
{
    TglslType* plain = Add("zz_plain");
    TglslType* type = Add("zz_struct", {{"float", "a"}, {"int", "b"}});
    TTypesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    ClickType(form, plain);
    ASSERT_FALSE(form.StructGroup->isVisible());
    // Lets the layout settle first, since the heights taken next are the base for every later
    // comparison.
    QTest::qWait(50);
    const int height = form.height();
    const int listHeight = form.TypesLB->height();
    const int minimumHeight = form.minimumHeight();

    ClickType(form, type);
    ASSERT_TRUE(form.StructGroup->isVisible());
    // A window's new size may take effect only after the click has returned, so it is waited for
    // before the exact height is compared.
    EXPECT_TRUE(WaitUntil([&] { return form.height() > height; }));
    // The window grows by the group's height and 8 pixels more: a window 400 high with a group of
    // 200 ends at 608. The minimum height rises by the same amount, so the user cannot shrink the
    // window into the editor.
    EXPECT_EQ(form.height(), height + form.StructGroup->height() + 8);
    EXPECT_EQ(form.minimumHeight(), minimumHeight + form.StructGroup->height() + 8);
    EXPECT_TRUE(WaitUntil([&] { return form.TypesLB->height() == listHeight; })) << form.TypesLB->height();
    EXPECT_EQ(TypeRow(form, type), "zz_struct[S]");

    ClickBox(form.IsStructCB);
    EXPECT_FALSE(type->IsStruct);
    EXPECT_FALSE(form.StructGroup->isVisible());
    EXPECT_EQ(TypeRow(form, type), "zz_struct");
    // Clearing the flag hides the members without deleting them; there is just no current member
    // while the type is not a struct.
    EXPECT_EQ(type->Count(), 2);
    EXPECT_EQ(form.CurrentMember(), nullptr);
    // Growing and shrinking must cancel out exactly, or the window would change its size a little
    // with each toggle.
    EXPECT_TRUE(WaitUntil([&] { return form.height() == height; })) << form.height();
    EXPECT_EQ(form.minimumHeight(), minimumHeight);

    ClickBox(form.IsStructCB);
    EXPECT_TRUE(type->IsStruct);
    EXPECT_TRUE(form.StructGroup->isVisible());
    ASSERT_EQ(form.VarsLB->count(), 2);
    EXPECT_EQ(form.VarsLB->item(0)->text(), "float a");
    EXPECT_EQ(form.CurrentMember(), type->Item(0));
    EXPECT_EQ(form.VarNameEd->text(), "a");
    EXPECT_EQ(form.VarTypeCB->currentText(), "float"); // the member's type, shown again
    // Showing the member again sets the type box from the member. That must not work backwards and
    // write another entry of the box into the database.
    EXPECT_EQ(type->Item(0)->TypeName, "float");
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(TypesSettings, RowsShowDescriptionsWithoutTheirColourTags)
{
    TTypesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));
    const TglslType* boolean = GetGlslData().Types.Find("bool");
    ASSERT_NE(boolean, nullptr);
    // Makes sure that the stored description really carries a tag; otherwise the row would look
    // right even if nothing were removed.
    ASSERT_NE(GetGlslData().Strings.GetText(boolean->DescriptionNumber).find("[x=keyword]"),
              std::string::npos);
    EXPECT_EQ(TypeRow(form, boolean), "bool - A boolean: true or false.");
    for (int row = 0; row < form.TypesLB->count(); ++row)
        EXPECT_FALSE(form.TypesLB->item(row)->text().contains("[/x]"))
            << form.TypesLB->item(row)->text().toStdString();

    // Rewritten rows too.
    ClickType(form, boolean);
    // Renaming writes the row anew, apart from the filling of the whole list, so the tags have to
    // be removed there as well. TypeRow finds the row again after zz_bool has moved in the order.
    Retype(form.TypeNameEd, "zz_bool");
    EXPECT_EQ(TypeRow(form, boolean), "zz_bool - A boolean: true or false.");
}

// Deleting clears the current type or member before anything else reads it, then selects the row that
// took its place, the new last row, or none.
TEST_F(TypesSettings, DeleteSelectsTheRowThatTakesItsPlace)
{
    TglslTypeList& types = GetGlslData().Types;
    // An empty start gives fixed rows: zz_a is 0, zz_b is 1 and zz_c is 2.
    types.Clear();
    TglslType* a = Add("zz_a");
    Add("zz_b", {{"float", "m"}});
    TglslType* c = Add("zz_c", {{"float", "p"}, {"float", "q"}, {"float", "r"}});
    TTypesSettingsForm form;
    ASSERT_TRUE(ShowActive(form));

    // Members: the middle one, then the last one, then the only one.
    ClickType(form, c);
    ClickRow(form.VarsLB, 1);
    ASSERT_EQ(form.CurrentMember()->Name, "q");
    QTest::mouseClick(form.DelVarBt, Qt::LeftButton);
    ASSERT_EQ(c->Count(), 2);
    EXPECT_EQ(c->Items.Find("q"), nullptr);
    // Deleting q at row 1 moves r up from row 2 to row 1, so the row number stays and the member
    // behind it changes.
    EXPECT_EQ(form.CurrentMemberRow(), 1);
    EXPECT_EQ(form.CurrentMember()->Name, "r");
    EXPECT_EQ(form.VarNameEd->text(), "r");
    QTest::mouseClick(form.DelVarBt, Qt::LeftButton);
    // r was the last row, so nothing moved into its place and the selection falls back to the new
    // last row, 0.
    EXPECT_EQ(form.CurrentMemberRow(), 0);
    EXPECT_EQ(form.CurrentMember()->Name, "p");
    QTest::mouseClick(form.DelVarBt, Qt::LeftButton);
    EXPECT_EQ(c->Count(), 0);
    EXPECT_EQ(form.CurrentMember(), nullptr);
    EXPECT_TRUE(form.VarNameEd->text().isEmpty());
    EXPECT_TRUE(form.VarDescIDEd->text().isEmpty());
    EXPECT_EQ(form.VarTypeCB->currentIndex(), -1);
    // With no current member the button has nothing to delete. A struct that has lost all its
    // members remains a struct, so the editor stays visible.
    QTest::mouseClick(form.DelVarBt, Qt::LeftButton);
    EXPECT_TRUE(form.StructGroup->isVisible());

    // Types: the middle one (a struct with its current member), the last one, then the only one.
    ClickRow(form.TypesLB, 1);
    // The member m is current while its type is deleted, so the form has to let go of both
    // pointers; a member pointer kept alone would refer into a type that is gone.
    ASSERT_NE(form.CurrentMember(), nullptr);
    QTest::mouseClick(form.DelTypeBt, Qt::LeftButton);
    ASSERT_EQ(types.Count(), 2);
    EXPECT_EQ(types.Find("zz_b"), nullptr);
    EXPECT_EQ(form.CurrentTypeRow(), 1);
    // zz_c moves up from row 2 to row 1 and is now shown as the current type.
    EXPECT_EQ(form.CurrentType(), c);
    EXPECT_EQ(form.TypeNameEd->text(), "zz_c");
    // This click deletes zz_c, so the pointer c must not be used after it.
    QTest::mouseClick(form.DelTypeBt, Qt::LeftButton);
    ASSERT_EQ(types.Count(), 1);
    EXPECT_EQ(form.CurrentTypeRow(), 0);
    EXPECT_EQ(form.CurrentType(), a);
    QTest::mouseClick(form.DelTypeBt, Qt::LeftButton);
    EXPECT_EQ(types.Count(), 0);
    EXPECT_EQ(form.TypesLB->count(), 0);
    ExpectNoType(form);
    // Deleting with an empty list must change nothing.
    QTest::mouseClick(form.DelTypeBt, Qt::LeftButton);
    ExpectNoType(form);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));

    // Shown again over an empty list: nothing is current, every field empty.
    ASSERT_TRUE(ShowActive(form));
    ExpectNoType(form);
    QTest::keyClicks(form.TypeNameEd, "x"); // no type to rename: nothing happens
    ExpectNoType(form);
    EXPECT_TRUE(Boxes.empty());
}

// Edits made in the dialog are in the database file written afterwards and read back.
TEST_F(TypesSettings, EditsReachTheDatabaseFile)
{
    TTypesSettingsForm form;
    TStringsSettingsForm strings;
    // The form opens this dialog to choose a description; the test keeps its own reference to ask
    // which number was picked.
    form.StringsForm = &strings;
    ASSERT_TRUE(ShowActive(form));
    QTest::mouseClick(form.NewTypeBt, Qt::LeftButton);
    Retype(form.TypeNameEd, "zz_Light");
    ClickBox(form.IsStructCB);
    // Must be set up before the click, because a modal dialog keeps the click from returning until
    // it is closed. Without it the test would stop at the open dialog.
    WhenModal<TStringsSettingsForm>([](TStringsSettingsForm* dialog) { dialog->OKBt->click(); });
    QTest::mouseClick(form.SelTypeDescIDBt, Qt::LeftButton);
    const std::int32_t description = strings.PickedNumber();
    // A new type starts with -1, so any other number shows that a string was picked.
    ASSERT_NE(description, -1);
    EXPECT_EQ(form.TypeDescIDEd->text(), QString::number(description));
    TglslType* edited = form.CurrentType();
    ASSERT_NE(edited, nullptr);
    // Only the start is compared, as the rest of the row depends on which string the dialog had
    // selected.
    EXPECT_TRUE(form.TypesLB->currentItem()->text().startsWith("zz_Light[S] - "));
    QTest::mouseClick(form.NewVarBt, Qt::LeftButton);
    Retype(form.VarNameEd, "position");
    form.VarTypeCB->setFocus();
    QTest::keyClicks(form.VarTypeCB, "vec3");
    // The row and the database must both have taken the type; stopping here keeps the later file
    // checks from failing for a wrong choice in the box.
    ASSERT_EQ(form.CurrentMember()->TypeName, "vec3");
    EXPECT_EQ(form.VarsLB->currentItem()->text(), "vec3 position");
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !form.isVisible(); }));

    TempDir dir;
    // The database is loaded from data/glslData.dat below the given folder, so that folder must
    // exist before the file is written. The temporary directory keeps the program's own database
    // file untouched.
    std::filesystem::create_directories(dir / "data");
    TMemoryStream stream;
    GetGlslData().WriteTo(stream);
    WriteFileAtomically(dir / "data/glslData.dat", stream.Bytes());
    // A second database object that shares nothing with the edited one, so the values found in it
    // can only come from the file. Types are looked up by name because the pointers of the shared
    // list mean nothing here.
    TglslData loaded(dir.Path(), nullptr);
    loaded.LoadDatabase();
    const TglslType* type = loaded.Types.Find("zz_Light");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->IsStruct);
    EXPECT_EQ(type->DescriptionNumber, description);
    ASSERT_EQ(type->Count(), 1);
    EXPECT_EQ(type->Item(0)->Name, "position");
    EXPECT_EQ(type->Item(0)->TypeName, "vec3");
    // The member was never given a description, and its -1 has to survive writing and reading.
    EXPECT_EQ(type->Item(0)->DescriptionNumber, -1);
    // Equal counts show that the other types were written and read along with the new one.
    EXPECT_EQ(loaded.Types.Count(), GetGlslData().Types.Count());
    EXPECT_TRUE(Boxes.empty());
}

} // namespace
