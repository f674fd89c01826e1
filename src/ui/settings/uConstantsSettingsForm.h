// The constants dialog: adds, renames and deletes the built-in constants of the language database and
// sets each one's type and value; every edit goes straight into the database.
#pragma once

#include <QDialog>

#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TglslConstant;

class TConstantsSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TConstantsSettingsForm(QWidget* parent = nullptr);

    void ApplyLanguage();
    // Refused (with string 36) while the current constant's name is used by another constant.
    void done(int result) override;

    TglslConstant* CurrentConstant() const { return m_current; }
    int CurrentRow() const { return m_currentRow; }

    QListWidget* ConstantsLB;
    QPushButton* NewConstBt;
    QPushButton* DelConstBt;
    QLabel* ConstNameLab;
    QLineEdit* ConstNameEd;
    QLabel* ConstValueLab;
    QLineEdit* ConstValueEd;
    QGroupBox* ConstTypeGroup;
    QRadioButton* TypeIntRB;
    QRadioButton* TypeBoolRB;
    QRadioButton* TypeFloatRB;
    QRadioButton* TypeDoubleRB;
    QGroupBox* BoolValueGroup;
    QRadioButton* BoolValueTrueRB;
    QRadioButton* BoolValueFalseRB;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // No other constant has the current constant's name (true without a current constant).
    bool NameIsUnique() const;
    void ShowNameError();
    void FillList();
    void RefreshCurrentRow();
    void SetTypeShown(int type);
    void SelectRow(int row);
    void NewConstant();
    void DeleteConstant();
    void NameEdited(const QString& text);
    void TypeClicked(int type);
    void BoolClicked(int value);
    void ValueEdited(const QString& text);

    std::vector<TglslConstant*> m_rows; // the constant of each list row
    TglslConstant* m_current = nullptr;
    int m_currentRow = -1;
    bool m_selecting = false;
};
