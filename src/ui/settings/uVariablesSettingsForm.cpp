/*
 * Edits the shader variables of the language database in a dialog, writing each change into the
 * selected variable at once, with no cancel path. Showing the dialog fills the choice boxes, then
 * the list, then selects the first row; SelectRow copies that variable into the widgets, and the
 * widgets' handlers write back to it and redraw its row. The selected variable and its row are
 * kept in step with a vector that maps list rows to variables. A shared flag silences the list and
 * combo box handlers while code rather than the user changes them. A clashing name can be typed,
 * but it blocks moving to another row, adding a variable and closing.
 */
#include "ui/settings/uVariablesSettingsForm.h"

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
#include <QRadioButton>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Draws a row as its name in bold followed by the rest of its text, beginning with "(", in regular
// weight.
class TVariableRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text is cut at its first "(": "color (vec4)" is cut at 6, giving a bold "color " and a
    // regular "(vec4)". Without a "(" the whole text is the bold part and the tail is empty.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        const int split = text.indexOf(u'(');
        const QString head = split < 0 ? text : text.left(split);
        const QString tail = split < 0 ? QString() : text.mid(split);
        const bool selected = option.state & QStyle::State_Selected;
        // The view paints its rows with one painter, so the font and pen set here must be undone
        // by the restore at the end.
        painter->save();
        painter->fillRect(option.rect,
                          selected ? QColor(51, 153, 255) : option.palette.color(QPalette::Base));
        painter->setPen(option.palette.color(QPalette::Text));
        QFont bold = option.font;
        bold.setBold(true);
        QRect area = option.rect.adjusted(2, 0, 0, 0);
        painter->setFont(bold);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, head);
        // The tail starts where the head ends, so the head has to be measured with the bold
        // metrics it was drawn in; the regular font's width would make the two parts overlap or
        // drift apart.
        area.setLeft(area.left() + QFontMetrics(bold).horizontalAdvance(head));
        painter->setFont(option.font);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tail);
        painter->restore();
    }
};

} // namespace

