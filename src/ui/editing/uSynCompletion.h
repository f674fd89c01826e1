// The completion popup of a shader editor: a list of markup-drawn items filtered by the text typed
// before the caret, with the selected item's description below it. It never takes the keyboard focus:
// the editor hands it the keys while it is open (HandleKey).
#pragma once

#include <QFrame>

#include <functional>
#include <string>
#include <vector>

class QListView;
class TSynEdit;
class TCompletionModel;
class TDescriptionPane;

class TSynCompletion : public QFrame {
    Q_OBJECT
public:
    static constexpr int VisibleRows = 15;
    static constexpr int PopupWidth = 500;
    static inline const QString EndOfTokenChars = QStringLiteral("()[];.");
    static constexpr QChar TriggerChar = u'.';

    explicit TSynCompletion(TSynEdit* editor);
    ~TSynCompletion() override;

    // The item set: parallel lists owned by the caller, which keeps them alive while they are set. The
    // first `exactCaseItems` items are names of the text itself: GLSL tells names apart by case, so
    // typed text names one of them only in its own case.
    void SetItems(const std::vector<std::string>* displayList, const std::vector<std::string>* insertList,
                  int exactCaseItems = 0);

    // Handlers, in the order the popup calls them.
    std::function<void(const QString& typedText)> OnExecute;    // before opening; may change the items
    std::function<void(int index)> OnSelectionChanged;          // index in the full (unfiltered) set
    std::function<void(QString& text, QChar endChar)> OnChosen; // endChar is null for Enter, Tab, click
    std::function<void(const QString& text, QChar endChar)> OnInserted;
    std::function<void()> OnClose;

    // Opens at the caret with the typed text before it; false when no item is shown.
    bool Execute();
    bool IsOpen() const;
    void Close();
    // A key while the popup is open; true when the popup used it.
    bool HandleKey(QKeyEvent* event);

    // The description pane below the list: markup text, or empty to remove the pane.
    void SetDescription(const std::string& markup);

    QString TypedText() const { return m_typed; }
    int CompletionStart() const { return m_start; } // column counted from 1
    int ShownCount() const;
    QString ShownInsertText(int row) const;
    int SelectedIndex() const; // in the full set, -1 when nothing is shown
    QString SelectedInsertText() const;
    // The user moved the selection (keys or mouse) since the list was last filtered.
    bool ItemChosen() const { return m_chosen; }
    // The typed text already is the selected item's insert text (apart from case where that counts).
    bool TypedTextNamesSelection() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Filters the set by the typed text and selects; false when no item is shown.
    bool Filter();
    void FilterOrClose();
    bool AnyItemStartsWith(const QString& text) const;
    void Complete(QChar endChar);
    void FitToContents();
    void PlaceAtCaret();
    void SelectRow(int row);
    // A row the user picked with the keys or the mouse.
    void ChooseRow(int row);

    TSynEdit* m_editor;
    QListView* m_list;
    TCompletionModel* m_model;
    TDescriptionPane* m_description;
    const std::vector<std::string>* m_display = nullptr;
    const std::vector<std::string>* m_insert = nullptr;
    QString m_typed;
    int m_start = 1;
    int m_exactCaseItems = 0;
    bool m_open = false;
    bool m_chosen = false;
};
