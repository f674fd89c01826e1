/*
 * Edits the functions of the language database in place through three dependent lists: functions,
 * the current function's overloads and the current overload's parameters. Selecting runs down the
 * chain SelectFunction, SelectOverload, SelectParameter; an edit runs back up it, refreshing the
 * row texts. The current elements are raw pointers into the database, so code that deletes or
 * reloads has to clear them before a validity check reads them. m_selecting marks changes made by
 * the code itself, which the list and type box handlers ignore. A name clash blocks moving on, not
 * the typing.
 */
#include "ui/settings/uFunctionsSettingsForm.h"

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
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Draws a declaration in three pieces: the return type, the name in bold in a column of its own, and
// the parameters from "(" on.
class TFunctionRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Takes over the whole row, background included, without calling the base class. The colours
    // and fonts set here would carry over to whatever is drawn next, hence the save and restore
    // around them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TRowLayout row(index.data(Qt::DisplayRole).toString(), option.font);
        const bool selected = option.state & QStyle::State_Selected;
        const QColor selection(51, 153, 255);
        painter->save();
        painter->fillRect(option.rect, selected ? selection : option.palette.color(QPalette::Base));
        if (selected) {
            painter->setPen(selection);
            // With a one pixel pen drawRect covers one pixel more than the given width and height,
            // so the rectangle is shrunk by one to stay inside the row.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        QRect area = option.rect;
        area.setLeft(option.rect.left() + Margin);
        painter->setFont(option.font);
        painter->drawText(area, flags, row.ReturnType);
        // The offsets in the row layout count from the margin, not from the row's edge, so Margin
        // is added again for the name and for the rest.
        area.setLeft(option.rect.left() + Margin + row.NameLeft);
        painter->setFont(row.Bold);
        painter->drawText(area, flags, row.Name);
        area.setLeft(option.rect.left() + Margin + row.RestLeft);
        painter->setFont(option.font);
        painter->drawText(area, flags, row.Rest);
        painter->restore();
    }

    // The width comes from the same layout that paint uses, so the list can scroll as far as the
    // longest declaration reaches. The height allows for the bold font, which may be taller than
    // the normal one.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TRowLayout row(index.data(Qt::DisplayRole).toString(), option.font);
        const QFontMetrics metrics(option.font);
        return {
            Margin * 2 + row.RestLeft + metrics.horizontalAdvance(row.Rest),
            std::max(QStyledItemDelegate::sizeHint(option, index).height(), QFontMetrics(row.Bold).height())};
    }

private:
    static constexpr int Margin = 2;

    // The three pieces of a row and where the second and third start.
    struct TRowLayout {
        // Splits at the first blank and at the first "(" after it. For "vec4 mix(vec4 a)" the
        // blank is at 4 and the parenthesis at 8, which gives "vec4", the 8 - 4 - 1 = 3 characters
        // "mix", and "(vec4 a)".
        TRowLayout(const QString& text, const QFont& font) : Bold(font)
        {
            Bold.setBold(true);
            int blank = text.indexOf(u' ');
            // Without a blank the whole text becomes the return type: both positions then equal
            // the length, and the name and the rest come out empty.
            if (blank < 0)
                blank = static_cast<int>(text.size());
            int parenthesis = text.indexOf(u'(', blank);
            // Without a parenthesis the name runs to the end of the text and the rest is empty.
            if (parenthesis < 0)
                parenthesis = static_cast<int>(text.size());
            ReturnType = text.left(blank);
            Name = text.mid(blank + 1, parenthesis - blank - 1);
            Rest = text.mid(parenthesis);
            // The name column starts 35 pixels in, further when a long return type would run into it.
            NameLeft = std::max(35, QFontMetrics(font).horizontalAdvance(ReturnType + u' '));
            // The rest follows the name after a gap of 5 pixels. The name is measured in bold
            // because it is drawn in bold; with a name column at 35 and a name 40 pixels wide the
            // rest starts at 80.
            RestLeft = NameLeft + 5 + QFontMetrics(Bold).horizontalAdvance(Name);
        }
        QFont Bold;
        QString ReturnType;
        QString Name;
        QString Rest;
        int NameLeft;
        int RestLeft;
    };
};

// Gives the selected row, or -1 when nothing is selected. The lists use single selection, so the
// first selected item is the only one.
int RowOf(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

// Looks the text up at the time of the call, so a message follows the strings the database holds
// at that moment.
QString Message(int number)
{
    return DecodeText(GetGlslData().Strings.GetText(number));
}

} // namespace

