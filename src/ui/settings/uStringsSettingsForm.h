// The strings dialog: edits the numbered string table of the language database (names and texts in the
// current language), and serves the element dialogs as a picker of one description number.
#pragma once

#include <QDialog>

#include <optional>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TglslData;
struct TglslString;

// Sets every description number that refers to `number` (types and their members, constants,
// variables, functions, overloads and parameters) to -1, so a string reused later describes nothing.
void ForgetDescriptionNumber(TglslData& data, std::int32_t number);

class TStringsSettingsForm;

// The text of a list row that ends in an element's description (its DisplayText): the description's
// colour tags ("[x=type]bool[/x]") converted as the completion popup shows them, without the colours.
QString DescribedRowText(std::string displayText);

// The description number the user picks in `form`, starting from `current`; the form is made as a child
// of `owner` on first use. Nothing when the user did not confirm a choice.
std::optional<std::int32_t> PickDescriptionNumber(TStringsSettingsForm*& form, QWidget* owner,
                                                  std::int32_t current);

class TStringsSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TStringsSettingsForm(QWidget* parent = nullptr);

    void ApplyLanguage();
    // Pick mode: shows the dialog modally with OK and Abort, the entry numbered `number` preselected
    // (the first row when there is none). Returns Picked; PickedNumber() then gives the choice.
    bool PickString(std::int32_t number);
    // The selected entry's number, -1 when no entry is selected.
    std::int32_t PickedNumber() const;
    // Every way of closing is refused while the selected entry's name is used by another entry.
    void done(int result) override;

    // 0 by number, 1 by name, 2 by text.
    int SortColumn = 0;
    // The grid row (1 = first data row) last selected.
    int LastRow = 0;
    TglslString* SelectedString = nullptr;
    std::int32_t PickNumber = -1;
    // OK closed the dialog in pick mode.
    bool Picked = false;

    // Grid row r (1-based, row 0 being the header) is table row r - 1.
    QTableWidget* StringsSG;
    QLabel* NameLab;
    QLineEdit* NameEd;
    QLabel* TextLab;
    QPlainTextEdit* TextRE;
    QPushButton* NewStringBt;
    QPushButton* DelStringBt;
    QPushButton* OKBt;
    QPushButton* AbortBt;

    // Grid rows including the header row, as the selection logic counts them.
    int GridRowCount() const;
    int CurrentGridRow() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsNameUnique() const;
    void FillGrid();
    void RefreshRow(int row);
    void ShowString(TglslString* entry);
    void SelectRow(int row);
    void SelectString(TglslString* entry);
    void SetCurrentGridRow(int row);
    void HeaderClicked(int column);
    void NameEdited(const QString& text);
    void TextChanged();
    void NewString();
    void DeleteString();
    void ShowNameError();
    void SetPickMode(bool pick);

    std::vector<TglslString*> m_rowEntries; // entry of each data row (index = grid row - 1)
    bool m_pickMode = false;
    bool m_showing = false; // the controls are being filled, not edited
};