// Builds the widgets and connections only. The type and constant boxes and the variable list stay
// empty until showEvent fills them, and no variable is current yet.
TVariablesSettingsForm::TVariablesSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("VariablesSettingsForm");
    resize(560, 600);

    VariablesLB = new QListWidget(this);
    VariablesLB->setObjectName("VariablesLB");
    VariablesLB->setSelectionMode(QAbstractItemView::SingleSelection);
    VariablesLB->setItemDelegate(new TVariableRowDelegate(VariablesLB));
    NewVariableBt = new QPushButton(this);
    DelVariableBt = new QPushButton(this);
    VarNameLab = new QLabel(this);
    VarNameEd = new QLineEdit(this);
    KeepOnOneLine(*VarNameEd);
    VarNameEd->setObjectName("VarNameEd");
    VarNameLab->setBuddy(VarNameEd);
    VarTypeCBLab = new QLabel(this);
    VarTypeCB = new QComboBox(this);
    VarTypeCB->setObjectName("VarTypeCB");
    VarTypeCB->setEditable(true);
    // Text typed into the box is never added as a new entry, so the entries stay those FillChoices
    // took from the database.
    VarTypeCB->setInsertPolicy(QComboBox::NoInsert);
    VarTypeCBLab->setBuddy(VarTypeCB);
    VarDescIDLab = new QLabel(this);
    VarDescIDEd = new QLineEdit(this);
    VarDescIDEd->setObjectName("VarDescIDEd");
    VarDescIDEd->setReadOnly(true);
    VarDescIDLab->setBuddy(VarDescIDEd);
    SelVarDescIDBt = new QPushButton("...", this);
    DelVarDescIDBt = new QPushButton("X", this);
    // In a QDialog, push buttons are auto-default unless told otherwise, and Enter in a line edit
    // would then click one of them.
    for (QPushButton* button : {NewVariableBt, DelVariableBt, SelVarDescIDBt, DelVarDescIDBt})
        button->setAutoDefault(false);

    VisibilityGroup = new QGroupBox(this);
    VisVertexShader = new QCheckBox(VisibilityGroup);
    VisFragmentShader = new QCheckBox(VisibilityGroup);
    VisGeometryShader = new QCheckBox(VisibilityGroup);
    auto* stageLayout = new QVBoxLayout(VisibilityGroup);
    // A box's position here is the bit number StageClicked uses: the fragment box at position 1
    // stands for the value 2.
    QCheckBox* stageBoxes[] = {VisVertexShader, VisFragmentShader, VisGeometryShader};
    for (int stage = 0; stage < 3; ++stage) {
        stageLayout->addWidget(stageBoxes[stage]);
        // The clicked signal comes from the user's action and not from setChecked, so SelectRow
        // can set these boxes without writing back to the variable. The stage is captured by value
        // because the loop variable is gone when the click arrives.
        connect(stageBoxes[stage], &QCheckBox::clicked, this,
                [this, stage](bool checked) { StageClicked(stage, checked); });
    }

    PropertiesGroup = new QGroupBox(this);
    QualifierInRB = new QRadioButton("In", PropertiesGroup);
    QualifierOutRB = new QRadioButton("Out", PropertiesGroup);
    QualifierInOutRB = new QRadioButton("InOut", PropertiesGroup);
    IsUniformCB = new QCheckBox("uniform", PropertiesGroup);
    IsArrayCB = new QCheckBox("Array", PropertiesGroup);
    ArrayConstCBLab = new QLabel(PropertiesGroup);
    ArrayConstCB = new QComboBox(PropertiesGroup);
    ArrayConstCB->setObjectName("ArrayConstCB");
    ArrayConstCBLab->setBuddy(ArrayConstCB);
    auto* propertiesLayout = new QGridLayout(PropertiesGroup);
    // The order must match the numeric values of TglslQualifier: QualifierClicked casts the
    // position to that type, and SelectRow uses the value as an index into the same sequence.
    QRadioButton* qualifierButtons[] = {QualifierInRB, QualifierOutRB, QualifierInOutRB};
    for (int qualifier = 0; qualifier < 3; ++qualifier) {
        propertiesLayout->addWidget(qualifierButtons[qualifier], qualifier, 0);
        connect(qualifierButtons[qualifier], &QRadioButton::clicked, this,
                [this, qualifier] { QualifierClicked(qualifier); });
    }
    propertiesLayout->addWidget(IsUniformCB, 0, 1);
    propertiesLayout->addWidget(IsArrayCB, 1, 1);
    propertiesLayout->addWidget(ArrayConstCBLab, 2, 1);
    propertiesLayout->addWidget(ArrayConstCB, 3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(NewVariableBt);
    buttons->addWidget(DelVariableBt);
    buttons->addStretch();
    auto* fields = new QGridLayout;
    fields->addWidget(VarNameLab, 0, 0);
    fields->addWidget(VarNameEd, 0, 1, 1, 3);
    fields->addWidget(VarTypeCBLab, 1, 0);
    fields->addWidget(VarTypeCB, 1, 1, 1, 3);
    fields->addWidget(VarDescIDLab, 2, 0);
    fields->addWidget(VarDescIDEd, 2, 1);
    fields->addWidget(SelVarDescIDBt, 2, 2);
    fields->addWidget(DelVarDescIDBt, 2, 3);
    auto* groups = new QHBoxLayout;
    groups->addWidget(VisibilityGroup);
    groups->addWidget(PropertiesGroup);
    auto* main = new QVBoxLayout(ScrollableBody(*this));
    main->addWidget(VariablesLB, 1);
    main->addLayout(buttons);
    main->addLayout(fields);
    main->addLayout(groups);

    // The selection, not the current row: the list moves its current row to the first one on its own
    // when it takes the focus, which selects nothing.
    connect(VariablesLB, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = VariablesLB->selectedItems();
        if (!m_selecting && !selected.isEmpty())
            SelectRow(VariablesLB->row(selected.front()));
    });
    connect(NewVariableBt, &QPushButton::clicked, this, [this] { NewVariable(); });
    connect(DelVariableBt, &QPushButton::clicked, this, [this] { DeleteVariable(); });
    // textEdited, unlike textChanged, is not sent for setText, so this handler needs no
    // m_selecting test.
    connect(VarNameEd, &QLineEdit::textEdited, this, [this](const QString& text) { NameEdited(text); });
    // Both signals of the type box are needed: one reports a chosen entry, the other a typed text.
    // Code that fills the box also sets them off, hence the test of m_selecting. When one action
    // sends both, the second call just stores the same type again.
    connect(VarTypeCB, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_selecting)
            TypeChanged();
    });
    connect(VarTypeCB, &QComboBox::editTextChanged, this, [this] {
        if (!m_selecting)
            TypeChanged();
    });
    connect(SelVarDescIDBt, &QPushButton::clicked, this, [this] { PickDescription(); });
    connect(DelVarDescIDBt, &QPushButton::clicked, this, [this] { RemoveDescription(); });
    connect(IsUniformCB, &QCheckBox::clicked, this, [this](bool checked) { UniformClicked(checked); });
    connect(IsArrayCB, &QCheckBox::clicked, this, [this](bool checked) { ArrayClicked(checked); });
    connect(ArrayConstCB, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_selecting)
            ArrayConstChanged(index);
    });

    SetCheckedSilently(*QualifierInRB, true);
    // No variable is current here, so this only unchecks the box and disables the constant's label
    // and combo box.
    SetArray(false);
    ApplyLanguage();
}

