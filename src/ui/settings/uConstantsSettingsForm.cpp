/*
 * Edits the constants of GetGlslData() in place: an accepted edit is in the database at once, and
 * closing the dialog applies or reverts nothing. FillList sorts the constants and fills the list
 * box and m_rows in step, SelectRow makes one of them m_current and shows it, and the edit
 * handlers write into m_current and refresh its row. While the current name also belongs to
 * another constant, selecting another row, adding and closing are refused. m_selecting marks
 * selection changes made by the code, which the list's handler then ignores.
 */
#include "ui/settings/uConstantsSettingsForm.h"

#include "core/language/uNumberFormat.h"
#include "core/language/uglslData.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The index is the type number passed to TypeClicked and SetTypeShown, so this order must match
// the arrays of radio buttons there and in the constructor.
const char* const TypeNames[] = {"int", "bool", "float", "double"};

// The value of a typed text in the user's notation (digits, at most one decimal separator of the
// locale); false when it is no number.
bool ValueOfText(QString text, double& value)
{
    // Where the separator is a comma, "1,5" is read as 1.5 and "1.5" is refused. On failure the
    // caller's value stays untouched.
    const QChar separator = QChar::fromLatin1(DecimalSeparator());
    if (separator != u'.' && text.contains(u'.'))
        return false;
    text.replace(separator, u'.');
    bool ok = false;
    const double converted = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(converted))
        return false;
    value = converted;
    return true;
}

} // namespace

TConstantsSettingsForm::TConstantsSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("ConstantsSettingsForm");
    // Wide enough for the long built-in names with their values.
    resize(520, 520);

    ConstantsLB = new QListWidget(this);
    ConstantsLB->setObjectName("ConstantsLB");
    ConstantsLB->setSelectionMode(QAbstractItemView::SingleSelection);
    NewConstBt = new QPushButton(this);
    DelConstBt = new QPushButton(this);
    // In a dialog Enter presses an auto-default button, so typing a name and pressing Enter could
    // otherwise add or delete a constant.
    for (QPushButton* button : {NewConstBt, DelConstBt})
        button->setAutoDefault(false);
    ConstNameLab = new QLabel(this);
    ConstNameEd = new QLineEdit(this);
    ConstNameEd->setObjectName("ConstNameEd");
    ConstNameLab->setBuddy(ConstNameEd);
    KeepOnOneLine(*ConstNameEd);
    ConstValueLab = new QLabel(this);
    ConstValueEd = new QLineEdit(this);
    ConstValueEd->setObjectName("ConstValueEd");
    ConstValueLab->setBuddy(ConstValueEd);

    // Radio buttons exclude each other within one parent, so the two group boxes keep the choice
    // of type and that of true or false independent.
    ConstTypeGroup = new QGroupBox(this);
    TypeIntRB = new QRadioButton("int", ConstTypeGroup);
    TypeBoolRB = new QRadioButton("bool", ConstTypeGroup);
    TypeFloatRB = new QRadioButton("float", ConstTypeGroup);
    TypeDoubleRB = new QRadioButton("double", ConstTypeGroup);
    auto* typeLayout = new QVBoxLayout(ConstTypeGroup);
    const QRadioButton* typeButtons[] = {TypeIntRB, TypeBoolRB, TypeFloatRB, TypeDoubleRB};
    for (int type = 0; type < 4; ++type) {
        auto* button = const_cast<QRadioButton*>(typeButtons[type]);
        typeLayout->addWidget(button);
        // A click comes from the user, so checking a button from code, as SelectRow does through
        // SetTypeShown, does not end up here.
        connect(button, &QRadioButton::clicked, this, [this, type] { TypeClicked(type); });
    }

    BoolValueGroup = new QGroupBox(this);
    BoolValueTrueRB = new QRadioButton("true", BoolValueGroup);
    BoolValueFalseRB = new QRadioButton("false", BoolValueGroup);
    auto* boolLayout = new QVBoxLayout(BoolValueGroup);
    boolLayout->addWidget(BoolValueTrueRB);
    boolLayout->addWidget(BoolValueFalseRB);
    connect(BoolValueTrueRB, &QRadioButton::clicked, this, [this] { BoolClicked(1); });
    connect(BoolValueFalseRB, &QRadioButton::clicked, this, [this] { BoolClicked(0); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(NewConstBt);
    buttons->addWidget(DelConstBt);
    buttons->addStretch();
    auto* fields = new QGridLayout;
    fields->addWidget(ConstNameLab, 0, 0);
    fields->addWidget(ConstNameEd, 0, 1);
    fields->addWidget(ConstValueLab, 1, 0);
    fields->addWidget(ConstValueEd, 1, 1);
    auto* groups = new QHBoxLayout;
    groups->addWidget(ConstTypeGroup);
    groups->addWidget(BoolValueGroup);
    groups->addStretch();
    auto* main = new QVBoxLayout(ScrollableBody(*this));
    main->addWidget(ConstantsLB, 1);
    main->addLayout(buttons);
    main->addLayout(fields);
    main->addLayout(groups);

    // The filter sees key presses before the field does and can drop them.
    ConstValueEd->installEventFilter(this);
    // The selection, not the current row: the list moves its current row to the first one on its own
    // when it takes the focus, which selects nothing.
    connect(ConstantsLB, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = ConstantsLB->selectedItems();
        if (!m_selecting && !selected.isEmpty())
            SelectRow(ConstantsLB->row(selected.front()));
    });
    connect(NewConstBt, &QPushButton::clicked, this, [this] { NewConstant(); });
    connect(DelConstBt, &QPushButton::clicked, this, [this] { DeleteConstant(); });
    // textEdited, unlike textChanged, is not raised by setText, so showing a constant in SelectRow
    // does not write the displayed text back into it.
    connect(ConstNameEd, &QLineEdit::textEdited, this, [this](const QString& text) { NameEdited(text); });
    connect(ConstValueEd, &QLineEdit::textEdited, this, [this](const QString& text) { ValueEdited(text); });

    // Nothing is current yet, so this sets only the look: the value field is shown and the
    // true/false group is hidden.
    SetTypeShown(0);
    ApplyLanguage();
}

