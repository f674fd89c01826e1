/*
 * Edits the types of the language database, and the members of struct types, in place and without
 * undo. A selection in either list goes to SelectTypeRow or SelectMemberRow, which set the current
 * element and load its fields; the edit handlers write to that element at once and refresh its
 * row. m_typeRows and m_memberRows map list rows to database pointers, so they must be refilled
 * after an addition or removal. m_selecting is set while the code changes the lists and boxes, so
 * that their signals are not taken for user input. A duplicate name can be typed, but the dialog
 * refuses to close while it stands.
 */
#include "ui/settings/uTypesSettingsForm.h"

#include "core/language/uglslData.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/settings/uStringsSettingsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Draws a row as the part of its text before the first " - " in bold, followed by the rest in
// regular weight.
class TTypeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Splits at the first separator and leaves it with the tail: "vec3 - a vector" gives a bold
    // "vec3" and a regular " - a vector". Without a separator the whole text is bold.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        const int split = text.indexOf(QStringLiteral(" - "));
        const QString head = split < 0 ? text : text.left(split);
        const QString tail = split < 0 ? QString() : text.mid(split);
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect,
                          selected ? QColor(51, 153, 255) : option.palette.color(QPalette::Base));
        painter->setPen(option.palette.color(QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        QRect area = option.rect.adjusted(2, 0, 0, 0);
        painter->setFont(bold);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, head);
        // The tail starts where the bold head ends, so the width has to be measured with the bold
        // font.
        area.setLeft(area.left() + QFontMetrics(bold).horizontalAdvance(head));
        painter->setFont(option.font);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tail);
        painter->restore();
    }
};

// `prefix` + a number + "]", the number being `count` or, when an element of that name exists already,
// the next one that names none: a new element never starts out with a taken name.
template <class List> std::string FreeName(const List& list, const char* prefix, int count)
{
    // With count 3 and "[new Type3]" already present, the loop goes on to "[new Type4]". Such a
    // clash arises when deletions leave the count at a number still in use.
    for (int number = count;; ++number) {
        std::string name = prefix + std::to_string(number) + "]";
        if (!list.Find(name))
            return name;
    }
}

QPushButton* SmallButton(const char* text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    const QFontMetrics metrics(button->font());
    // At least twice the font height, so that a short text still gives a usable button: with a
    // height of 16 and an "X" 8 pixels wide, 32 wins over 24.
    button->setFixedWidth(std::max(metrics.height() * 2, metrics.horizontalAdvance(text) + metrics.height()));
    return button;
}

} // namespace