// Builds the widgets, lays them out and connects them, but loads no data: the lists and type boxes
// stay empty until showEvent fills them.
TFunctionsSettingsForm::TFunctionsSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("FunctionsSettingsForm");
    resize(1000, 720);

    FunctionsLB = new QListWidget(this);
    FunctionsLB->setObjectName("FunctionsLB");
    FunctionsLB->setSelectionMode(QAbstractItemView::SingleSelection);
    FunctionsLB->setItemDelegate(new TFunctionRowDelegate(FunctionsLB));
    FunctionsLB->setMinimumWidth(380);
    NewFuncBt = new QPushButton(this);
    DelFuncBt = new QPushButton(this);
    ParseStringBt = new QPushButton(this);
    FuncNameLab = new QLabel(this);
    FuncNameEd = new QLineEdit(this);
    KeepOnOneLine(*FuncNameEd);
    FuncNameEd->setObjectName("FuncNameEd");
    FuncNameLab->setBuddy(FuncNameEd);
    FuncDescIDLab = new QLabel(this);
    FuncDescIDEd = new QLineEdit(this);
    FuncDescIDEd->setObjectName("FuncDescIDEd");
    FuncDescIDEd->setReadOnly(true);
    FuncDescIDLab->setBuddy(FuncDescIDEd);
    SelFuncDescIDBt = new QPushButton("...", this);
    DelTypeDescIDBt = new QPushButton("X", this);

    VisibilityGroup = new QGroupBox(this);
    VisVertexShader = new QCheckBox(VisibilityGroup);
    VisFragmentShader = new QCheckBox(VisibilityGroup);
    VisGeometryShader = new QCheckBox(VisibilityGroup);
    auto* stageLayout = new QHBoxLayout(VisibilityGroup);
    QCheckBox* stageBoxes[] = {VisVertexShader, VisFragmentShader, VisGeometryShader};
    // The loop index is captured as the stage number and later becomes a bit position in
    // StageClicked, so the order of the boxes decides which bit a box changes.
    for (int stage = 0; stage < 3; ++stage) {
        stageLayout->addWidget(stageBoxes[stage]);
        connect(stageBoxes[stage], &QCheckBox::clicked, this,
                [this, stage](bool checked) { StageClicked(stage, checked); });
    }
    stageLayout->addStretch();

    OverloadGroup = new QGroupBox(this);
    OverloadLB = new QListWidget(OverloadGroup);
    OverloadLB->setObjectName("OverloadLB");
    OverloadLB->setSelectionMode(QAbstractItemView::SingleSelection);
    NewOverloadBt = new QPushButton(OverloadGroup);
    DelOverloadBt = new QPushButton(OverloadGroup);
    RetTypeLab = new QLabel(OverloadGroup);
    RetTypeCB = new QComboBox(OverloadGroup);
    RetTypeCB->setObjectName("RetTypeCB");
    RetTypeLab->setBuddy(RetTypeCB);
    auto* overloadButtons = new QHBoxLayout;
    overloadButtons->addWidget(NewOverloadBt);
    overloadButtons->addWidget(DelOverloadBt);
    overloadButtons->addStretch();
    overloadButtons->addWidget(RetTypeLab);
    overloadButtons->addWidget(RetTypeCB, 1);
    auto* overloadLayout = new QVBoxLayout(OverloadGroup);
    overloadLayout->addWidget(OverloadLB, 1);
    overloadLayout->addLayout(overloadButtons);

    ParameterGroup = new QGroupBox(this);
    ParameterLB = new QListWidget(ParameterGroup);
    ParameterLB->setObjectName("ParameterLB");
    ParameterLB->setSelectionMode(QAbstractItemView::SingleSelection);
    NewParamBt = new QPushButton(ParameterGroup);
    DelParamBt = new QPushButton(ParameterGroup);
    ParamNameLab = new QLabel(ParameterGroup);
    ParamNameEd = new QLineEdit(ParameterGroup);
    KeepOnOneLine(*ParamNameEd);
    ParamNameEd->setObjectName("ParamNameEd");
    ParamNameLab->setBuddy(ParamNameEd);
    ParamDescIDLab = new QLabel(ParameterGroup);
    ParamDescIDEd = new QLineEdit(ParameterGroup);
    ParamDescIDEd->setObjectName("ParamDescIDEd");
    ParamDescIDEd->setReadOnly(true);
    ParamDescIDLab->setBuddy(ParamDescIDEd);
    SelParamDescIDBt = new QPushButton("...", ParameterGroup);
    DelParamDescIDBt = new QPushButton("X", ParameterGroup);
    ParamTypeLab = new QLabel(ParameterGroup);
    ParamTypeCB = new QComboBox(ParameterGroup);
    ParamTypeCB->setObjectName("ParamTypeCB");
    ParamTypeLab->setBuddy(ParamTypeCB);
    QualifierInRB = new QRadioButton("in", ParameterGroup);
    QualifierOutRB = new QRadioButton("out", ParameterGroup);
    QualifierInOutRB = new QRadioButton("inout", ParameterGroup);
    IsOptionalCB = new QCheckBox(ParameterGroup);
    auto* parameterButtons = new QHBoxLayout;
    parameterButtons->addWidget(NewParamBt);
    parameterButtons->addWidget(DelParamBt);
    parameterButtons->addStretch();
    auto* qualifiers = new QHBoxLayout;
    QRadioButton* qualifierButtons[] = {QualifierInRB, QualifierOutRB, QualifierInOutRB};
    // The position in this array is the value that QualifierClicked casts to TglslQualifier, so
    // the order must agree with the enumeration. SelectParameter keeps the same order when it
    // shows a value.
    for (int qualifier = 0; qualifier < 3; ++qualifier) {
        qualifiers->addWidget(qualifierButtons[qualifier]);
        connect(qualifierButtons[qualifier], &QRadioButton::clicked, this,
                [this, qualifier] { QualifierClicked(qualifier); });
    }
    qualifiers->addSpacing(16);
    qualifiers->addWidget(IsOptionalCB);
    qualifiers->addStretch();
    auto* parameterFields = new QGridLayout;
    parameterFields->addWidget(ParamNameLab, 0, 0);
    parameterFields->addWidget(ParamNameEd, 0, 1, 1, 3);
    parameterFields->addWidget(ParamTypeLab, 1, 0);
    parameterFields->addWidget(ParamTypeCB, 1, 1, 1, 3);
    parameterFields->addWidget(ParamDescIDLab, 2, 0);
    parameterFields->addWidget(ParamDescIDEd, 2, 1);
    parameterFields->addWidget(SelParamDescIDBt, 2, 2);
    parameterFields->addWidget(DelParamDescIDBt, 2, 3);
    parameterFields->addLayout(qualifiers, 3, 1, 1, 3);
    parameterFields->setColumnStretch(1, 1);
    auto* parameterLayout = new QVBoxLayout(ParameterGroup);
    parameterLayout->addWidget(ParameterLB, 1);
    parameterLayout->addLayout(parameterButtons);
    parameterLayout->addLayout(parameterFields);

    // Push buttons in a dialog are auto-default by default, so Enter in a name field would press
    // one of them, for example creating or deleting a function.
    for (QPushButton* button :
         {NewFuncBt, DelFuncBt, ParseStringBt, SelFuncDescIDBt, DelTypeDescIDBt, NewOverloadBt, DelOverloadBt,
          NewParamBt, DelParamBt, SelParamDescIDBt, DelParamDescIDBt})
        button->setAutoDefault(false);
    // Keeps the small buttons narrow: if "..." is 12 pixels wide, the limit is 12 * 3 + 16 = 52
    // pixels.
    for (QPushButton* button : {SelFuncDescIDBt, DelTypeDescIDBt, SelParamDescIDBt, DelParamDescIDBt})
        button->setMaximumWidth(button->fontMetrics().horizontalAdvance("...") * 3 + 16);

    auto* functionButtons = new QHBoxLayout;
    functionButtons->addWidget(NewFuncBt);
    functionButtons->addWidget(DelFuncBt);
    functionButtons->addStretch();
    functionButtons->addWidget(ParseStringBt);
    auto* left = new QVBoxLayout;
    left->addWidget(FunctionsLB, 1);
    left->addLayout(functionButtons);

    auto* functionFields = new QGridLayout;
    functionFields->addWidget(FuncNameLab, 0, 0);
    functionFields->addWidget(FuncNameEd, 0, 1, 1, 3);
    functionFields->addWidget(FuncDescIDLab, 1, 0);
    functionFields->addWidget(FuncDescIDEd, 1, 1);
    functionFields->addWidget(SelFuncDescIDBt, 1, 2);
    functionFields->addWidget(DelTypeDescIDBt, 1, 3);
    functionFields->setColumnStretch(1, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(functionFields);
    right->addWidget(VisibilityGroup);
    // The stretch factors share the spare height between the two groups 2 to 3: of 500 spare
    // pixels the overloads get 200 and the parameters 300.
    right->addWidget(OverloadGroup, 2);
    right->addWidget(ParameterGroup, 3);

    auto* main = new QHBoxLayout(ScrollableBody(*this));
    main->addLayout(left, 1);
    main->addLayout(right, 1);

    // The selection, not the current row: a list moves its current row to the first one on its own
    // when it takes the focus, which selects nothing.
    connect(FunctionsLB, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = RowOf(FunctionsLB);
        // Besides changes made by the code, a row that is already current is left out; selecting
        // it again would reset the overload and the parameter to their first rows.
        if (!m_selecting && row >= 0 && row != m_functionIndex)
            SelectFunction(row);
    });
    connect(OverloadLB, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = RowOf(OverloadLB);
        // No index is stored for the current overload. Its row is looked up from the pointer, as
        // the overloads are sorted whenever their list is filled.
        if (!m_selecting && row >= 0 && (!m_function || m_function->Items.IndexOf(m_overload) != row))
            SelectOverload(row);
    });
    connect(ParameterLB, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = RowOf(ParameterLB);
        if (!m_selecting && row >= 0 && row != m_parameterIndex)
            SelectParameter(row);
    });
    connect(FunctionsLB, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { DuplicateFunction(item); });
    connect(OverloadLB, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { DuplicateOverload(item); });
    connect(NewFuncBt, &QPushButton::clicked, this, [this] { NewFunction(); });
    connect(DelFuncBt, &QPushButton::clicked, this, [this] { DeleteFunction(); });
    connect(ParseStringBt, &QPushButton::clicked, this, [this] { Parse(); });
    // textEdited, like the clicked signals, is sent only for actions of the user and not for
    // setText, so these handlers need no test of m_selecting.
    connect(FuncNameEd, &QLineEdit::textEdited, this,
            [this](const QString& text) { FunctionNameEdited(text); });
    connect(SelFuncDescIDBt, &QPushButton::clicked, this, [this] { PickFunctionDescription(); });
    connect(DelTypeDescIDBt, &QPushButton::clicked, this, [this] { RemoveFunctionDescription(); });
    connect(NewOverloadBt, &QPushButton::clicked, this, [this] { NewOverload(); });
    connect(DelOverloadBt, &QPushButton::clicked, this, [this] { DeleteOverload(); });
    // A combo box reports a new index also when the code fills it or sets it. Without the test,
    // showing an overload would count as choosing its return type.
    connect(RetTypeCB, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_selecting)
            ReturnTypeChosen(index);
    });
    connect(NewParamBt, &QPushButton::clicked, this, [this] { NewParameter(); });
    connect(DelParamBt, &QPushButton::clicked, this, [this] { DeleteParameter(); });
    connect(ParamNameEd, &QLineEdit::textEdited, this,
            [this](const QString& text) { ParameterNameEdited(text); });
    connect(ParamTypeCB, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_selecting)
            ParameterTypeChosen(index);
    });
    connect(IsOptionalCB, &QCheckBox::clicked, this, [this](bool checked) { OptionalClicked(checked); });
    connect(SelParamDescIDBt, &QPushButton::clicked, this, [this] { PickParameterDescription(); });
    connect(DelParamDescIDBt, &QPushButton::clicked, this, [this] { RemoveParameterDescription(); });

    SetCheckedSilently(*QualifierInRB, true);
    ApplyLanguage();
}