// Sets captions only and leaves the selection and the data alone, so it can be called again
// whenever the language changes. The captions "In", "Out", "InOut", "uniform" and "Array" are
// fixed in the constructor.
void TVariablesSettingsForm::ApplyLanguage()
{
    setWindowTitle(StringText(50, "VariablesSettingsForm"));
    NewVariableBt->setText(StringText(48, "NewVariableBt"));
    DelVariableBt->setText(StringText(49, "DelVariableBt"));
    VarNameLab->setText(StringText(4, "VarNameEd"));
    VarDescIDLab->setText(StringText(27, "VarDescIDEd"));
    VarTypeCBLab->setText(StringText(32, "VarTypeCBLab"));
    PropertiesGroup->setTitle(StringText(51, "PropertiesGroup"));
    ArrayConstCBLab->setText(StringText(52, "ArrayConstCBLab"));
    VisibilityGroup->setTitle(StringText(53, "VisibilityGroup"));
    VisVertexShader->setText(StringText(54, "VisVertexShader"));
    VisFragmentShader->setText(StringText(55, "VisFragmentShader"));
    VisGeometryShader->setText(StringText(56, "VisGeometryShader"));
}

// Compares the current variable with all others by name and by shared stage bits. With stages 1
// and 2 the same name is allowed, since 1 & 2 is 0; with 3 and 2 it clashes, since 3 & 2 is 2. A
// variable without any stage clashes with none.
bool TVariablesSettingsForm::NameIsUnique() const
{
    if (!m_current)
        return true;
    // A name may recur only in stages the current variable does not exist in: every editor offers at
    // most one variable of a name. Every variable counts, before and after the current one.
    for (const auto& variable : GetGlslData().Variables)
        if (variable.get() != m_current && variable->Name == m_current->Name &&
            (variable->Stages & m_current->Stages & AllShaderStages) != 0)
            return false;
    return true;
}

void TVariablesSettingsForm::ShowNameError()
{
    QMessageBox::critical(this, QApplication::applicationDisplayName(),
                          DecodeText(GetGlslData().Strings.GetText(61)), QMessageBox::Ok);
}

