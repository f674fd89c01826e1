/*
 * Keeps a word list and a list widget in step: row i shows word i, because FillList sorts the
 * stored words themselves before copying them into the widget. m_lastRow marks the word under
 * edit: typing writes to that word at once, and IsNameUnique tests it before a move, an addition
 * or a close. m_filling is raised while code changes the controls, so that their signals are not
 * taken for user input. FillList drops the selection, so a caller that wants a row selected calls
 * SelectRow afterwards.
 */
#include "ui/settings/uWordListSettingsForm.h"

#include "core/language/uglslClasses.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"

#include <QCollator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

// The words are held by reference and edited in place, so the word list must outlive the dialog.
// The widget stays empty until showEvent fills it.
TWordListSettingsForm::TWordListSettingsForm(TglslStringList& words, const Captions& captions,
                                             QWidget* parent)
    : QDialog(parent), m_words(words), m_captions(captions)
{
    setObjectName(captions.objectName);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    ListLB = new QListWidget(this);
    ListLB->setObjectName(captions.listName);
    NewBt = new QPushButton(this);
    NewBt->setObjectName(captions.newName);
    // With auto-default on, Enter in the edit box would press this button and add a word.
    NewBt->setAutoDefault(false);
    DelBt = new QPushButton(this);
    DelBt->setObjectName(captions.deleteName);
    DelBt->setAutoDefault(false);
    NameLab = new QLabel(this);
    NameEd = new QLineEdit(this);
    KeepOnOneLine(*NameEd);
    NameEd->setObjectName(captions.editName);
    NameLab->setBuddy(NameEd);

    auto* layout = new QGridLayout(this);
    layout->addWidget(ListLB, 0, 0, 1, 2);
    layout->addWidget(NewBt, 1, 0);
    layout->addWidget(DelBt, 1, 1);
    layout->addWidget(NameLab, 2, 0, 1, 2);
    layout->addWidget(NameEd, 3, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A click selects through SelectRow, which may send the selection back to the row being edited.
    connect(ListLB, &QListWidget::itemClicked, this,
            [this](QListWidgetItem*) { SelectRow(ListLB->currentRow()); });
    // Keys move the selection too; the list taking focus only sets its current row, which is no choice.
    connect(ListLB, &QListWidget::itemSelectionChanged, this, [this] {
        // FillList and SelectRow change the selection themselves; without this test SelectRow
        // would be entered again from within its own call.
        if (m_filling)
            return;
        const QList<QListWidgetItem*> selected = ListLB->selectedItems();
        if (!selected.isEmpty() && ListLB->row(selected.first()) != m_lastRow)
            SelectRow(ListLB->row(selected.first()));
    });
    connect(NewBt, &QPushButton::clicked, this, &TWordListSettingsForm::NewWordClick);
    connect(DelBt, &QPushButton::clicked, this, &TWordListSettingsForm::DeleteWordClick);
    connect(NameEd, &QLineEdit::textChanged, this, &TWordListSettingsForm::NameEditChanged);

    ApplyLanguage();
}

void TWordListSettingsForm::ApplyLanguage()
{
    setWindowTitle(StringText(m_captions.window, m_captions.objectName));
    NewBt->setText(StringText(m_captions.newButton, m_captions.newName));
    DelBt->setText(StringText(m_captions.deleteButton, m_captions.deleteName));
    NameLab->setText(StringText(m_captions.nameLabel, m_captions.editName));
}

bool TWordListSettingsForm::IsNameUnique() const
{
    // The row checked is the one being edited (the row being left on a click), so a duplicate is caught
    // whichever row the user moves to.
    if (m_lastRow < 0 || m_lastRow >= m_words.Count())
        return true;
    const std::string& word = m_words.Words[static_cast<std::size_t>(m_lastRow)];
    for (int i = 0; i < m_words.Count(); ++i)
        if (i != m_lastRow && m_words.Words[static_cast<std::size_t>(i)] == word)
            return false;
    return true;
}

void TWordListSettingsForm::ShowDuplicateMessage()
{
    QMessageBox::critical(this, windowTitle(), StringText(m_captions.duplicateMessage), QMessageBox::Ok);
}

void TWordListSettingsForm::FillList()
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Case is ignored here, so "If" and "if" compare equal and the stable sort leaves them in the
    // order they had.
    std::stable_sort(m_words.Words.begin(), m_words.Words.end(),
                     [&collator](const std::string& a, const std::string& b) {
                         return collator.compare(DecodeText(a), DecodeText(b)) < 0;
                     });
    m_filling = true;
    ListLB->clear();
    for (const std::string& word : m_words.Words)
        ListLB->addItem(DecodeText(word));
    ListLB->setCurrentRow(-1);
    ListLB->clearSelection();
    m_lastRow = -1;
    NameEd->blockSignals(true);
    NameEd->clear();
    NameEd->blockSignals(false);
    m_filling = false;
}