// Sets captions only and leaves lists, fields and selection alone, so it can run again while the
// dialog is in use. The qualifier names and the "..." and "X" buttons have fixed texts from the
// constructor.
void TFunctionsSettingsForm::ApplyLanguage()
{
    setWindowTitle(StringText(79, "FunctionsSettingsForm"));
    NewFuncBt->setText(StringText(80, "NewFuncBt"));
    DelFuncBt->setText(StringText(81, "DelFuncBt"));
    FuncNameLab->setText(StringText(4, "FuncNameEd"));
    FuncDescIDLab->setText(StringText(27, "FuncDescIDEd"));
    VisibilityGroup->setTitle(StringText(53, "VisibilityGroup"));
    VisVertexShader->setText(StringText(54, "VisVertexShader"));
    VisFragmentShader->setText(StringText(55, "VisFragmentShader"));
    VisGeometryShader->setText(StringText(56, "VisGeometryShader"));
    OverloadGroup->setTitle(StringText(82, "OverloadGroup"));
    NewOverloadBt->setText(StringText(83, "NewOverloadBt"));
    DelOverloadBt->setText(StringText(84, "DelOverloadBt"));
    RetTypeLab->setText(StringText(32, "RetTypeLab"));
    ParameterGroup->setTitle(StringText(85, "ParameterGroup"));
    NewParamBt->setText(StringText(86, "NewParamBt"));
    DelParamBt->setText(StringText(87, "DelParamBt"));
    ParamNameLab->setText(StringText(4, "ParamNameEd"));
    ParamDescIDLab->setText(StringText(27, "ParamDescIDEd"));
    ParamTypeLab->setText(StringText(32, "ParamTypeLab"));
    IsOptionalCB->setText(StringText(95, "IsOptionalCB"));
    ParseStringBt->setText(StringText(96, "ParseStringBt"));
}

