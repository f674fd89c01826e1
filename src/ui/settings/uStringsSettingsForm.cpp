/*
 * Edits the language database's string table in a sortable grid, and doubles as a modal picker
 * that returns a string's number. FillGrid sorts the table and keeps its entries row by row;
 * SelectRow or SelectString then makes one entry current, and edits of its name and text go
 * straight into it. Grid rows count from 1, with 0 standing for the heading. m_showing is raised
 * while code fills the widgets, so that the change handlers do not take this for user input. A
 * name shared with another entry blocks moving to another row, adding a string and closing.
 */
#include "ui/settings/uStringsSettingsForm.h"

#include "core/language/uAttributeMarkup.h"
#include "core/language/uglslData.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uMarkupText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The table's text of a number, "[unknown String]" when it has none.
QString TableText(std::int32_t number)
{
    return DecodeText(GetGlslData().Strings.GetText(number));
}

// Texts of the table keep their line breaks as CR LF; the text box works with LF alone.
QString TextForEditor(const std::string& bytes)
{
    QString text = DecodeText(bytes);
    // The pairs must go first: replacing single CRs first would turn each CR LF into two line
    // breaks. With this order "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

std::string TextForTable(QString text)
{
    // Expects LF alone, as the text box delivers it; a CR LF passed in here would come out with a
    // second CR.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return ToBytes(text);
}

// Works for any element type with a DescriptionNumber, where -1 stands for no description.
template <class T> void ForgetIn(T& element, std::int32_t number)
{
    if (element.DescriptionNumber == number)
        element.DescriptionNumber = -1;
}

} // namespace

// Visits every level that can carry a description, nested members, overloads and parameters
// included. A level left out would keep pointing at the number and show the wrong text once a new
// string receives it.
void ForgetDescriptionNumber(TglslData& data, std::int32_t number)
{
    for (const auto& type : data.Types) {
        ForgetIn(*type, number);
        for (const auto& member : type->Items)
            ForgetIn(*member, number);
    }
    for (const auto& constant : data.Constants)
        ForgetIn(*constant, number);
    for (const auto& variable : data.Variables)
        ForgetIn(*variable, number);
    for (const auto& function : data.Functions) {
        ForgetIn(*function, number);
        for (const auto& overload : function->Items) {
            ForgetIn(*overload, number);
            for (const auto& parameter : overload->Items)
                ForgetIn(*parameter, number);
        }
    }
}