// Reloads the type and constant boxes from the database. It must run before SelectRow, which looks
// up the variable's type and array size in these boxes and overwrites whatever it does not find
// there.
void TVariablesSettingsForm::FillChoices()
{
    TglslData& data = GetGlslData();
    // The earlier value is saved and put back, not simply set to false, so that a nested call does
    // not end the silence its caller still relies on. The other methods that use the flag do the
    // same.
    const bool selecting = m_selecting;
    m_selecting = true;
    data.Types.Sort();
    VarTypeCB->clear();
    for (const auto& type : data.Types)
        VarTypeCB->addItem(DecodeText(type->Name));
    // A combo box selects its first entry by itself when it is filled from empty; this leaves it
    // without a choice until SelectRow makes one.
    VarTypeCB->setCurrentIndex(-1);
    ArrayConstCB->clear();
    for (const auto& constant : data.Constants)
        ArrayConstCB->addItem(DecodeText(constant->Name));
    ArrayConstCB->setCurrentIndex(-1);
    m_selecting = selecting;
}

// Sorts the variables and rebuilds the list and m_rows together, so that a list row and the m_rows
// entry of the same index mean the same variable. The list is left with nothing selected; callers
// follow up with SelectRow.
void TVariablesSettingsForm::FillList()
{
    TglslData& data = GetGlslData();
    data.Variables.Sort();
    const bool selecting = m_selecting;
    m_selecting = true;
    VariablesLB->clear();
    m_rows.clear();
    for (const auto& variable : data.Variables) {
        m_rows.push_back(variable.get());
        VariablesLB->addItem(DescribedRowText(variable->DisplayText(data.Strings)));
    }
    VariablesLB->setCurrentRow(-1);
    VariablesLB->clearSelection();
    // Sorting may have moved the current variable, so its row is searched again. Only the address
    // is compared, because the pointer may belong to a variable that no longer exists.
    m_currentRow = -1;
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row] == m_current)
            m_currentRow = static_cast<int>(row);
    // A variable removed from the database while the dialog was closed is current no more.
    if (m_currentRow < 0)
        m_current = nullptr;
    m_selecting = selecting;
}

// Rebuilds the text of the current row from the variable. The row stays where it is even after a
// rename; the new order appears at the next FillList, which keeps m_rows valid during typing.
void TVariablesSettingsForm::RefreshCurrentRow()
{
    if (!m_current || m_currentRow < 0 || m_currentRow >= VariablesLB->count() ||
        m_rows[static_cast<std::size_t>(m_currentRow)] != m_current)
        return;
    VariablesLB->item(m_currentRow)->setText(DescribedRowText(m_current->DisplayText(GetGlslData().Strings)));
}

// Sets the array widgets and, if there is a current variable, its IsArray flag. Switching off
// leaves ArraySize untouched, so switching on again brings the same constant back, provided it is
// still in the box.
void TVariablesSettingsForm::SetArray(bool isArray)
{
    const bool selecting = m_selecting;
    m_selecting = true;
    ArrayConstCBLab->setEnabled(isArray);
    ArrayConstCB->setEnabled(isArray);
    IsArrayCB->setChecked(isArray);
    if (m_current) {
        m_current->IsArray = isArray;
        if (isArray) {
            const int index = ArrayConstCB->findText(DecodeText(m_current->ArraySize),
                                                     Qt::MatchExactly | Qt::MatchCaseSensitive);
            ArrayConstCB->setCurrentIndex(index);
            // The size names no known constant, so the variable must not keep it while the box
            // shows no choice.
            if (index < 0)
                m_current->ArraySize.clear();
        }
        RefreshCurrentRow();
    }
    m_selecting = selecting;
}

