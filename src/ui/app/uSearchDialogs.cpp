#include "ui/app/uSearchDialogs.h"

#include "ui/common/uTextCodec.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// Where the editor's caret and view stand, to come back to after a search moved them.
struct TEditorView {
    QTextCursor Caret; // a cursor of the document: it follows edits made meanwhile
    int Vertical = 0;
    int Horizontal = 0;

    static TEditorView Of(const TSynEdit& editor)
    {
        return {editor.textCursor(), editor.verticalScrollBar()->value(),
                editor.horizontalScrollBar()->value()};
    }
    void Restore(TSynEdit& editor) const
    {
        editor.setTextCursor(Caret);
        editor.verticalScrollBar()->setValue(Vertical);
        editor.horizontalScrollBar()->setValue(Horizontal);
    }
};

} // namespace

TSearchDialog::TSearchDialog(TSearchDialogMode mode, QWidget* parent) : QDialog(parent), m_mode(mode)
{
    setObjectName(mode == TSearchDialogMode::Find ? "SearchDialog" : "ReplaceDialog");
    setModal(false);

    FindWhatLab = new QLabel(this);
    FindTextEd = new QLineEdit(this);
    FindTextEd->setObjectName("FindTextEd");
    FindWhatLab->setBuddy(FindTextEd);
    ReplaceWithLab = new QLabel(this);
    ReplaceTextEd = new QLineEdit(this);
    ReplaceTextEd->setObjectName("ReplaceTextEd");
    ReplaceWithLab->setBuddy(ReplaceTextEd);
    // Wide enough for a typical identifier or expression, in the dialog's own font at any scale.
    const int editWidth = FindTextEd->fontMetrics().averageCharWidth() * 32;
    FindTextEd->setMinimumWidth(editWidth);
    ReplaceTextEd->setMinimumWidth(editWidth);

    WholeWordCB = new QCheckBox(this);
    MatchCaseCB = new QCheckBox(this);
    DirectionGB = new QGroupBox(this);
    UpRB = new QRadioButton(DirectionGB);
    DownRB = new QRadioButton(DirectionGB);
    DownRB->setChecked(true);

    FindNextBt = new QPushButton(this);
    ReplaceBt = new QPushButton(this);
    ReplaceAllBt = new QPushButton(this);
    CancelBt = new QPushButton(this);
    // Enter in either text field searches on.
    FindNextBt->setDefault(true);
    for (QPushButton* button : {ReplaceBt, ReplaceAllBt, CancelBt})
        button->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(FindWhatLab, 0, 0);
    fields->addWidget(FindTextEd, 0, 1);
    fields->addWidget(ReplaceWithLab, 1, 0);
    fields->addWidget(ReplaceTextEd, 1, 1);

    auto* checks = new QVBoxLayout;
    checks->addWidget(WholeWordCB);
    checks->addWidget(MatchCaseCB);
    checks->addStretch();
    auto* direction = new QHBoxLayout(DirectionGB);
    direction->addWidget(UpRB);
    direction->addWidget(DownRB);
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    options->addStretch();
    options->addWidget(DirectionGB, 0, Qt::AlignTop);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(FindNextBt);
    buttons->addWidget(ReplaceBt);
    buttons->addWidget(ReplaceAllBt);
    buttons->addWidget(CancelBt);
    buttons->addStretch();

    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 1);
    main->addLayout(buttons);
    // The dialog takes the size its layout needs, also after switching between find and replace.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(FindNextBt, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(ReplaceBt, &QPushButton::clicked, this, [this] { Replace(); });
    connect(ReplaceAllBt, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(CancelBt, &QPushButton::clicked, this, &QDialog::reject);
    connect(FindTextEd, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });

    SetMode(mode);
    ApplyLanguage();
}

void TSearchDialog::SetMode(TSearchDialogMode mode)
{
    m_mode = mode;
    const bool replace = mode == TSearchDialogMode::Replace;
    for (QWidget* widget : {static_cast<QWidget*>(ReplaceWithLab), static_cast<QWidget*>(ReplaceTextEd),
                            static_cast<QWidget*>(ReplaceBt), static_cast<QWidget*>(ReplaceAllBt)})
        widget->setVisible(replace);
    setWindowTitle(replace ? StringText(180, "ReplaceDialog") : StringText(179, "SearchDialog"));
    UpdateButtons();
}

void TSearchDialog::Execute()
{
    show();
    raise();
    activateWindow();
    FindTextEd->setFocus();
    FindTextEd->selectAll();
    // Activation arrives later from the window system and clears the selection again.
    m_selectOnActivation = true;
}

void TSearchDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_selectOnActivation) {
        m_selectOnActivation = false;
        FindTextEd->setFocus();
        FindTextEd->selectAll();
    }
}