TStringsSettingsForm::TStringsSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("StringsSettingsForm");
    setMinimumSize(393, 527);

    StringsSG = new QTableWidget(this);
    StringsSG->setObjectName("StringsSG");
    StringsSG->setColumnCount(3);
    StringsSG->setHorizontalHeaderLabels({"ID", "Name", "Text"});
    StringsSG->verticalHeader()->hide();
    StringsSG->verticalHeader()->setDefaultSectionSize(20);
    StringsSG->horizontalHeader()->setSectionsClickable(true);
    StringsSG->horizontalHeader()->setHighlightSections(false);
    StringsSG->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringsSG->setSelectionMode(QAbstractItemView::SingleSelection);
    StringsSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringsSG->setWordWrap(false);

    NameLab = new QLabel(this);
    NameEd = new QLineEdit(this);
    KeepOnOneLine(*NameEd);
    NameEd->setObjectName("NameEd");
    NameLab->setBuddy(NameEd);
    TextLab = new QLabel(this);
    TextRE = new QPlainTextEdit(this);
    TextRE->setObjectName("TextRE");
    TextLab->setBuddy(TextRE);
    NewStringBt = new QPushButton(this);
    DelStringBt = new QPushButton(this);
    OKBt = new QPushButton(this);
    AbortBt = new QPushButton(this);
    // With auto-default on, Return in the name box would press one of these buttons.
    for (QPushButton* button : {NewStringBt, DelStringBt, AbortBt})
        button->setAutoDefault(false);
    OKBt->setAutoDefault(false);
    OKBt->hide();
    AbortBt->hide();

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(NameLab);
    nameRow->addWidget(NameEd, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(NewStringBt);
    buttonRow->addWidget(DelStringBt);
    buttonRow->addStretch();
    auto* pickRow = new QHBoxLayout;
    pickRow->addStretch();
    pickRow->addWidget(OKBt);
    pickRow->addWidget(AbortBt);
    auto* main = new QVBoxLayout(this);
    main->addWidget(StringsSG, 3);
    main->addLayout(buttonRow);
    main->addLayout(nameRow);
    main->addWidget(TextLab);
    main->addWidget(TextRE, 2);
    main->addLayout(pickRow);

    NameEd->installEventFilter(this);
    // Without a current cell Qt reports row -1, which becomes grid row 0 and is not selectable in
    // SelectRow.
    connect(StringsSG, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_showing)
            SelectRow(row + 1);
    });
    connect(StringsSG->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { HeaderClicked(column); });
    connect(NameEd, &QLineEdit::textEdited, this, [this](const QString& text) { NameEdited(text); });
    connect(TextRE, &QPlainTextEdit::textChanged, this, [this] { TextChanged(); });
    connect(NewStringBt, &QPushButton::clicked, this, [this] { NewString(); });
    connect(DelStringBt, &QPushButton::clicked, this, [this] { DeleteString(); });
    connect(OKBt, &QPushButton::clicked, this, &QDialog::accept);
    connect(AbortBt, &QPushButton::clicked, this, &QDialog::reject);

    // The order matters: FillGrid reads SortColumn, and SelectRow needs the rows that FillGrid has
    // created.
    SortColumn = 0;
    ApplyLanguage();
    FillGrid();
    SelectRow(1);
}

void TStringsSettingsForm::ApplyLanguage()
{
    setWindowTitle(StringText(1, "StringsSettingsForm"));
    NewStringBt->setText(StringText(2, "NewStringBt"));
    DelStringBt->setText(StringText(3, "DelStringBt"));
    NameLab->setText(StringText(4, "NameEd"));
    TextLab->setText(StringText(5, "TextLab"));
    OKBt->setText(StringText(33, "OKBt"));
    AbortBt->setText(StringText(34, "AbortBt"));
    StringsSG->setHorizontalHeaderLabels({"ID", TableText(6), TableText(7)});
}

// Counts the heading as a row, so valid rows run from 1 to GridRowCount() - 1: three table rows
// give 4.
int TStringsSettingsForm::GridRowCount() const
{
    return StringsSG->rowCount() + 1;
}

int TStringsSettingsForm::CurrentGridRow() const
{
    return StringsSG->currentRow() + 1;
}

void TStringsSettingsForm::SetCurrentGridRow(int row)
{
    // The former value is restored rather than false, because callers may already have m_showing
    // raised. Raising it keeps currentCellChanged from calling SelectRow again.
    const bool showing = m_showing;
    m_showing = true;
    StringsSG->setCurrentCell(row - 1, 0);
    m_showing = showing;
}

bool TStringsSettingsForm::IsNameUnique() const
{
    // Only the selected entry is checked against the others, by exact comparison of the bytes, so
    // names differing in case do not clash while two empty names do.
    if (!SelectedString)
        return true;
    TglslStrings& strings = GetGlslData().Strings;
    for (int i = 0; i < strings.Count(); ++i) {
        const TglslString* entry = strings.GetEntry(i);
        if (entry && entry != SelectedString && entry->Name == SelectedString->Name)
            return false;
    }
    return true;
}

void TStringsSettingsForm::ShowNameError()
{
    QMessageBox::critical(this, QApplication::applicationDisplayName(), TableText(37), QMessageBox::Ok);
}