TTypesSettingsForm::TTypesSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TypesSettingsForm");
    resize(560, 420);

    TypesLB = new QListWidget(this);
    TypesLB->setObjectName("TypesLB");
    TypesLB->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not take ownership of its delegate, so the list is given as the parent that
    // deletes it.
    TypesLB->setItemDelegate(new TTypeRowDelegate(TypesLB));
    NewTypeBt = new QPushButton(this);
    DelTypeBt = new QPushButton(this);
    TypeNameLab = new QLabel(this);
    TypeNameEd = new QLineEdit(this);
    KeepOnOneLine(*TypeNameEd);
    TypeNameEd->setObjectName("TypeNameEd");
    TypeNameLab->setBuddy(TypeNameEd);
    TypeDescIDLab = new QLabel(this);
    TypeDescIDEd = new QLineEdit(this);
    TypeDescIDEd->setObjectName("TypeDescIDEd");
    // Read-only, because the number is changed through the pick and remove buttons.
    TypeDescIDEd->setReadOnly(true);
    TypeDescIDLab->setBuddy(TypeDescIDEd);
    SelTypeDescIDBt = SmallButton("...", this);
    DelTypeDescIDBt = SmallButton("X", this);
    IsStructCB = new QCheckBox(this);
    IsStructCB->setObjectName("IsStructCB");

    StructGroup = new QGroupBox(this);
    StructGroup->setObjectName("StructGroup");
    // The group takes its own height; the types list keeps whatever the window gives it.
    StructGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    VarsLB = new QListWidget(StructGroup);
    VarsLB->setObjectName("VarsLB");
    VarsLB->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for six text lines plus the frame. The fixed height keeps the group's size hint, which
    // SetStructGroupShown resizes the window by, independent of the number of members.
    VarsLB->setFixedHeight(VarsLB->fontMetrics().lineSpacing() * 6 + 2 * VarsLB->frameWidth() + 4);
    NewVarBt = new QPushButton(StructGroup);
    DelVarBt = new QPushButton(StructGroup);
    VarNameLab = new QLabel(StructGroup);
    VarNameEd = new QLineEdit(StructGroup);
    KeepOnOneLine(*VarNameEd);
    VarNameEd->setObjectName("VarNameEd");
    VarNameLab->setBuddy(VarNameEd);
    VarTypeCBLab = new QLabel(StructGroup);
    VarTypeCB = new QComboBox(StructGroup);
    VarTypeCB->setObjectName("VarTypeCB");
    // The box is refilled often; sizing it by a minimum length keeps a long type name from
    // widening the window.
    VarTypeCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    VarTypeCB->setMinimumContentsLength(12);
    VarTypeCBLab->setBuddy(VarTypeCB);
    VarDescIDLab = new QLabel(StructGroup);
    VarDescIDEd = new QLineEdit(StructGroup);
    VarDescIDEd->setObjectName("VarDescIDEd");
    VarDescIDEd->setReadOnly(true);
    VarDescIDLab->setBuddy(VarDescIDEd);
    SelVarDescIDBt = SmallButton("...", StructGroup);
    DelVarDescIDBt = SmallButton("X", StructGroup);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a name field
    // would then click one of them.
    for (QPushButton* button : {NewTypeBt, DelTypeBt, SelTypeDescIDBt, DelTypeDescIDBt, NewVarBt, DelVarBt,
                                SelVarDescIDBt, DelVarDescIDBt})
        button->setAutoDefault(false);

    auto* memberButtons = new QHBoxLayout;
    memberButtons->addWidget(NewVarBt);
    memberButtons->addWidget(DelVarBt);
    memberButtons->addStretch();
    auto* memberFields = new QGridLayout;
    memberFields->addWidget(VarNameLab, 0, 0);
    memberFields->addWidget(VarNameEd, 0, 1, 1, 3);
    memberFields->addWidget(VarTypeCBLab, 1, 0);
    memberFields->addWidget(VarTypeCB, 1, 1, 1, 3);
    memberFields->addWidget(VarDescIDLab, 2, 0);
    memberFields->addWidget(VarDescIDEd, 2, 1);
    memberFields->addWidget(SelVarDescIDBt, 2, 2);
    memberFields->addWidget(DelVarDescIDBt, 2, 3);
    memberFields->setColumnStretch(1, 1);
    auto* group = new QVBoxLayout(StructGroup);
    group->addWidget(VarsLB);
    group->addLayout(memberButtons);
    group->addLayout(memberFields);

    auto* typeButtons = new QHBoxLayout;
    typeButtons->addWidget(NewTypeBt);
    typeButtons->addWidget(DelTypeBt);
    typeButtons->addStretch();
    auto* typeFields = new QGridLayout;
    typeFields->addWidget(TypeNameLab, 0, 0);
    typeFields->addWidget(TypeNameEd, 0, 1, 1, 3);
    typeFields->addWidget(TypeDescIDLab, 1, 0);
    typeFields->addWidget(TypeDescIDEd, 1, 1);
    typeFields->addWidget(SelTypeDescIDBt, 1, 2);
    typeFields->addWidget(DelTypeDescIDBt, 1, 3);
    typeFields->addWidget(IsStructCB, 2, 1, 1, 3);
    typeFields->setColumnStretch(1, 1);
    auto* main = new QVBoxLayout(this);
    // The window grows by the group's height plus this spacing when the group shows.
    main->setSpacing(8);
    main->addWidget(TypesLB, 1);
    main->addLayout(typeButtons);
    main->addLayout(typeFields);
    main->addWidget(StructGroup);
    StructGroup->hide();

    // The selection, not the current row: a list moves its current row to the first one on its own
    // when it takes the focus, which selects nothing.
    connect(TypesLB, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = TypesLB->selectedItems();
        if (!m_selecting && !selected.isEmpty())
            SelectTypeRow(TypesLB->row(selected.front()));
    });
    connect(VarsLB, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = VarsLB->selectedItems();
        if (!m_selecting && !selected.isEmpty())
            SelectMemberRow(VarsLB->row(selected.front()));
    });
    connect(NewTypeBt, &QPushButton::clicked, this, [this] { NewType(); });
    connect(DelTypeBt, &QPushButton::clicked, this, [this] { DeleteType(); });
    // textEdited reports typing but not setText, so loading a type into the field does not write
    // its name back.
    connect(TypeNameEd, &QLineEdit::textEdited, this, [this](const QString& text) { TypeNameEdited(text); });
    connect(SelTypeDescIDBt, &QPushButton::clicked, this, [this] { PickTypeDescription(); });
    connect(DelTypeDescIDBt, &QPushButton::clicked, this, [this] { RemoveTypeDescription(); });
    connect(IsStructCB, &QCheckBox::clicked, this, [this](bool checked) { StructClicked(checked); });
    connect(NewVarBt, &QPushButton::clicked, this, [this] { NewMember(); });
    connect(DelVarBt, &QPushButton::clicked, this, [this] { DeleteMember(); });
    connect(VarNameEd, &QLineEdit::textEdited, this, [this](const QString& text) { MemberNameEdited(text); });
    // Unlike clicked and textEdited, currentIndexChanged is also sent for changes made by the
    // code, so this handler needs the m_selecting test.
    connect(VarTypeCB, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_selecting)
            MemberTypeChosen(index);
    });
    connect(SelVarDescIDBt, &QPushButton::clicked, this, [this] { PickMemberDescription(); });
    connect(DelVarDescIDBt, &QPushButton::clicked, this, [this] { RemoveMemberDescription(); });

    ApplyLanguage();
}