void TConstantsSettingsForm::ApplyLanguage()
{
    setWindowTitle(StringText(44, "ConstantsSettingsForm"));
    NewConstBt->setText(StringText(45, "NewConstBt"));
    DelConstBt->setText(StringText(46, "DelConstBt"));
    ConstNameLab->setText(StringText(4, "ConstNameEd"));
    ConstValueLab->setText(StringText(47, "ConstValueEd"));
    BoolValueGroup->setTitle(StringText(47, "BoolValueGroup"));
    ConstTypeGroup->setTitle(StringText(32, "ConstTypeGroup"));
}

// True when nothing is current. Names are compared exactly, so two that differ in case are
// different.
bool TConstantsSettingsForm::NameIsUnique() const
{
    if (!m_current)
        return true;
    // Every constant counts, before and after the current one: of two equal names neither passes.
    for (const auto& constant : GetGlslData().Constants)
        if (constant.get() != m_current && constant->Name == m_current->Name)
            return false;
    return true;
}

void TConstantsSettingsForm::ShowNameError()
{
    QMessageBox::critical(this, QApplication::applicationDisplayName(),
                          DecodeText(GetGlslData().Strings.GetText(36)), QMessageBox::Ok);
}

void TConstantsSettingsForm::FillList()
{
    TglslConstantList& constants = GetGlslData().Constants;
    // Sorting moves constants to other places, so the list box and m_rows are both rebuilt below;
    // row i of the list always stands for m_rows[i].
    constants.Sort();
    // The former value is put back at the end instead of false, so a caller that had set the flag
    // keeps it.
    const bool selecting = m_selecting;
    m_selecting = true;
    ConstantsLB->clear();
    m_rows.clear();
    for (const auto& constant : constants) {
        m_rows.push_back(constant.get());
        ConstantsLB->addItem(DecodeText(constant->DisplayText()));
    }
    ConstantsLB->setCurrentRow(-1);
    ConstantsLB->clearSelection();
    // The row of m_current is found by address alone, since the pointer may belong to a constant
    // that is gone. No row is left selected; that is up to the caller.
    m_currentRow = -1;
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row] == m_current)
            m_currentRow = static_cast<int>(row);
    // A constant removed from the database while the dialog was closed is current no more.
    if (m_currentRow < 0)
        m_current = nullptr;
    m_selecting = selecting;
}