// Makes a row's variable current and loads it into the fields, or clears them when the row is out
// of range, as for row 0 of an empty list. The variable being left is checked first, and on a
// clash it stays current.
void TVariablesSettingsForm::SelectRow(int row)
{
    const bool selecting = m_selecting;
    m_selecting = true;
    if (!NameIsUnique()) {
        // The list may already show the requested row, so the highlight goes back to the current
        // variable before the message appears.
        VariablesLB->setCurrentRow(m_currentRow);
        // The flag is restored before events are processed, since handlers that run from there
        // must find it in its usual state.
        m_selecting = selecting;
        QApplication::processEvents();
        ShowNameError();
        // A mouse press that asked for the move selects its row after the box; the current variable's
        // row is selected again after it.
        QTimer::singleShot(0, this, [this] {
            // The row is read when the timer fires, not when it was started, so a change of the
            // current row in between is respected. With the dialog as context object, the call is
            // dropped if the dialog is destroyed first.
            const bool selecting = m_selecting;
            m_selecting = true;
            VariablesLB->setCurrentRow(m_currentRow);
            m_selecting = selecting;
        });
        return;
    }
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        // Cleared before the fields are reset, so that SetArray(false) below touches only widgets
        // and does not switch off the array flag of the variable just left.
        m_current = nullptr;
        m_currentRow = -1;
        VariablesLB->setCurrentRow(-1);
        VariablesLB->clearSelection();
        VarNameEd->clear();
        VarDescIDEd->clear();
        for (QCheckBox* box : {IsUniformCB, VisVertexShader, VisFragmentShader, VisGeometryShader})
            box->setChecked(false);
        ArrayConstCB->setCurrentIndex(-1);
        VarTypeCB->setCurrentIndex(-1);
        VarTypeCB->clearEditText();
        SetCheckedSilently(*QualifierInRB, true);
        SetArray(false);
        m_selecting = selecting;
        return;
    }
    // Set before SetArray is called, because that method reads and writes the current variable;
    // with the old one still in place, it would get the new row's array flag.
    m_current = m_rows[static_cast<std::size_t>(row)];
    m_currentRow = row;
    VariablesLB->setCurrentRow(row);
    VarNameEd->setText(DecodeText(m_current->Name));
    VarDescIDEd->setText(QString::number(m_current->DescriptionNumber));
    IsUniformCB->setChecked(m_current->Uniform);
    SetArray(m_current->IsArray);
    VisVertexShader->setChecked(HasStage(m_current->Stages, ssVertex));
    VisFragmentShader->setChecked(HasStage(m_current->Stages, ssFragment));
    VisGeometryShader->setChecked(HasStage(m_current->Stages, ssGeometry));
    QRadioButton* qualifierButtons[] = {QualifierInRB, QualifierOutRB, QualifierInOutRB};
    const auto qualifier = static_cast<std::size_t>(m_current->Qualifier);
    // A value outside the three buttons leaves them as they are instead of indexing past the
    // array.
    if (qualifier < 3)
        SetCheckedSilently(*qualifierButtons[qualifier], true);
    int type =
        VarTypeCB->findText(DecodeText(m_current->TypeName), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (type < 0) {
        // Selecting a row can therefore change the data: a type name missing from the box is
        // replaced by "void" in the variable itself. If the box has no "void" either, the index
        // stays -1 and the name is shown as plain text.
        m_current->TypeName = "void";
        type = VarTypeCB->findText("void", Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    VarTypeCB->setCurrentIndex(type);
    // Also over a typed text that left the entry selected.
    VarTypeCB->setEditText(type < 0 ? DecodeText(m_current->TypeName) : VarTypeCB->itemText(type));
    RefreshCurrentRow();
    m_selecting = selecting;
}

// Adds a variable named after the count before the addition, so with 4 variables it becomes "[new
// var4]", then selects it and puts the cursor in its name field.
void TVariablesSettingsForm::NewVariable()
{
    if (!NameIsUnique()) {
        ShowNameError();
        return;
    }
    TglslVariableList& variables = GetGlslData().Variables;
    auto variable = std::make_unique<TglslVariable>();
    variable->Name = "[new var" + std::to_string(variables.Count()) + "]";
    // Ownership passes to the list with the move, so the plain pointer is kept to find the new
    // variable's row, which depends on the sort in FillList.
    TglslVariable* added = variable.get();
    variables.Add(std::move(variable));
    FillList();
    int row = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == added)
            row = static_cast<int>(i);
    SelectRow(row);
    VarNameEd->setFocus();
}

void TVariablesSettingsForm::DeleteVariable()
{
    const int row = VariablesLB->currentRow();
    // A list can have a current row that is not selected, for example after taking the focus;
    // nothing is deleted then.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !VariablesLB->item(row)->isSelected())
        return;
    GetGlslData().Variables.Remove(m_rows[static_cast<std::size_t>(row)]);
    // Must come before FillList and SelectRow: without a current variable the name check passes,
    // so a variable with a clashing name can be deleted.
    m_current = nullptr;
    FillList();
    // Selects the row that moved up into the gap, or the new last one: after deleting row 4 of 5,
    // min(4, 3) gives 3. An emptied list gives -1, which clears the fields.
    SelectRow(std::min(row, static_cast<int>(m_rows.size()) - 1));
}

// Every keystroke is stored at once, even if the name clashes for the moment; the check waits
// until the user leaves the variable.
void TVariablesSettingsForm::NameEdited(const QString& text)
{
    if (!m_current) {
        SelectRow(0);
        return;
    }
    m_current->Name = ToBytes(text);
    RefreshCurrentRow();
}

void TVariablesSettingsForm::TypeChanged()
{
    // Only a type of the list is taken; a typed text that names none brings the first row instead.
    const int index =
        VarTypeCB->findText(VarTypeCB->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!m_current || index < 0) {
        SelectRow(0);
        return;
    }
    m_current->TypeName = ToBytes(VarTypeCB->itemText(index));
    RefreshCurrentRow();
}

void TVariablesSettingsForm::PickDescription()
{
    if (!m_current) {
        SelectRow(0);
        return;
    }
    if (const auto picked = PickDescriptionNumber(StringsForm, this, m_current->DescriptionNumber)) {
        m_current->DescriptionNumber = *picked;
        VarDescIDEd->setText(QString::number(*picked));
    }
    // Runs even when nothing was picked, because the row's text is also built from the strings
    // table.
    RefreshCurrentRow();
}

void TVariablesSettingsForm::RemoveDescription()
{
    if (!m_current) {
        SelectRow(0);
        return;
    }
    m_current->DescriptionNumber = -1;
    VarDescIDEd->setText("-1");
    RefreshCurrentRow();
}

// Like the other field handlers, it selects the first row when no variable is current. That
// reloads the fields, so the click is replaced by that variable's own value and is not applied to
// it.
void TVariablesSettingsForm::QualifierClicked(int qualifier)
{
    if (!m_current) {
        SelectRow(0);
        return;
    }
    m_current->Qualifier = static_cast<TglslQualifier>(qualifier);
    RefreshCurrentRow();
}

void TVariablesSettingsForm::UniformClicked(bool checked)
{
    if (!m_current) {
        SelectRow(0);
        return;
    }
    m_current->Uniform = checked;
    RefreshCurrentRow();
}

void TVariablesSettingsForm::StageClicked(int stage, bool checked)
{
    if (!m_current) {
        SelectRow(0);
        return;
    }
    // Stage 2 gives the bit 4. Checking adds it to the others, and unchecking removes only it: 7 &
    // ~4 leaves 3.
    const auto bit = static_cast<TShaderStages>(1u << stage);
    m_current->Stages =
        static_cast<TShaderStages>(checked ? (m_current->Stages | bit) : (m_current->Stages & ~bit));
    RefreshCurrentRow();
}

void TVariablesSettingsForm::ArrayClicked(bool checked)
{
    if (!m_current) {
        SelectRow(0);
        return;
    }
    SetArray(checked);
}

void TVariablesSettingsForm::ArrayConstChanged(int index)
{
    // An index of -1 means that the box has no choice, so the stored size is kept.
    if (!m_current || index < 0)
        return;
    m_current->ArraySize = ToBytes(ArrayConstCB->itemText(index));
    RefreshCurrentRow();
}

// Accepting, rejecting, Escape and the window's close button all end in this method for a QDialog,
// so one test covers them. Returning without the base call keeps the dialog open.
void TVariablesSettingsForm::done(int result)
{
    if (!NameIsUnique()) {
        ShowNameError();
        return;
    }
    QDialog::done(result);
}

void TVariablesSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimized window is
    // restored; refilling then would throw the user back to the first row.
    if (event->spontaneous())
        return;
    FitToScreen(*this);
    // The order matters: SelectRow needs both the filled boxes and the rows, and FillList drops a
    // current variable that has vanished before SelectRow's name check would read it.
    FillChoices();
    FillList();
    SelectRow(0);
}