// Sets the captions alone; the list rows get their texts, descriptions included, when the fill
// methods build them.
void TTypesSettingsForm::ApplyLanguage()
{
    setWindowTitle(StringText(26, "TypesSettingsForm"));
    NewTypeBt->setText(StringText(24, "NewTypeBt"));
    DelTypeBt->setText(StringText(25, "DelTypeBt"));
    TypeNameLab->setText(StringText(4, "TypeNameEd"));
    VarNameLab->setText(StringText(4, "VarNameEd"));
    TypeDescIDLab->setText(StringText(27, "TypeDescIDEd"));
    VarDescIDLab->setText(StringText(27, "VarDescIDEd"));
    IsStructCB->setText(StringText(28, "IsStructCB"));
    StructGroup->setTitle(StringText(28, "StructGroup"));
    NewVarBt->setText(StringText(29, "NewVarBt"));
    DelVarBt->setText(StringText(30, "DelVarBt"));
    VarTypeCBLab->setText(StringText(32, "VarTypeCBLab"));
}

bool TTypesSettingsForm::TypeNameIsUnique() const
{
    if (!m_type)
        return true;
    // Every type counts, before and after the current one: of two equal names neither passes.
    for (const auto& type : GetGlslData().Types)
        if (type.get() != m_type && type->Name == m_type->Name)
            return false;
    return true;
}

// Compares within the current type, so members of different structs may share a name.
bool TTypesSettingsForm::MemberNameIsUnique() const
{
    if (!m_type || !m_member)
        return true;
    for (const auto& member : m_type->Items)
        if (member.get() != m_member && member->Name == m_member->Name)
            return false;
    return true;
}

// Checks just the current elements, which are the ones the fields edit. The type goes first, and
// at most one message appears even when both names clash.
bool TTypesSettingsForm::CheckNames()
{
    if (!TypeNameIsUnique()) {
        ShowError(31);
        return false;
    }
    if (!MemberNameIsUnique()) {
        ShowError(35);
        return false;
    }
    return true;
}

// `number` is an entry of the string table: 31 for a clashing type name, 35 for a clashing member
// name.
void TTypesSettingsForm::ShowError(int number)
{
    QMessageBox::critical(this, QApplication::applicationDisplayName(),
                          DecodeText(GetGlslData().Strings.GetText(number)), QMessageBox::Ok);
}

void TTypesSettingsForm::ForgetVanishedElements()
{
    // Only addresses are compared: an element removed from the database while the dialog was closed
    // is current no more.
    TglslData& data = GetGlslData();
    // The type is settled first, because the member test reads the type's list and a stale pointer
    // must not be followed.
    if (m_type && data.Types.IndexOf(m_type) < 0)
        m_type = nullptr;
    if (m_member && (!m_type || m_type->Items.IndexOf(m_member) < 0))
        m_member = nullptr;
}