void TSearchDialog::ApplyLanguage()
{
    FindWhatLab->setText(StringText(168, "FindWhatLab"));
    ReplaceWithLab->setText(StringText(169, "ReplaceWithLab"));
    WholeWordCB->setText(StringText(170, "WholeWordCB"));
    MatchCaseCB->setText(StringText(171, "MatchCaseCB"));
    DirectionGB->setTitle(StringText(172, "DirectionGB"));
    UpRB->setText(StringText(173, "UpRB"));
    DownRB->setText(StringText(174, "DownRB"));
    FindNextBt->setText(StringText(175, "FindNextBt"));
    ReplaceBt->setText(StringText(176, "ReplaceBt"));
    ReplaceAllBt->setText(StringText(177, "ReplaceAllBt"));
    CancelBt->setText(StringText(178, "CancelBt"));
    SetMode(m_mode);
}

TSynSearchOptions TSearchDialog::SearchOptions() const
{
    TSynSearchOptions options = 0;
    if (!DownRB->isChecked())
        options |= ssoBackwards;
    if (WholeWordCB->isChecked())
        options |= ssoWholeWord;
    if (MatchCaseCB->isChecked())
        options |= ssoMatchCase;
    return options;
}

bool TSearchDialog::FindNext()
{
    return Search(0) > 0;
}

bool TSearchDialog::Replace()
{
    if (m_mode != TSearchDialogMode::Replace)
        return false;
    TSynEdit* editor = Target ? Target() : nullptr;
    if (editor && !FindTextEd->text().isEmpty()) {
        // The editor searches on from the selection, so a match that Find next has just selected would
        // be passed over: start the search at that match instead.
        QTextCursor cursor = editor->textCursor();
        const Qt::CaseSensitivity sensitivity =
            (SearchOptions() & ssoMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
        if (cursor.hasSelection() &&
            QString::compare(cursor.selectedText(), FindTextEd->text(), sensitivity) == 0) {
            const bool backwards = SearchOptions() & ssoBackwards;
            const int start = cursor.selectionStart();
            const int end = cursor.selectionEnd();
            cursor.setPosition(backwards ? end : start);
            editor->setTextCursor(cursor);
        }
    }
    return Search(ssoReplace) > 0;
}

int TSearchDialog::ReplaceAll()
{
    if (m_mode != TSearchDialogMode::Replace)
        return 0;
    return Search(ssoReplaceAll);
}

int TSearchDialog::Search(TSynSearchOptions extraOptions)
{
    TSynEdit* editor = Target ? Target() : nullptr;
    if (!editor || FindTextEd->text().isEmpty())
        return 0;
    const TSynSearchOptions options = SearchOptions() | extraOptions;
    const int count =
        (options & ssoReplaceAll) ? ReplaceEverywhere(*editor, options) : SearchWrapping(*editor, options);
    if (count == 0)
        ShowNotFound();
    return count;
}

int TSearchDialog::SearchWrapping(TSynEdit& editor, TSynSearchOptions options)
{
    const QString& find = FindTextEd->text();
    const QString& replace = ReplaceTextEd->text();
    if (const int count = editor.SearchReplace(find, replace, options))
        return count;
    // Nothing from the caret on: go on from the other end of the text, as editors do, and say so. When
    // the text holds no match at all, the caret and the view stay where they were.
    const TEditorView before = TEditorView::Of(editor);
    QTextCursor cursor = editor.textCursor();
    cursor.movePosition((options & ssoBackwards) ? QTextCursor::End : QTextCursor::Start);
    editor.setTextCursor(cursor);
    const int count = editor.SearchReplace(find, replace, options);
    if (count == 0)
        before.Restore(editor);
    else
        ShowStatus(editor, NamedText("SEARCH_WRAPPED",
                                     "Search wrapped around: it went on from the other end of the text."));
    return count;
}

int TSearchDialog::ReplaceEverywhere(TSynEdit& editor, TSynSearchOptions options)
{
    // The whole text, from the end where the search direction starts; the caret and the view stay.
    const TEditorView view = TEditorView::Of(editor);
    QTextCursor start = editor.textCursor();
    start.movePosition((options & ssoBackwards) ? QTextCursor::End : QTextCursor::Start);
    // One undo step, opened at the caret: undoing a step puts the caret back where the step began, so
    // the view does not jump to the last replacement.
    QTextCursor step = editor.textCursor();
    step.beginEditBlock();
    editor.setTextCursor(start);
    const int count = editor.SearchReplace(FindTextEd->text(), ReplaceTextEd->text(), options);
    step.endEditBlock();
    view.Restore(editor);
    return count;
}

void TSearchDialog::ShowStatus(TSynEdit& editor, const QString& text)
{
    // The status bar of the editor's own window: the nearest main window around the editor.
    for (QWidget* widget = editor.parentWidget(); widget; widget = widget->parentWidget())
        if (auto* window = qobject_cast<QMainWindow*>(widget)) {
            if (auto* bar = window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
                bar->showMessage(text, StatusMessageMs);
            return;
        }
}

void TSearchDialog::ShowNotFound()
{
    QString text = StringText(167, "Search text '%s' not found.");
    text.replace("%s", FindTextEd->text(), Qt::CaseInsensitive);
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                    this);
    box.exec();
}

void TSearchDialog::UpdateButtons()
{
    const bool hasText = !FindTextEd->text().isEmpty();
    FindNextBt->setEnabled(hasText);
    ReplaceBt->setEnabled(hasText);
    ReplaceAllBt->setEnabled(hasText);
}