// Changes the row's text without sorting, so the row stays in place while its name is being typed;
// the next FillList moves it.
void TConstantsSettingsForm::RefreshCurrentRow()
{
    if (!m_current)
        return;
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row] == m_current)
            ConstantsLB->item(static_cast<int>(row))->setText(DecodeText(m_current->DisplayText()));
}

// Takes 0 to 3. It also writes the type name into the current constant, so SelectRow sets
// m_current first. The constant's number is left as it is.
void TConstantsSettingsForm::SetTypeShown(int type)
{
    BoolValueGroup->setVisible(type == 1);
    ConstValueEd->setVisible(type != 1);
    ConstValueLab->setVisible(type != 1);
    QRadioButton* buttons[] = {TypeIntRB, TypeBoolRB, TypeFloatRB, TypeDoubleRB};
    SetCheckedSilently(*buttons[type], true);
    if (m_current)
        m_current->TypeName = TypeNames[type];
}

// Has three outcomes: a duplicate name keeps the current row, a row outside the list leaves
// nothing current and empties the fields, and any other row becomes current and is shown.
void TConstantsSettingsForm::SelectRow(int row)
{
    const bool selecting = m_selecting;
    m_selecting = true;
    if (!NameIsUnique()) {
        ConstantsLB->setCurrentRow(m_currentRow);
        m_selecting = selecting;
        // Lets the list paint the restored selection before the message box blocks.
        QApplication::processEvents();
        ShowNameError();
        // A mouse press that asked for the move selects its row after the box; the current constant's
        // row is selected again after it.
        QTimer::singleShot(0, this, [this] {
            const bool selecting = m_selecting;
            m_selecting = true;
            ConstantsLB->setCurrentRow(m_currentRow);
            m_selecting = selecting;
        });
        return;
    }
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        m_current = nullptr;
        m_currentRow = -1;
        ConstNameEd->clear();
        ConstValueEd->clear();
        ConstantsLB->setCurrentRow(-1);
        ConstantsLB->clearSelection();
        m_selecting = selecting;
        return;
    }
    m_current = m_rows[static_cast<std::size_t>(row)];
    m_currentRow = row;
    ConstantsLB->setCurrentRow(row);
    ConstNameEd->setText(DecodeText(m_current->Name));
    // Set for each type, so the right button is already checked when the user switches to bool.
    // Within 1e-12 of zero counts as false; 0.5 shows as true.
    SetCheckedSilently(std::fabs(m_current->Value) <= 1e-12 ? *BoolValueFalseRB : *BoolValueTrueRB, true);
    // Showing takes the constant's data without writing anything back into it.
    const std::string type = m_current->TypeName;
    QString value;
    bool known = true;
    if (type == "int") {
        SetTypeShown(0);
        value = QString::fromStdString(FormatRoundedInteger(m_current->Value));
    } else if (type == "bool") {
        SetTypeShown(1);
    } else if (type == "float") {
        SetTypeShown(2);
        value = QString::fromStdString(FormatRounded(m_current->Value, 4));
    } else if (type == "double") {
        SetTypeShown(3);
        value = QString::fromStdString(FormatRounded(m_current->Value, 8));
    } else {
        // An unknown type name stays in the constant, because SetTypeShown, which would overwrite
        // it, is not called.
        known = false;
    }
    if (known && type != "bool") {
        ConstValueEd->setText(value);
        // Takes away the red that a rejected text may have left while another constant was shown.
        ConstValueEd->setStyleSheet(QString());
    }
    m_selecting = selecting;
}