// Sorts the database list itself, rebuilds the rows in that order and records the pointer behind
// each row. No row is selected afterwards: m_typeRow is recomputed for the current type, which
// sorting may have moved, and the caller goes on to SelectTypeRow.
void TTypesSettingsForm::FillTypes()
{
    TglslData& data = GetGlslData();
    data.Types.Sort();
    // The old value is put back at the end instead of false, so a fill called from a guarded
    // method does not lift that method's guard.
    const bool selecting = m_selecting;
    m_selecting = true;
    TypesLB->clear();
    m_typeRows.clear();
    for (const auto& type : data.Types) {
        m_typeRows.push_back(type.get());
        TypesLB->addItem(DescribedRowText(type->DisplayText(data.Strings)));
    }
    TypesLB->setCurrentRow(-1);
    TypesLB->clearSelection();
    const auto found = std::find(m_typeRows.begin(), m_typeRows.end(), m_type);
    m_typeRow = found == m_typeRows.end() ? -1 : static_cast<int>(found - m_typeRows.begin());
    m_selecting = selecting;
}

// Does the same for the members of the current type, and hides the group when that type is no
// struct. Showing the group is left to the callers.
void TTypesSettingsForm::FillMembers()
{
    const bool selecting = m_selecting;
    m_selecting = true;
    VarsLB->clear();
    m_memberRows.clear();
    m_memberRow = -1;
    if (!m_type || !m_type->IsStruct) {
        // Members of a type that is no struct are kept but not edited, so none of them is current.
        m_member = nullptr;
        SetStructGroupShown(false);
        m_selecting = selecting;
        return;
    }
    m_type->Items.Sort();
    const TglslStrings& strings = GetGlslData().Strings;
    for (const auto& member : m_type->Items) {
        m_memberRows.push_back(member.get());
        VarsLB->addItem(DescribedRowText(member->DisplayText(strings)));
    }
    VarsLB->setCurrentRow(-1);
    VarsLB->clearSelection();
    // The current member survives the refill if this type still lists it; otherwise no member is
    // current.
    const auto found = std::find(m_memberRows.begin(), m_memberRows.end(), m_member);
    if (found == m_memberRows.end())
        m_member = nullptr;
    else
        m_memberRow = static_cast<int>(found - m_memberRows.begin());
    m_selecting = selecting;
}

// Leaves the box without a selection, so a caller that shows a member has to set the index
// afterwards, as SelectMemberRow does.
void TTypesSettingsForm::FillMemberTypes()
{
    const bool selecting = m_selecting;
    m_selecting = true;
    VarTypeCB->clear();
    for (const auto& type : GetGlslData().Types)
        VarTypeCB->addItem(DecodeText(type->Name));
    VarTypeCB->setCurrentIndex(-1);
    m_selecting = selecting;
}

// Rewrites the row's text where it stands. The list is not sorted again, so the row does not jump
// while a name is typed; the new order appears with the next FillTypes. Nothing happens when the
// recorded row does not hold the current type.
void TTypesSettingsForm::RefreshTypeRow()
{
    if (!m_type || m_typeRow < 0 || m_typeRow >= TypesLB->count() ||
        m_typeRows[static_cast<std::size_t>(m_typeRow)] != m_type)
        return;
    TypesLB->item(m_typeRow)->setText(DescribedRowText(m_type->DisplayText(GetGlslData().Strings)));
}

// The same for the current member, whose row keeps its place until the next FillMembers.
void TTypesSettingsForm::RefreshMemberRow()
{
    if (!m_member || m_memberRow < 0 || m_memberRow >= VarsLB->count() ||
        m_memberRows[static_cast<std::size_t>(m_memberRow)] != m_member)
        return;
    VarsLB->item(m_memberRow)->setText(DescribedRowText(m_member->DisplayText(GetGlslData().Strings)));
}