void TWordListSettingsForm::SelectRow(int row)
{
    if (!IsNameUnique()) {
        // Selecting the edited row again is no move, so it stays silent even while its word is a
        // duplicate.
        const bool moving = row != m_lastRow;
        row = m_lastRow;
        if (moving)
            ShowDuplicateMessage();
    }
    m_filling = true;
    if (row >= 0 && row < ListLB->count()) {
        ListLB->setCurrentRow(row);
        m_lastRow = row;
        NameEd->setText(ListLB->item(row)->text()); // shown, not written back
        m_filling = false;
    } else {
        ListLB->setCurrentRow(-1);
        ListLB->clearSelection();
        m_lastRow = -1;
        // Clearing can emit textChanged, but m_filling makes NameEditChanged drop it, so the empty
        // text reaches no word.
        NameEd->clear();
        m_filling = false;
    }
}

void TWordListSettingsForm::NewWordClick()
{
    if (!IsNameUnique()) {
        ShowDuplicateMessage();
        return;
    }
    // Both lists start a new word with the same text.
    const std::string word = "[new Directive" + std::to_string(m_words.Count()) + "]";
    m_words.Words.push_back(word);
    FillList();
    SelectRow(ListLB->count() - 1);
    // With 12 words the new one is "[new Directive12]"; the sort may have moved it from the end,
    // so its row is looked up by its text.
    const auto found = std::find(m_words.Words.begin(), m_words.Words.end(), word);
    if (found != m_words.Words.end())
        SelectRow(static_cast<int>(found - m_words.Words.begin()));
    NameEd->setFocus();
}

// There is no uniqueness test here, so deleting is a way out of a duplicate. The row is kept in a
// local because FillList resets m_lastRow to -1.
void TWordListSettingsForm::DeleteWordClick()
{
    int row = m_lastRow;
    if (row < 0 || row >= m_words.Count())
        return;
    m_words.Words.erase(m_words.Words.begin() + row);
    FillList();
    // Deleting the last of three rows (row 2) leaves two, so row becomes 1; deleting the only word
    // gives -1, which makes SelectRow clear the edit box.
    if (row > ListLB->count() - 1)
        row = ListLB->count() - 1;
    SelectRow(row);
}

void TWordListSettingsForm::NameEditChanged(const QString& text)
{
    if (m_filling || m_lastRow < 0 || m_lastRow >= m_words.Count())
        return;
    // The list is not sorted again while the user types, so the edited row stays where it is until
    // the next FillList.
    m_words.Words[static_cast<std::size_t>(m_lastRow)] = ToBytes(text);
    ListLB->item(m_lastRow)->setText(text);
}

void TWordListSettingsForm::reject()
{
    // Closing (the close button, Escape) is refused while the edited word is a duplicate.
    if (!IsNameUnique()) {
        ShowDuplicateMessage();
        return;
    }
    QDialog::reject();
}

void TWordListSettingsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window;
    // refilling then would lose the selection and move the dialog.
    if (event->spontaneous())
        return;
    FillList();
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