// Holds without a current function. Functions may share a name if their stage bits do not meet:
// stages 1 and 2 give 1 & 2 = 0 and are accepted, while 3 and 2 give 2 and clash. A function with
// no stage ticked clashes with nothing.
bool TFunctionsSettingsForm::FunctionIsValid() const
{
    if (!m_function)
        return true;
    // A name may recur only in stages the current function is not offered in: every editor offers at
    // most one function of a name.
    for (const auto& function : GetGlslData().Functions)
        if (function.get() != m_function && function->Name == m_function->Name &&
            (function->Stages & m_function->Stages & AllShaderStages) != 0)
            return false;
    return true;
}

// Parameter names must differ within one overload; other overloads may repeat them. Only the
// current parameter is compared with the rest, which suffices because it is checked before another
// one becomes current. Two empty names count as equal.
bool TFunctionsSettingsForm::ParameterIsValid() const
{
    if (!m_overload || !m_parameter)
        return true;
    for (const auto& parameter : m_overload->Items)
        if (parameter.get() != m_parameter && parameter->Name == m_parameter->Name)
            return false;
    return true;
}

void TFunctionsSettingsForm::ShowError(int number)
{
    QMessageBox::critical(this, QApplication::applicationDisplayName(), Message(number), QMessageBox::Ok);
}

// Tests the function before the parameter and reports only the first clash found, so the user sees
// one message at a time. The caller must stop when this returns false.
bool TFunctionsSettingsForm::CheckValid()
{
    if (!FunctionIsValid()) {
        ShowError(93);
        return false;
    }
    if (!ParameterIsValid()) {
        ShowError(94);
        return false;
    }
    return true;
}

// Fills both type boxes from the sorted types and leaves them without a choice. They must be
// filled before an overload or parameter is shown, because the selection looks its type up in
// them.
void TFunctionsSettingsForm::FillTypes()
{
    TglslData& data = GetGlslData();
    // The old value is kept and put back, rather than set to false, because these methods nest: a
    // filling method called from SelectFunction must not end the caller's protection.
    const bool selecting = m_selecting;
    m_selecting = true;
    data.Types.Sort();
    for (QComboBox* box : {RetTypeCB, ParamTypeCB}) {
        box->clear();
        // Adding the first item to an empty combo box makes it the current one and sends a signal,
        // which would reach ReturnTypeChosen or ParameterTypeChosen if m_selecting were not set.
        for (const auto& type : data.Types)
            box->addItem(DecodeText(type->Name));
        box->setCurrentIndex(-1);
    }
    m_selecting = selecting;
}

// Sorts the database's own container, then rebuilds the list and m_functionRows side by side, so
// that a row number is valid in both. The current function is found again by its pointer, since
// sorting may have moved it; without one the index stays -1.
void TFunctionsSettingsForm::FillFunctions()
{
    TglslData& data = GetGlslData();
    data.Functions.Sort();
    const bool selecting = m_selecting;
    m_selecting = true;
    FunctionsLB->clear();
    m_functionRows.clear();
    m_functionIndex = -1;
    for (const auto& function : data.Functions) {
        if (function.get() == m_function)
            m_functionIndex = static_cast<int>(m_functionRows.size());
        m_functionRows.push_back(function.get());
        FunctionsLB->addItem(DecodeText(function->Declaration()));
    }
    SetListRow(FunctionsLB, m_functionIndex);
    m_selecting = selecting;
}