void TTypesSettingsForm::SetStructGroupShown(bool shown)
{
    // isVisibleTo tells whether the group would show along with the dialog, so the test also works
    // while the dialog itself is hidden. The early return keeps the window from growing twice for
    // one group.
    if (StructGroup->isVisibleTo(this) == shown)
        return;
    if (shown) {
        // The window grows before the group shows: a group shown first would raise the window's
        // minimum at once and stretch it to that minimum, taking the height from the types list.
        m_groupExtent = StructGroup->sizeHint().height() + 8;
        // The 8 in the extent is the spacing set on the main layout, and the two have to change
        // together. The extent is stored so that hiding takes off the same amount.
        resize(width(), height() + m_groupExtent);
        StructGroup->show();
        FillMemberTypes();
    } else {
        StructGroup->hide();
        // The layout's minimum shrinks with the group gone; the window gives back what it took.
        layout()->activate();
        // The minimum limits the shrinking: with an extent of 250, a height of 670 goes back to
        // 420, but 600 with a minimum of 380 stops at 380 instead of 350.
        resize(width(), std::max(height() - m_groupExtent, minimumSizeHint().height()));
    }
}

// Moves the highlight back to the current elements after a refused move. The list has already
// marked the row the user asked for, so without this it would show one element while the fields
// edit another.
void TTypesSettingsForm::KeepRows()
{
    const auto select = [this] {
        const bool selecting = m_selecting;
        m_selecting = true;
        TypesLB->setCurrentRow(m_typeRow);
        if (m_memberRow >= 0)
            VarsLB->setCurrentRow(m_memberRow);
        m_selecting = selecting;
    };
    select();
    // Lets the lists repaint with the rows put back before the caller opens its modal message.
    QApplication::processEvents();
    // A mouse press that asked for the move selects its row after the message; the current rows are
    // selected again after it.
    QTimer::singleShot(0, this, select);
}

// Makes the type in `row` current, or none when the row is out of range, and loads its fields.
// Both name checks look at the elements being left, so they have to come before anything is
// changed.
void TTypesSettingsForm::SelectTypeRow(int row)
{
    if (!TypeNameIsUnique()) {
        KeepRows();
        ShowError(31);
        return;
    }
    if (!MemberNameIsUnique()) {
        KeepRows();
        ShowError(35);
        return;
    }
    const bool selecting = m_selecting;
    m_selecting = true;
    // The current member belongs to the type that was current; it is checked against no other type.
    m_member = nullptr;
    m_memberRow = -1;
    // Row -1 after the last type was deleted and row 0 of an empty list both end here, with
    // cleared fields.
    if (row < 0 || row >= static_cast<int>(m_typeRows.size())) {
        m_type = nullptr;
        m_typeRow = -1;
        TypesLB->setCurrentRow(-1);
        TypesLB->clearSelection();
        TypeNameEd->clear();
        TypeDescIDEd->clear();
        IsStructCB->setChecked(false);
        FillMembers();
        m_selecting = selecting;
        return;
    }
    m_type = m_typeRows[static_cast<std::size_t>(row)];
    m_typeRow = row;
    // Done under the guard, since the itemSelectionChanged handler would otherwise call this
    // method again.
    TypesLB->setCurrentRow(row);
    TypeNameEd->setText(DecodeText(m_type->Name));
    TypeDescIDEd->setText(QString::number(m_type->DescriptionNumber));
    IsStructCB->setChecked(m_type->IsStruct);
    // Hides the group for a plain type. For a struct it lists the members but selects none, as
    // m_member was reset above.
    FillMembers();
    if (m_type->IsStruct) {
        // Showing the group refills the member type box and leaves it blank, so the first member
        // is loaded after that.
        SetStructGroupShown(true);
        SelectMemberRow(0);
    }
    m_selecting = selecting;
}

// Counterpart of SelectTypeRow for the member list. It checks the member name alone, because the
// current type does not change.
void TTypesSettingsForm::SelectMemberRow(int row)
{
    if (!MemberNameIsUnique()) {
        KeepRows();
        ShowError(35);
        return;
    }
    if (!m_type) {
        SetStructGroupShown(false);
        return;
    }
    const bool selecting = m_selecting;
    m_selecting = true;
    // A struct without members comes here even for row 0: the fields are cleared and no member is
    // current.
    if (row < 0 || row >= static_cast<int>(m_memberRows.size())) {
        m_member = nullptr;
        m_memberRow = -1;
        VarsLB->setCurrentRow(-1);
        VarsLB->clearSelection();
        VarNameEd->clear();
        VarDescIDEd->clear();
        VarTypeCB->setCurrentIndex(-1);
        m_selecting = selecting;
        return;
    }
    m_member = m_memberRows[static_cast<std::size_t>(row)];
    m_memberRow = row;
    VarsLB->setCurrentRow(row);
    VarNameEd->setText(DecodeText(m_member->Name));
    VarDescIDEd->setText(QString::number(m_member->DescriptionNumber));
    FillMemberTypes();
    // The member refers to its type by name, so the name is looked up exactly, case included.
    const int type =
        VarTypeCB->findText(DecodeText(m_member->TypeName), Qt::MatchExactly | Qt::MatchCaseSensitive);
    VarTypeCB->setCurrentIndex(type);
    if (type < 0) {
        // No type bears this name, so the reference is dropped. Merely showing a member can
        // therefore change the database.
        m_member->TypeName.clear();
        RefreshMemberRow();
    }
    m_selecting = selecting;
}