void TStringsSettingsForm::FillGrid()
{
    TglslStrings& strings = GetGlslData().Strings;
    // This reorders the database's own list, not a copy, so an entry's index there changes with
    // the sorting. Code that needs an index has to look it up afresh, as DeleteString does.
    switch (SortColumn) {
    case 1:
        strings.SortByName();
        break;
    case 2:
        strings.SortByText();
        break;
    default:
        strings.SortByNumber();
        break;
    }
    const bool showing = m_showing;
    m_showing = true;
    // The row pointers are rebuilt together with the rows; NameEdited, TextChanged and SelectRow
    // rely on entry row - 1 belonging to grid row `row`.
    m_rowEntries.clear();
    for (int i = 0; i < strings.Count(); ++i)
        if (TglslString* entry = strings.GetEntry(i))
            m_rowEntries.push_back(entry);
    StringsSG->clearContents();
    StringsSG->setRowCount(std::max<int>(1, static_cast<int>(m_rowEntries.size())));
    // An empty table still shows one blank row. It has no entry behind it, so selecting it leaves
    // SelectedString null.
    if (m_rowEntries.empty())
        for (int column = 0; column < 3; ++column)
            StringsSG->setItem(0, column, new QTableWidgetItem);
    for (int row = 1; row <= static_cast<int>(m_rowEntries.size()); ++row) {
        for (int column = 0; column < 3; ++column)
            StringsSG->setItem(row - 1, column, new QTableWidgetItem);
        RefreshRow(row);
    }
    m_showing = showing;
}

void TStringsSettingsForm::RefreshRow(int row)
{
    // The blank filler row falls out here. For the other rows the three cell items must exist
    // already, which is why FillGrid creates them before calling this.
    if (row < 1 || row > static_cast<int>(m_rowEntries.size()))
        return;
    const TglslString* entry = m_rowEntries[static_cast<std::size_t>(row - 1)];
    StringsSG->item(row - 1, 0)->setText(QString::number(entry->Number));
    StringsSG->item(row - 1, 1)->setText(DecodeText(entry->Name));
    // One line of the grid: the line breaks of a text show as blanks.
    QString text = entry->Text ? DecodeText(*entry->Text) : QString();
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    StringsSG->item(row - 1, 2)->setText(text);
}

void TStringsSettingsForm::ShowString(TglslString* entry)
{
    // Needed above all for the text box, whose textChanged also fires on changes made by code;
    // without the flag, showing an entry would write its text back into the table.
    const bool showing = m_showing;
    m_showing = true;
    if (entry && entry->Text) {
        NameEd->setText(DecodeText(entry->Name));
        TextRE->setPlainText(TextForEditor(*entry->Text));
    } else {
        NameEd->clear();
        TextRE->clear();
    }
    m_showing = showing;
}

void TStringsSettingsForm::SelectRow(int row)
{
    // A clashing name pins the selection: whatever row was asked for, LastRow is used instead. The
    // message appears only for a real move, so selecting the same row again stays silent.
    if (!IsNameUnique()) {
        const bool moved = row != LastRow;
        row = LastRow;
        if (moved) {
            SetCurrentGridRow(row);
            ShowNameError();
            // A mouse press that asked for the move goes on to select its row once the box is closed;
            // the grid's selection follows the entry being edited again after it.
            QTimer::singleShot(0, this, [this] {
                // The range is tested again because the grid may have been refilled before the
                // timer runs.
                if (LastRow > 0 && LastRow < GridRowCount())
                    SetCurrentGridRow(LastRow);
            });
        }
    }
    if (row <= 0 || row >= GridRowCount())
        return;
    SetCurrentGridRow(row);
    LastRow = row;
    // Row 1 of an empty table lies beyond m_rowEntries, so nothing is selected and both boxes are
    // cleared.
    SelectedString = row <= static_cast<int>(m_rowEntries.size())
                         ? m_rowEntries[static_cast<std::size_t>(row - 1)]
                         : nullptr;
    ShowString(SelectedString);
}

