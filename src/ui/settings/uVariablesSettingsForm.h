// The variables dialog: adds, renames and deletes the built-in variables of the language database and
// sets each one's type, description, stages, qualifier, uniform flag and array size; every edit goes
// straight into the database.
#pragma once

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TglslVariable;
class TStringsSettingsForm;

class TVariablesSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TVariablesSettingsForm(QWidget* parent = nullptr);

    void ApplyLanguage();
    // Refused (with string 61) while another variable of the current variable's name shares a stage
    // with it.
    void done(int result) override;

    TglslVariable* CurrentVariable() const { return m_current; }
    int CurrentRow() const { return m_currentRow; }

    // The strings dialog that picks description numbers; when none is set, the dialog makes its own.
    TStringsSettingsForm* StringsForm = nullptr;

    QListWidget* VariablesLB;
    QPushButton* NewVariableBt;
    QPushButton* DelVariableBt;
    QLabel* VarNameLab;
    QLineEdit* VarNameEd;
    QLabel* VarTypeCBLab;
    QComboBox* VarTypeCB;
    QLabel* VarDescIDLab;
    QLineEdit* VarDescIDEd;
    QPushButton* SelVarDescIDBt;
    QPushButton* DelVarDescIDBt;
    QGroupBox* VisibilityGroup;
    QCheckBox* VisVertexShader;
    QCheckBox* VisFragmentShader;
    QCheckBox* VisGeometryShader;
    QGroupBox* PropertiesGroup;
    QRadioButton* QualifierInRB;
    QRadioButton* QualifierOutRB;
    QRadioButton* QualifierInOutRB;
    QCheckBox* IsUniformCB;
    QCheckBox* IsArrayCB;
    QLabel* ArrayConstCBLab;
    QComboBox* ArrayConstCB;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // No other variable has the current variable's name in one of its stages (true without a current
    // variable).
    bool NameIsUnique() const;
    void ShowNameError();
    void FillList();
    void FillChoices();
    void RefreshCurrentRow();
    void SetArray(bool isArray);
    void SelectRow(int row);
    void NewVariable();
    void DeleteVariable();
    void NameEdited(const QString& text);
    void TypeChanged();
    void PickDescription();
    void RemoveDescription();
    void QualifierClicked(int qualifier);
    void UniformClicked(bool checked);
    void StageClicked(int stage, bool checked);
    void ArrayClicked(bool checked);
    void ArrayConstChanged(int index);

    std::vector<TglslVariable*> m_rows; // the variable of each list row
    TglslVariable* m_current = nullptr;
    int m_currentRow = -1;
    bool m_selecting = false;
};