void TTypesSettingsForm::NewType()
{
    // Settled first, because SelectTypeRow below would refuse to move to the new type while a
    // current name clashes.
    if (!CheckNames())
        return;
    TglslTypeList& types = GetGlslData().Types;
    auto type = std::make_unique<TglslType>();
    type->Name = FreeName(types, "[new Type", types.Count());
    // Kept because ownership passes to the list with the move; the pointer then finds the row that
    // sorting gave the new type.
    TglslType* added = type.get();
    types.Add(std::move(type));
    FillTypes();
    const auto found = std::find(m_typeRows.begin(), m_typeRows.end(), added);
    SelectTypeRow(found == m_typeRows.end() ? 0 : static_cast<int>(found - m_typeRows.begin()));
    TypeNameEd->setFocus();
}

void TTypesSettingsForm::DeleteType()
{
    const int row = TypesLB->currentRow();
    // A list can have a current row that is not selected, for instance after it takes the focus.
    // Without the isSelected test the button would delete a type the user did not choose.
    if (row < 0 || row >= static_cast<int>(m_typeRows.size()) || !TypesLB->item(row)->isSelected())
        return;
    TglslType* doomed = m_typeRows[static_cast<std::size_t>(row)];
    // Nothing current may outlive the type: its members go with it, and every step below checks the
    // current names.
    m_type = nullptr;
    m_typeRow = -1;
    m_member = nullptr;
    m_memberRow = -1;
    GetGlslData().Types.Remove(doomed);
    // Until this refill the row pointers still include the removed type.
    FillTypes();
    // Selects the type that moved into the freed row, or the new last one: of five types, deleting
    // row 4 gives min(4, 3) = 3. Deleting the sole type gives -1, which clears the fields.
    SelectTypeRow(std::min(row, static_cast<int>(m_typeRows.size()) - 1));
}

void TTypesSettingsForm::NewMember()
{
    if (!MemberNameIsUnique()) {
        ShowError(35);
        return;
    }
    // Without a current type the click selects the first type and adds nothing; several handlers
    // below fall back in the same way.
    if (!m_type) {
        SelectTypeRow(0);
        return;
    }
    auto member = std::make_unique<TglslStructVar>();
    member->Name = FreeName(m_type->Items, "[new Var", m_type->Count());
    TglslStructVar* added = member.get();
    m_type->Items.Add(std::move(member));
    FillMembers();
    // Sorting may place the new member anywhere, so its row is looked up by pointer.
    const auto found = std::find(m_memberRows.begin(), m_memberRows.end(), added);
    SelectMemberRow(found == m_memberRows.end() ? 0 : static_cast<int>(found - m_memberRows.begin()));
    VarNameEd->setFocus();
}

void TTypesSettingsForm::DeleteMember()
{
    if (!m_type) {
        SelectTypeRow(0);
        return;
    }
    const int row = VarsLB->currentRow();
    if (row < 0 || row >= static_cast<int>(m_memberRows.size()) || !VarsLB->item(row)->isSelected())
        return;
    TglslStructVar* doomed = m_memberRows[static_cast<std::size_t>(row)];
    // Reset before the removal, so that no pointer to the member is left and the name check in
    // SelectMemberRow passes. This lets a member with a clashing name be deleted.
    m_member = nullptr;
    m_memberRow = -1;
    m_type->Items.Remove(doomed);
    FillMembers();
    SelectMemberRow(std::min(row, static_cast<int>(m_memberRows.size()) - 1));
}