void TConstantsSettingsForm::NewConstant()
{
    if (!NameIsUnique()) {
        ShowNameError();
        return;
    }
    TglslConstantList& constants = GetGlslData().Constants;
    auto constant = std::make_unique<TglslConstant>();
    // The number is the count before the addition: with three constants present the new one is
    // "[new const3]".
    constant->Name = "[new const" + std::to_string(constants.Count()) + "]";
    // Kept because the unique pointer is empty after the move, while the row is searched by this
    // address.
    TglslConstant* added = constant.get();
    constants.Add(std::move(constant));
    FillList();
    int row = 0;
    // The sort in FillList decides where the new constant lands, so its row has to be looked up.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == added)
            row = static_cast<int>(i);
    SelectRow(row);
    ConstNameEd->setFocus();
}

void TConstantsSettingsForm::DeleteConstant()
{
    const int row = ConstantsLB->currentRow();
    // The list can have a current row that is not selected, and that one is not deleted; the click
    // selects the first row instead.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || !ConstantsLB->item(row)->isSelected()) {
        SelectRow(0);
        return;
    }
    GetGlslData().Constants.Remove(m_rows[static_cast<std::size_t>(row)]);
    // With nothing current NameIsUnique passes, so the selection can move on even when the deleted
    // constant had a duplicate name.
    m_current = nullptr;
    FillList();
    // The next constant has moved into the deleted row. Deleting row 4 of five selects row 3, and
    // an emptied list gives -1, which clears the fields.
    SelectRow(std::min(row, static_cast<int>(m_rows.size()) - 1));
}

void TConstantsSettingsForm::NameEdited(const QString& text)
{
    if (!m_current) {
        // Without a current constant the typed text has no target; the first constant is shown and
        // its name replaces the text.
        SelectRow(0);
        return;
    }
    // Stored even if the name is a duplicate for the moment, as it may be one halfway through
    // typing; the check comes on leaving the row or closing.
    m_current->Name = ToBytes(text);
    RefreshCurrentRow();
}

void TConstantsSettingsForm::TypeClicked(int type)
{
    if (!m_current) {
        // The click is spent on selecting the first constant, whose own type is then shown, not
        // the clicked one.
        SelectRow(0);
        return;
    }
    SetTypeShown(type);
    RefreshCurrentRow();
}

void TConstantsSettingsForm::BoolClicked(int value)
{
    if (!m_current) {
        SelectRow(0);
        return;
    }
    // A bool is kept in the same number field as the other types, as 1 or 0.
    m_current->Value = value;
    RefreshCurrentRow();
}

void TConstantsSettingsForm::ValueEdited(const QString& text)
{
    if (!m_current) {
        SelectRow(0);
        return;
    }
    double value = 0;
    if (ValueOfText(text, value)) {
        m_current->Value = value;
        ConstValueEd->setStyleSheet(QString());
    } else {
        // The constant keeps its last valid number while the text is red: after 12, clearing the
        // field leaves 12 stored.
        ConstValueEd->setStyleSheet(QStringLiteral("QLineEdit { color: red; }"));
    }
    RefreshCurrentRow();
}

// Escape and the title bar arrive here as well, through reject, so a duplicate name keeps the
// dialog open whichever way it is closed.
void TConstantsSettingsForm::done(int result)
{
    if (!NameIsUnique()) {
        ShowNameError();
        return;
    }
    QDialog::done(result);
}

void TConstantsSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored; refilling then would drop the selection.
    if (event->spontaneous())
        return;
    FitToScreen(*this);
    FillList();
}

// Lets digits through, plus the separator unless the type is int, so a sign or an exponent cannot
// be typed. Text can also arrive without key presses, by drag and drop for instance, so
// ValueEdited still checks the whole of it.
bool TConstantsSettingsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ConstValueEd && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (key->key() == Qt::Key_Backspace || text.isEmpty())
            return QDialog::eventFilter(watched, event); // backspace, and keys that type nothing
        const bool isInt = m_current && m_current->TypeName == "int";
        // A key press that yields several characters becomes a null character here and is dropped
        // below.
        const QChar c = text.size() == 1 ? text[0] : QChar();
        const bool digit = c >= u'0' && c <= u'9';
        // The decimal separator of the locale the value is read with; never for an "int".
        const bool separator = !isInt && c == QChar::fromLatin1(DecimalSeparator());
        if (!digit && !separator)
            return true; // dropped
    }
    return QDialog::eventFilter(watched, event);
}