// Sorts the overloads in the function itself, so a row of the list is also an index into Items.
// SelectOverload and DeleteOverload rely on this.
void TFunctionsSettingsForm::FillOverloads()
{
    const bool selecting = m_selecting;
    m_selecting = true;
    OverloadLB->clear();
    if (m_function) {
        m_function->Items.Sort();
        for (const auto& overload : m_function->Items)
            OverloadLB->addItem(DecodeText(overload->DisplayText()));
        SetListRow(OverloadLB, m_function->Items.IndexOf(m_overload));
    }
    m_selecting = selecting;
}

// Parameters are shown in their stored order and not sorted, unlike functions and overloads, since
// their order is part of the declaration.
void TFunctionsSettingsForm::FillParameters()
{
    const bool selecting = m_selecting;
    m_selecting = true;
    ParameterLB->clear();
    if (m_overload)
        for (const auto& parameter : m_overload->Items)
            ParameterLB->addItem(DecodeText(parameter->DisplayText()));
    SetListRow(ParameterLB, m_parameterIndex);
    m_selecting = selecting;
}

// Changes only the text of the row and does not sort, so the row stays in place and in step with
// m_functionRows while a name is being typed. The next FillFunctions moves it to its sorted
// position.
void TFunctionsSettingsForm::RefreshFunctionItem()
{
    if (m_function && m_functionIndex >= 0 && m_functionIndex < FunctionsLB->count())
        FunctionsLB->item(m_functionIndex)->setText(DecodeText(m_function->Declaration()));
}

void TFunctionsSettingsForm::RefreshOverloadItem()
{
    if (m_function && m_overload) {
        const int row = m_function->Items.IndexOf(m_overload);
        if (row >= 0 && row < OverloadLB->count())
            OverloadLB->item(row)->setText(DecodeText(m_overload->DisplayText()));
    }
    // The function's row is refreshed too, because its declaration shows the first overload, which
    // may be this one.
    RefreshFunctionItem();
}

void TFunctionsSettingsForm::RefreshParameterItem()
{
    if (m_parameter && m_parameterIndex >= 0 && m_parameterIndex < ParameterLB->count())
        ParameterLB->item(m_parameterIndex)->setText(DecodeText(m_parameter->DisplayText()));
    // Passes the change on upwards, so the overload's row and then the function's row are
    // refreshed after an edit to a parameter.
    RefreshOverloadItem();
}

// Moves only the highlight of a list, with m_selecting set so that the selection handlers do not
// take it for a choice by the user. A row out of range, such as -1, clears the selection.
void TFunctionsSettingsForm::SetListRow(QListWidget* list, int row)
{
    const bool selecting = m_selecting;
    m_selecting = true;
    if (row >= 0 && row < list->count()) {
        list->setCurrentRow(row);
        list->scrollToItem(list->item(row));
    } else {
        list->setCurrentRow(-1);
        list->clearSelection();
    }
    m_selecting = selecting;
}

// Puts the highlights back on the current elements after a refused selection. This is called from
// within the list's own selection signal, so the list may still be handling the click and
// highlight the refused row again.
void TFunctionsSettingsForm::RestoreSelectionLater()
{
    const auto restore = [this] {
        SetListRow(FunctionsLB, m_functionIndex);
        SetListRow(OverloadLB, m_function ? m_function->Items.IndexOf(m_overload) : -1);
        SetListRow(ParameterLB, m_parameterIndex);
    };
    restore();
    // Lets waiting events run, then restores once more from the event loop, after the click has
    // been dealt with. The lambda reads the members when it runs, and with this as the timer's
    // context it is dropped if the dialog is destroyed first.
    QApplication::processEvents();
    QTimer::singleShot(0, this, restore);
}

// Makes a row current and shows it together with its first overload and parameter. It is refused
// while the function being left, or its parameter, has a clashing name. An index out of range
// clears the fields instead, which is how an empty list is shown.
void TFunctionsSettingsForm::SelectFunction(int index)
{
    if (!FunctionIsValid() || !ParameterIsValid()) {
        // The highlights go back before the message appears, as the message box blocks until it is
        // closed.
        RestoreSelectionLater();
        CheckValid();
        return;
    }
    const bool selecting = m_selecting;
    m_selecting = true;
    // Cleared before the function changes, so that the later check in SelectOverload does not test
    // a parameter of the function being left.
    m_overload = nullptr;
    m_parameter = nullptr;
    m_parameterIndex = -1;
    QCheckBox* stageBoxes[] = {VisVertexShader, VisFragmentShader, VisGeometryShader};
    if (index < 0 || index >= static_cast<int>(m_functionRows.size())) {
        m_function = nullptr;
        m_functionIndex = -1;
        FuncNameEd->clear();
        FuncDescIDEd->clear();
        for (QCheckBox* box : stageBoxes)
            box->setChecked(false);
    } else {
        m_function = m_functionRows[static_cast<std::size_t>(index)];
        m_functionIndex = index;
        FuncNameEd->setText(DecodeText(m_function->Name));
        FuncDescIDEd->setText(QString::number(m_function->DescriptionNumber));
        for (int stage = 0; stage < 3; ++stage)
            stageBoxes[stage]->setChecked(HasStage(m_function->Stages, static_cast<TShaderStage>(stage)));
    }
    SetListRow(FunctionsLB, m_functionIndex);
    FillOverloads();
    // Sorting the overloads may have brought another one first, and the declaration shows the first.
    RefreshFunctionItem();
    m_selecting = selecting;
    // Called after m_selecting is restored and also without a function; it then finds no overload
    // and clears the lower lists and fields.
    SelectOverload(0);
}