// Also moves LastRow to the entry's row: after a new entry or a sort, a refused move then returns to
// the entry whose name is being edited, never to a row of another entry.
void TStringsSettingsForm::SelectString(TglslString* entry)
{
    // Finds the row by the number shown in the first column and sets the selection directly,
    // without the name check of SelectRow. That lets a sort keep an entry whose name clashes,
    // where SelectRow would fall back on the row it had before the sort.
    if (entry) {
        const QString number = QString::number(entry->Number);
        for (int row = 1; row < GridRowCount(); ++row) {
            const QTableWidgetItem* item = StringsSG->item(row - 1, 0);
            if (item && item->text() == number) {
                SetCurrentGridRow(row);
                LastRow = row;
                SelectedString = entry;
                ShowString(entry);
                return;
            }
        }
    }
    SelectRow(1);
}

void TStringsSettingsForm::HeaderClicked(int column)
{
    SortColumn = column;
    FillGrid();
    SelectString(SelectedString);
}

void TStringsSettingsForm::NameEdited(const QString& text)
{
    if (m_showing || !SelectedString)
        return;
    // Each keystroke is stored at once, even when the name clashes for the moment; the check comes
    // when the user tries to leave the entry. The grid is not sorted again here, so the row stays
    // in place while typing.
    SelectedString->Name = ToBytes(text);
    for (int row = 1; row <= static_cast<int>(m_rowEntries.size()); ++row)
        if (m_rowEntries[static_cast<std::size_t>(row - 1)] == SelectedString)
            RefreshRow(row);
}

void TStringsSettingsForm::TextChanged()
{
    if (m_showing || !SelectedString || !SelectedString->Text)
        return;
    *SelectedString->Text = TextForTable(TextRE->toPlainText());
    for (int row = 1; row <= static_cast<int>(m_rowEntries.size()); ++row)
        if (m_rowEntries[static_cast<std::size_t>(row - 1)] == SelectedString)
            RefreshRow(row);
}

void TStringsSettingsForm::NewString()
{
    // Refused before anything is created, since the selection would otherwise leave the entry with
    // the clashing name.
    if (!IsNameUnique()) {
        ShowNameError();
        return;
    }
    TglslString* entry = GetGlslData().Strings.NewString();
    FillGrid();
    SelectString(entry);
    NameEd->setFocus();
}

