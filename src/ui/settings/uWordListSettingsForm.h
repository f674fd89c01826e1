// The dialog behind the keywords and the directives dialogs: one word list of the language database
// edited in place: a sorted list, a new and a delete button and an edit box for the selected word. Changes
// go straight into the database; a word that equals another (with case) keeps the dialog from closing,
// adding a word or moving to another row.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TglslStringList;

// The common dialog; the two public ones below name the controls and strings.
class TWordListSettingsForm : public QDialog {
    Q_OBJECT
public:
    struct Captions {
        const char* objectName;
        int window, newButton, deleteButton, nameLabel, duplicateMessage;
        const char* listName;
        const char* newName;
        const char* deleteName;
        const char* editName;
    };

    TWordListSettingsForm(TglslStringList& words, const Captions& captions, QWidget* parent);

    void ApplyLanguage();
    // The row whose word the edit box shows (the row last selected through SelectRow), or -1.
    int LastRow() const { return m_lastRow; }
    // False while the edited row's word equals another row's word exactly.
    bool IsNameUnique() const;
    void FillList();
    void SelectRow(int row);
    void NewWordClick();
    void DeleteWordClick();
    void NameEditChanged(const QString& text);

    QListWidget* ListLB;
    QPushButton* NewBt;
    QPushButton* DelBt;
    QLabel* NameLab;
    QLineEdit* NameEd;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowDuplicateMessage();

    TglslStringList& m_words;
    Captions m_captions;
    int m_lastRow = -1;
    bool m_filling = false;
};
