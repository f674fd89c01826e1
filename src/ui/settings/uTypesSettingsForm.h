// The types dialog: adds, renames and deletes the types of the language database, sets each one's
// description and struct flag, and edits the members of struct types; every edit goes straight into
// the database.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TglslStructVar;
class TglslType;
class TStringsSettingsForm;

class TTypesSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TTypesSettingsForm(QWidget* parent = nullptr);

    void ApplyLanguage();
    // Refused (with string 31 or 35) while the current type's or the current member's name is taken.
    void done(int result) override;

    TglslType* CurrentType() const { return m_type; }
    int CurrentTypeRow() const { return m_typeRow; }
    TglslStructVar* CurrentMember() const { return m_member; }
    int CurrentMemberRow() const { return m_memberRow; }

    // The strings dialog that picks description numbers; when none is set, the dialog makes its own.
    TStringsSettingsForm* StringsForm = nullptr;

    QListWidget* TypesLB;
    QPushButton* NewTypeBt;
    QPushButton* DelTypeBt;
    QLabel* TypeNameLab;
    QLineEdit* TypeNameEd;
    QLabel* TypeDescIDLab;
    QLineEdit* TypeDescIDEd;
    QPushButton* SelTypeDescIDBt;
    QPushButton* DelTypeDescIDBt;
    QCheckBox* IsStructCB;
    QGroupBox* StructGroup;
    QListWidget* VarsLB;
    QPushButton* NewVarBt;
    QPushButton* DelVarBt;
    QLabel* VarNameLab;
    QLineEdit* VarNameEd;
    QLabel* VarTypeCBLab;
    QComboBox* VarTypeCB;
    QLabel* VarDescIDLab;
    QLineEdit* VarDescIDEd;
    QPushButton* SelVarDescIDBt;
    QPushButton* DelVarDescIDBt;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // No other type has the current type's name (true without a current type).
    bool TypeNameIsUnique() const;
    // No other member of the current type has the current member's name (true without either).
    bool MemberNameIsUnique() const;
    // Shows string 31 or 35 when a rule fails; returns whether both hold.
    bool CheckNames();
    void ShowError(int number);
    void ForgetVanishedElements();
    void FillTypes();
    void FillMembers();
    void FillMemberTypes();
    void RefreshTypeRow();
    void RefreshMemberRow();
    void SetStructGroupShown(bool shown);
    // Selects the current rows again, now and once more after the event that asked for another row.
    void KeepRows();
    void SelectTypeRow(int row);
    void SelectMemberRow(int row);
    void NewType();
    void DeleteType();
    void NewMember();
    void DeleteMember();
    void TypeNameEdited(const QString& text);
    void PickTypeDescription();
    void RemoveTypeDescription();
    void StructClicked(bool checked);
    // The current member for the member fields' edits; without one, a row is selected instead.
    TglslStructVar* MemberToEdit();
    void MemberNameEdited(const QString& text);
    void MemberTypeChosen(int index);
    void PickMemberDescription();
    void RemoveMemberDescription();

    std::vector<TglslType*> m_typeRows;        // the type of each row of TypesLB
    std::vector<TglslStructVar*> m_memberRows; // the member of each row of VarsLB
    TglslType* m_type = nullptr;
    int m_typeRow = -1;
    TglslStructVar* m_member = nullptr;
    int m_memberRow = -1;
    int m_groupExtent = 0; // the height the window grew by when StructGroup was shown
    bool m_selecting = false;
};