void TStringsSettingsForm::DeleteString()
{
    // Has no name check, so an entry with a clashing name can be deleted to resolve the clash.
    if (!SelectedString)
        return;
    TglslStrings& strings = GetGlslData().Strings;
    const QString title = QApplication::applicationDisplayName();
    const QString name =
        QString::number(SelectedString->Number) + QStringLiteral(" - ") + DecodeText(SelectedString->Name);
    if (QMessageBox::question(this, title, WithName(TableText(57), name),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Numbers up to 200 need a second confirmation: 200 asks twice, 201 once.
    if (SelectedString->Number <= 200 &&
        QMessageBox::warning(this, title, WithName(TableText(58), name),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    int index = -1;
    for (int i = 0; i < strings.Count(); ++i)
        if (strings.GetEntry(i) == SelectedString)
            index = i;
    if (index < 0)
        return;
    // Copied first, because the entry must not be read once it has been deleted.
    const std::int32_t number = SelectedString->Number;
    strings.DeleteString(index);
    // Elements described by this string lose their description: the number may soon name a new string.
    ForgetDescriptionNumber(GetGlslData(), number);
    // Must be cleared before SelectRow, whose name check would otherwise read the deleted entry.
    SelectedString = nullptr;
    const int row = CurrentGridRow();
    FillGrid();
    // The entry that moved up takes over the selection. After deleting the last of 10 rows,
    // GridRowCount() is 10, so row 10 is out of range and row 9 is selected.
    SelectRow(row < GridRowCount() ? row : GridRowCount() - 1);
}

QString DescribedRowText(std::string displayText)
{
    // The tags are converted in place, which is why the text is taken by value, and the resulting
    // markup is then reduced to plain text for a list row.
    ConvertDescriptionTags(displayText, GetGlslData().Highlighter());
    return MarkupPlainText(displayText);
}

std::optional<std::int32_t> PickDescriptionNumber(TStringsSettingsForm*& form, QWidget* owner,
                                                  std::int32_t current)
{
    // The pointer is passed by reference, so the dialog made here is stored with the caller and
    // used again next time; `owner` deletes it as its parent.
    if (!form)
        form = new TStringsSettingsForm(owner);
    // An empty result means the choice was cancelled and the old number should stay, whereas -1
    // means it was confirmed with no string selected.
    if (!form->PickString(current))
        return std::nullopt;
    return form->PickedNumber();
}

bool TStringsSettingsForm::PickString(std::int32_t number)
{
    // Mode and number have to be set before exec, because showEvent reads both to preselect the
    // row. Picked is valid afterwards, since done sets it before exec returns.
    SetPickMode(true);
    PickNumber = number;
    exec();
    return Picked;
}

std::int32_t TStringsSettingsForm::PickedNumber() const
{
    return SelectedString ? SelectedString->Number : -1;
}

void TStringsSettingsForm::SetPickMode(bool pick)
{
    m_pickMode = pick;
    OKBt->setVisible(pick);
    AbortBt->setVisible(pick);
    // OK is the default button only while picking, so Return confirms a choice there but closes
    // nothing during plain editing.
    OKBt->setDefault(pick);
}

void TStringsSettingsForm::done(int result)
{
    // OK, Abort, Escape and closing the window all arrive here, so none of them gets past a
    // clashing name. Pick mode stays on after a refusal, and the dialog remains usable as a
    // picker.
    if (!IsNameUnique()) {
        // A refused OK is no choice: a later Abort must not report one.
        Picked = false;
        ShowNameError();
        return;
    }
    if (m_pickMode) {
        Picked = result == QDialog::Accepted;
        // Switched off after Picked has been taken, so that the next plain opening shows no OK and
        // Abort buttons.
        SetPickMode(false);
    }
    QDialog::done(result);
}

void TStringsSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Restoring a minimized window must not reset the sorting and the selection.
    if (event->spontaneous())
        return;
    SortColumn = 0;
    FillGrid();
    SelectRow(1);
    if (m_pickMode) {
        // If no entry has PickNumber, row 1 stays selected.
        for (int row = 1; row <= static_cast<int>(m_rowEntries.size()); ++row)
            if (m_rowEntries[static_cast<std::size_t>(row - 1)]->Number == PickNumber) {
                SelectRow(row);
                break;
            }
    }
    Picked = false;
}

void TStringsSettingsForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The number column has a fixed width and the other two share the rest equally: a grid 381
    // wide gives (381 - 81) / 2 = 150 each. The lower bound keeps a very narrow grid from
    // producing a negative width.
    const int width = std::max(0, (StringsSG->width() - 81) / 2);
    StringsSG->setColumnWidth(0, 75);
    StringsSG->setColumnWidth(1, width);
    StringsSG->setColumnWidth(2, width);
}

bool TStringsSettingsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NameEd && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Only single letters from a to z are replaced, and shortcuts such as Ctrl+C are left
        // alone. The event sent below passes through this filter again, but its capital letter
        // fails this test and so reaches the name box without a loop.
        if (!command && text.size() == 1 && text[0] >= u'a' && text[0] <= u'z') {
            // A typed lower-case letter arrives as its capital; pasted text stays as it is.
            QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers(), text.toUpper(),
                            key->isAutoRepeat(), static_cast<ushort>(key->count()));
            QApplication::sendEvent(NameEd, &upper);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