void TTypesSettingsForm::TypeNameEdited(const QString& text)
{
    if (!m_type) {
        SelectTypeRow(0);
        return;
    }
    // Each edit goes into the database at once, even a name that clashes for the moment;
    // uniqueness is checked when the user moves to another type or closes the dialog.
    m_type->Name = ToBytes(text);
    RefreshTypeRow();
}

void TTypesSettingsForm::PickTypeDescription()
{
    if (!m_type) {
        SelectTypeRow(0);
        return;
    }
    // The picker is modal and runs its own event loop, so the type is remembered and the result
    // applied if that type is still current afterwards. An aborted pick changes nothing.
    TglslType* type = m_type;
    const auto picked = PickDescriptionNumber(StringsForm, this, type->DescriptionNumber);
    if (picked && type == m_type) {
        m_type->DescriptionNumber = *picked;
        TypeDescIDEd->setText(QString::number(*picked));
        RefreshTypeRow();
    }
}

void TTypesSettingsForm::RemoveTypeDescription()
{
    if (!m_type) {
        SelectTypeRow(0);
        return;
    }
    // -1 is the number that stands for no description.
    m_type->DescriptionNumber = -1;
    TypeDescIDEd->setText("-1");
    RefreshTypeRow();
}

void TTypesSettingsForm::StructClicked(bool checked)
{
    if (!m_type) {
        // Without a type there is nothing to mark, so the tick made by the click is taken back.
        IsStructCB->setChecked(false);
        SetStructGroupShown(false);
        return;
    }
    // Clearing the mark leaves the members in the type, so ticking the box again brings them back.
    m_type->IsStruct = checked;
    RefreshTypeRow();
    // The group before the member: showing it refills the member type box, which would lose the type
    // the member shows.
    SetStructGroupShown(checked);
    FillMembers();
    // For a type that is no struct the fill above has emptied the rows, so this call clears the
    // member fields.
    SelectMemberRow(0);
}

// Gives the member that an edit applies to. With no type or no member current it tries to select
// the first one and returns null, so that edit is dropped and the caller must test the result.
TglslStructVar* TTypesSettingsForm::MemberToEdit()
{
    if (!m_type) {
        SelectTypeRow(0);
        return nullptr;
    }
    if (!m_member) {
        SelectMemberRow(0);
        return nullptr;
    }
    return m_member;
}

void TTypesSettingsForm::MemberNameEdited(const QString& text)
{
    if (TglslStructVar* member = MemberToEdit()) {
        member->Name = ToBytes(text);
        RefreshMemberRow();
    }
}

void TTypesSettingsForm::MemberTypeChosen(int index)
{
    // -1 means the box has no selection, which is no choice of a type.
    if (index < 0)
        return;
    if (TglslStructVar* member = MemberToEdit()) {
        // Stored as a name rather than an index, since sorting changes the order of the types.
        member->TypeName = ToBytes(VarTypeCB->itemText(index));
        RefreshMemberRow();
    }
}

void TTypesSettingsForm::PickMemberDescription()
{
    TglslStructVar* member = MemberToEdit();
    if (!member)
        return;
    // StringsForm is shared with PickTypeDescription, so the strings dialog is made once for both.
    // The result is again applied if the same member is still current.
    const auto picked = PickDescriptionNumber(StringsForm, this, member->DescriptionNumber);
    if (picked && member == m_member) {
        member->DescriptionNumber = *picked;
        VarDescIDEd->setText(QString::number(*picked));
        RefreshMemberRow();
    }
}

void TTypesSettingsForm::RemoveMemberDescription()
{
    if (TglslStructVar* member = MemberToEdit()) {
        member->DescriptionNumber = -1;
        VarDescIDEd->setText("-1");
        RefreshMemberRow();
    }
}

void TTypesSettingsForm::done(int result)
{
    // Accepting, rejecting, Escape and the window's close button all pass through done(), so this
    // one test covers them.
    if (!CheckNames())
        return;
    QDialog::done(result);
}

void TTypesSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A show sent by the window system, such as a restore after minimising, keeps the current
    // selection.
    if (event->spontaneous())
        return;
    // Has to come first: the name checks in SelectTypeRow read through the current pointers, which
    // may be stale after the dialog was closed.
    ForgetVanishedElements();
    FillTypes();
    SelectTypeRow(0);
}