// Makes an overload current and goes on to its first parameter. The parameter being left is
// checked first, since its name could no longer be corrected from the fields once another overload
// is shown.
void TFunctionsSettingsForm::SelectOverload(int index)
{
    if (!ParameterIsValid()) {
        RestoreSelectionLater();
        ShowError(94);
        return;
    }
    const bool selecting = m_selecting;
    m_selecting = true;
    m_parameter = nullptr;
    m_parameterIndex = -1;
    if (m_function && index >= 0 && index < m_function->Count()) {
        m_overload = m_function->Item(index);
        SetListRow(OverloadLB, index);
        int type = RetTypeCB->findText(DecodeText(m_overload->ReturnType),
                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A return type missing from the type list is replaced by "void" in the database itself,
        // not just on screen. Merely selecting an overload can therefore change it.
        if (type < 0) {
            m_overload->ReturnType = "void";
            type = RetTypeCB->findText("void", Qt::MatchExactly | Qt::MatchCaseSensitive);
            RefreshOverloadItem();
        }
        RetTypeCB->setCurrentIndex(type);
    } else {
        m_overload = nullptr;
        SetListRow(OverloadLB, -1);
        RetTypeCB->setCurrentIndex(-1);
    }
    FillParameters();
    m_selecting = selecting;
    // The parameter list has just been filled without a selected row; this picks the first
    // parameter, or clears the fields if there is none.
    SelectParameter(0);
}

// Last step of the chain: shows the fields of one parameter. With an index out of range, as for an
// overload without parameters, the fields are emptied and nothing is current.
void TFunctionsSettingsForm::SelectParameter(int index)
{
    if (!ParameterIsValid()) {
        RestoreSelectionLater();
        ShowError(94);
        return;
    }
    const bool selecting = m_selecting;
    m_selecting = true;
    if (m_overload && index >= 0 && index < m_overload->Count()) {
        m_parameter = m_overload->Item(index);
        m_parameterIndex = index;
        ParamNameEd->setText(DecodeText(m_parameter->Name));
        ParamDescIDEd->setText(QString::number(m_parameter->DescriptionNumber));
        IsOptionalCB->setChecked(m_parameter->Optional);
        int type = ParamTypeCB->findText(DecodeText(m_parameter->TypeName),
                                         Qt::MatchExactly | Qt::MatchCaseSensitive);
        // As with return types, an unknown parameter type is replaced by "void" in the database,
        // and the rows above are refreshed to show it.
        if (type < 0) {
            m_parameter->TypeName = "void";
            type = ParamTypeCB->findText("void", Qt::MatchExactly | Qt::MatchCaseSensitive);
            RefreshParameterItem();
        }
        ParamTypeCB->setCurrentIndex(type);
        QRadioButton* qualifierButtons[] = {QualifierInRB, QualifierOutRB, QualifierInOutRB};
        const auto qualifier = static_cast<std::size_t>(m_parameter->Qualifier);
        if (qualifier < 3) {
            SetCheckedSilently(*qualifierButtons[qualifier], true);
        } else {
            // A qualifier byte the dialog has no button for: no button shows as chosen.
            for (QRadioButton* button : qualifierButtons)
                button->setAutoExclusive(false);
            // In an auto-exclusive group the checked radio button cannot simply be unchecked, so
            // exclusivity is switched off for the three buttons first and on again afterwards.
            for (QRadioButton* button : qualifierButtons)
                SetCheckedSilently(*button, false);
            for (QRadioButton* button : qualifierButtons)
                button->setAutoExclusive(true);
        }
    } else {
        m_parameter = nullptr;
        m_parameterIndex = -1;
        ParamNameEd->clear();
        ParamDescIDEd->clear();
        ParamTypeCB->setCurrentIndex(-1);
        IsOptionalCB->setChecked(false);
    }
    SetListRow(ParameterLB, m_parameterIndex);
    m_selecting = selecting;
}

// The check comes before the function is created, so that a refused request leaves no extra entry
// in the database.
void TFunctionsSettingsForm::NewFunction()
{
    if (!CheckValid())
        return;
    auto function = std::make_unique<TglslFunction>();
    // The number is one less than the count before adding: with 120 functions present the new one
    // is called "[new function119]".
    function->Name = "[new function" + std::to_string(GetGlslData().Functions.Count() - 1) + "]";
    AddFunction(std::move(function));
}

void TFunctionsSettingsForm::DuplicateFunction(QListWidgetItem* item)
{
    // Only the current function's row: a click that was refused leaves another row under the mouse.
    if (!m_function || FunctionsLB->row(item) != m_functionIndex || !CheckValid())
        return;
    auto function = std::make_unique<TglslFunction>();
    function->Assign(m_function);
    // The suffix turns "mix" into "mix_copy". With an unchanged name the copy would clash with its
    // source wherever their stages meet.
    function->Name += "_copy";
    AddFunction(std::move(function));
}

// Hands the function over to the database and makes it current, with the focus in the name field
// ready for renaming.
void TFunctionsSettingsForm::AddFunction(std::unique_ptr<TglslFunction> function)
{
    // The address is taken before the move empties the pointer. It is needed to find the function
    // again, because FillFunctions sorts and the new row may be anywhere.
    const TglslFunction* added = function.get();
    GetGlslData().Functions.Add(std::move(function));
    FillFunctions();
    const auto row = std::find(m_functionRows.begin(), m_functionRows.end(), added);
    SelectFunction(static_cast<int>(row - m_functionRows.begin()));
    FuncNameEd->setFocus();
}

// Does not ask for valid names, so a function whose name clashes can still be deleted as a way out
// of the clash.
void TFunctionsSettingsForm::DeleteFunction()
{
    const int row = RowOf(FunctionsLB);
    if (row < 0 || row >= static_cast<int>(m_functionRows.size()))
        return;
    // Nothing of the function may stay current once it is destroyed: the checks of the selection that
    // follows read the current elements.
    m_function = nullptr;
    m_overload = nullptr;
    m_parameter = nullptr;
    m_functionIndex = -1;
    m_parameterIndex = -1;
    // From here until FillFunctions rebuilds it, m_functionRows still contains the removed
    // function's pointer, so nothing may read through that entry in between.
    GetGlslData().Functions.Remove(m_functionRows[static_cast<std::size_t>(row)]);
    FillFunctions();
    // The next function moves up into the freed row. After deleting row 4 of five, min(4, 3)
    // selects row 3; after deleting the only one, min(0, -1) = -1 clears the fields.
    SelectFunction(std::min(row, static_cast<int>(m_functionRows.size()) - 1));
}

// Stores each change at once without checking it, since a name may clash briefly while it is
// typed; the check follows when the user moves on or closes. Without a current function the first
// one is selected and the typed text is dropped.
void TFunctionsSettingsForm::FunctionNameEdited(const QString& text)
{
    if (!m_function) {
        SelectFunction(0);
        return;
    }
    m_function->Name = ToBytes(text);
    RefreshFunctionItem();
}

void TFunctionsSettingsForm::StageClicked(int stage, bool checked)
{
    if (!m_function) {
        SelectFunction(0);
        return;
    }
    // Stage 2 gives the bit 1 << 2 = 4: ticking its box turns stages 3 into 3 | 4 = 7, and
    // clearing it turns 7 back into 3. The other bits are kept. A clash this causes is found at
    // the next check.
    const auto bit = static_cast<TShaderStages>(1u << stage);
    m_function->Stages =
        static_cast<TShaderStages>(checked ? (m_function->Stages | bit) : (m_function->Stages & ~bit));
}

void TFunctionsSettingsForm::PickFunctionDescription()
{
    if (!m_function) {
        SelectFunction(0);
        return;
    }
    // An empty result from the picker leaves both the stored number and the field as they were.
    if (const auto picked = PickDescriptionNumber(StringsForm, this, m_function->DescriptionNumber)) {
        m_function->DescriptionNumber = *picked;
        FuncDescIDEd->setText(QString::number(*picked));
    }
}

// Stores -1 in place of a description number and shows it in the field, the same way a stored -1
// is shown on selection.
void TFunctionsSettingsForm::RemoveFunctionDescription()
{
    if (!m_function) {
        SelectFunction(0);
        return;
    }
    m_function->DescriptionNumber = -1;
    FuncDescIDEd->setText("-1");
}

// Only the parameter is checked here: the function stays current, so a clash of its name can wait
// until the user leaves it.
void TFunctionsSettingsForm::NewOverload()
{
    if (!m_function)
        return;
    if (!ParameterIsValid()) {
        ShowError(94);
        return;
    }
    AddOverload(nullptr);
}

// As for functions, the double-clicked row must be the current one; after a refused selection the
// mouse may be over another.
void TFunctionsSettingsForm::DuplicateOverload(QListWidgetItem* item)
{
    if (!m_function || !m_overload || OverloadLB->row(item) != m_function->Items.IndexOf(m_overload))
        return;
    if (!ParameterIsValid()) {
        ShowError(94);
        return;
    }
    AddOverload(m_overload);
}

// Shared by both ways of adding an overload; source is null for a new one. The caller has made
// sure that there is a current function and that the parameter is valid.
void TFunctionsSettingsForm::AddOverload(const TglslOverload* source)
{
    TglslOverload* added = m_function->Items.AddNew();
    added->Assign(source);
    // Replaces the name taken from the source. The count already includes the new overload, so
    // with two present before it is named with OverloadName(2).
    added->Name = OverloadName(m_function->Count() - 1);
    m_parameter = nullptr;
    m_parameterIndex = -1;
    FillOverloads();
    // The sorted list puts the new overload last unless an older one has a greater name.
    SelectOverload(m_function->Items.IndexOf(added));
    // Sorting can put a different overload first, and the function's row shows that one.
    RefreshFunctionItem();
    RetTypeCB->setFocus();
}

// The row is also the index in Items, because FillOverloads sorted both alike. The pointers are
// cleared before the deletion, so the checks in SelectOverload do not read a deleted parameter.
void TFunctionsSettingsForm::DeleteOverload()
{
    const int row = RowOf(OverloadLB);
    if (!m_function || row < 0 || row >= m_function->Count())
        return;
    m_overload = nullptr;
    m_parameter = nullptr;
    m_parameterIndex = -1;
    m_function->Items.Delete(row);
    FillOverloads();
    // Selects the overload that took the freed row, or the new last one; with none left the index
    // is -1, which clears the overload and parameter fields.
    SelectOverload(std::min(row, m_function->Count() - 1));
    RefreshFunctionItem();
}

// Stores the chosen type in the current overload. An index of -1 means that no type is chosen and
// leaves the stored one alone.
void TFunctionsSettingsForm::ReturnTypeChosen(int index)
{
    if (!m_overload) {
        SelectOverload(0);
        return;
    }
    if (index < 0)
        return;
    m_overload->ReturnType = ToBytes(RetTypeCB->itemText(index));
    RefreshOverloadItem();
}

// Adds a parameter to the current overload and opens its name for editing. The old parameter is
// checked first, because SelectParameter would otherwise refuse to move to the new one.
void TFunctionsSettingsForm::NewParameter()
{
    if (!ParameterIsValid()) {
        ShowError(94);
        return;
    }
    if (!m_overload)
        return;
    auto parameter = std::make_unique<TglslParameter>();
    // Uses the count before adding: an overload with two parameters gets "[new parameter2]".
    parameter->Name = "[new parameter" + std::to_string(m_overload->Count()) + "]";
    const int index = m_overload->Items.Add(std::move(parameter));
    FillParameters();
    SelectParameter(index);
    // The overload's and function's rows are refreshed here, as filling the parameter list does
    // not touch them.
    RefreshOverloadItem();
    ParamNameEd->setFocus();
}

// Works without a check of the names, so one of two clashing parameters can be deleted. Clearing
// the current parameter first lets SelectParameter pass its check without reading the deleted one.
void TFunctionsSettingsForm::DeleteParameter()
{
    const int row = RowOf(ParameterLB);
    if (!m_overload || row < 0 || row >= m_overload->Count())
        return;
    m_parameter = nullptr;
    m_parameterIndex = -1;
    m_overload->Items.Delete(row);
    FillParameters();
    SelectParameter(std::min(row, m_overload->Count() - 1));
    RefreshOverloadItem();
}

// Like the function name, the text is stored at each change and checked for a clash only when the
// parameter is left or the dialog closes.
void TFunctionsSettingsForm::ParameterNameEdited(const QString& text)
{
    if (!m_parameter) {
        SelectParameter(0);
        return;
    }
    m_parameter->Name = ToBytes(text);
    RefreshParameterItem();
}

// Stores the type by its text, not by its index, so a later sorting of the types does not affect
// the parameter.
void TFunctionsSettingsForm::ParameterTypeChosen(int index)
{
    if (!m_parameter) {
        SelectParameter(0);
        return;
    }
    if (index < 0)
        return;
    m_parameter->TypeName = ToBytes(ParamTypeCB->itemText(index));
    RefreshParameterItem();
}

void TFunctionsSettingsForm::QualifierClicked(int qualifier)
{
    if (!m_parameter) {
        SelectParameter(0);
        return;
    }
    // The button's position is the enumeration value: 0 for "in", 1 for "out" and 2 for "inout".
    m_parameter->Qualifier = static_cast<TglslQualifier>(qualifier);
    RefreshParameterItem();
}

void TFunctionsSettingsForm::OptionalClicked(bool checked)
{
    if (!m_parameter) {
        SelectParameter(0);
        return;
    }
    m_parameter->Optional = checked;
    RefreshParameterItem();
}

// Works like PickFunctionDescription, on the current parameter. The rows are not refreshed; only
// the number field changes.
void TFunctionsSettingsForm::PickParameterDescription()
{
    if (!m_parameter) {
        SelectParameter(0);
        return;
    }
    if (const auto picked = PickDescriptionNumber(StringsForm, this, m_parameter->DescriptionNumber)) {
        m_parameter->DescriptionNumber = *picked;
        ParamDescIDEd->setText(QString::number(*picked));
    }
}

void TFunctionsSettingsForm::RemoveParameterDescription()
{
    if (!m_parameter) {
        SelectParameter(0);
        return;
    }
    m_parameter->DescriptionNumber = -1;
    ParamDescIDEd->setText("-1");
}

// Runs the parse window if one has been supplied. Clashes must be settled first, because the
// current elements are dropped afterwards and would no longer be checked.
void TFunctionsSettingsForm::Parse()
{
    if (!ShowParseWindow || !CheckValid())
        return;
    ShowParseWindow();
    // The parser may have changed any function; the lists are read afresh.
    m_function = nullptr;
    m_overload = nullptr;
    m_parameter = nullptr;
    m_functionIndex = -1;
    m_parameterIndex = -1;
    FillFunctions();
    SelectFunction(0);
}

// Closing with OK, Cancel, Escape or the window's close button ends up here in a QDialog, so
// returning early keeps the dialog open until the names are valid. Edits are already in the
// database, whatever the result.
void TFunctionsSettingsForm::done(int result)
{
    if (!CheckValid())
        return;
    QDialog::done(result);
}

void TFunctionsSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They must not reload the lists, as the user would lose the selection.
    if (event->spontaneous())
        return;
    // ShowParseWindow is tested at each showing, so it may be set after the dialog was built.
    ParseStringBt->setEnabled(static_cast<bool>(ShowParseWindow));
    // Large scale factors make the default size larger than small screens.
    FitToScreen(*this);
    // Each showing starts afresh: the database may have changed while the dialog was closed.
    m_function = nullptr;
    m_overload = nullptr;
    m_parameter = nullptr;
    m_functionIndex = -1;
    m_parameterIndex = -1;
    // The order matters: types first, because SelectFunction leads to a lookup in the type boxes,
    // and with empty boxes the types of the first overload and parameter would be replaced by
    // "void" in the database. The function rows must exist before one can be selected.
    FillTypes();
    FillFunctions();
    SelectFunction(0);
}
