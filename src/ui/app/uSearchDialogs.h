// The non-modal find and replace dialog. One class serves both commands; it searches the editor its
// owner names through `Target` and keeps the last search text and options while it is hidden.
#pragma once

#include "ui/editing/uSynEdit.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

enum class TSearchDialogMode { Find, Replace };

class TSearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSearchDialog(TSearchDialogMode mode, QWidget* parent = nullptr);

    // The editor the dialog works on (the main window's active editor); null means nothing happens.
    std::function<TSynEdit*()> Target;

    TSearchDialogMode Mode() const { return m_mode; }
    // Switches between the find and the replace layout; the texts and options stay.
    void SetMode(TSearchDialogMode mode);
    // Shows the dialog without blocking, brings it forward and selects the search text for typing.
    void Execute();
    void ApplyLanguage();

    // The options of the dialog's current state, as the editor's search takes them (no replace flags).
    TSynSearchOptions SearchOptions() const;

    // The dialog's commands, also run by its buttons. Find and replace search on from the caret in the
    // chosen direction and wrap around the end of the text, which the editor's status bar reports; the
    // not-found message comes when the text holds no match at all.
    bool FindNext();
    // Replaces the selected match when the editor's selection is one, else the next match.
    bool Replace();
    // Replaces every match of the whole text as one undo step; the caret and the view stay. Returns the
    // number of replacements.
    int ReplaceAll();

    // How long the status bar shows that a search wrapped around.
    static constexpr int StatusMessageMs = 4000;

    QLabel* FindWhatLab;
    QLineEdit* FindTextEd;
    QLabel* ReplaceWithLab;
    QLineEdit* ReplaceTextEd;
    QCheckBox* WholeWordCB;
    QCheckBox* MatchCaseCB;
    QGroupBox* DirectionGB;
    QRadioButton* UpRB;
    QRadioButton* DownRB;
    QPushButton* FindNextBt;
    QPushButton* ReplaceBt;
    QPushButton* ReplaceAllBt;
    QPushButton* CancelBt;

protected:
    void changeEvent(QEvent* event) override;

private:
    int Search(TSynSearchOptions extraOptions);
    int SearchWrapping(TSynEdit& editor, TSynSearchOptions options);
    int ReplaceEverywhere(TSynEdit& editor, TSynSearchOptions options);
    void ShowStatus(TSynEdit& editor, const QString& text);
    void ShowNotFound();
    void UpdateButtons();

    TSearchDialogMode m_mode;
    bool m_selectOnActivation = false;
};
