// The functions dialog: edits the built-in functions of the language database, each function's
// overloads and each overload's parameters; every edit goes straight into the database.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class TglslFunction;
class TglslOverload;
class TglslParameter;
class TStringsSettingsForm;

class TFunctionsSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TFunctionsSettingsForm(QWidget* parent = nullptr);

    void ApplyLanguage();
    // Refused (with string 93 or 94) while the current function's name clashes with another function
    // in a shared stage, or the current parameter's name with another parameter of its overload.
    void done(int result) override;

    TglslFunction* CurrentFunction() const { return m_function; }
    TglslOverload* CurrentOverload() const { return m_overload; }
    TglslParameter* CurrentParameter() const { return m_parameter; }
    int CurrentFunctionIndex() const { return m_functionIndex; }
    int CurrentParameterIndex() const { return m_parameterIndex; }

    // The strings dialog that picks description numbers; when none is set, the dialog makes its own.
    TStringsSettingsForm* StringsForm = nullptr;
    // Shows the declaration parser modally; the parse button is disabled while it is empty. The
    // function list is read again from the database when it returns.
    std::function<void()> ShowParseWindow;

    QListWidget* FunctionsLB;
    QPushButton* NewFuncBt;
    QPushButton* DelFuncBt;
    QLabel* FuncNameLab;
    QLineEdit* FuncNameEd;
    QLabel* FuncDescIDLab;
    QLineEdit* FuncDescIDEd;
    QPushButton* SelFuncDescIDBt;
    QPushButton* DelTypeDescIDBt;
    QGroupBox* VisibilityGroup;
    QCheckBox* VisVertexShader;
    QCheckBox* VisFragmentShader;
    QCheckBox* VisGeometryShader;
    QGroupBox* OverloadGroup;
    QListWidget* OverloadLB;
    QPushButton* NewOverloadBt;
    QPushButton* DelOverloadBt;
    QLabel* RetTypeLab;
    QComboBox* RetTypeCB;
    QGroupBox* ParameterGroup;
    QListWidget* ParameterLB;
    QPushButton* NewParamBt;
    QPushButton* DelParamBt;
    QLabel* ParamNameLab;
    QLineEdit* ParamNameEd;
    QLabel* ParamDescIDLab;
    QLineEdit* ParamDescIDEd;
    QPushButton* SelParamDescIDBt;
    QPushButton* DelParamDescIDBt;
    QLabel* ParamTypeLab;
    QComboBox* ParamTypeCB;
    QRadioButton* QualifierInRB;
    QRadioButton* QualifierOutRB;
    QRadioButton* QualifierInOutRB;
    QCheckBox* IsOptionalCB;
    QPushButton* ParseStringBt;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // No other function has the current function's name in one of its stages (true without one).
    bool FunctionIsValid() const;
    // No other parameter of the current overload has the current parameter's name (true without one).
    bool ParameterIsValid() const;
    void ShowError(int number);
    // Shows the message of the first broken rule; false when one is broken.
    bool CheckValid();

    void FillTypes();
    void FillFunctions();
    void FillOverloads();
    void FillParameters();
    void RefreshFunctionItem();
    void RefreshOverloadItem();
    void RefreshParameterItem();
    // Puts a list's selection on `row` (none when out of range) without running the selection handlers.
    void SetListRow(QListWidget* list, int row);
    // Runs after a refused selection change: the mouse press that asked for it selects its row after the
    // message box, so the current rows are selected again once it has done so.
    void RestoreSelectionLater();

    void SelectFunction(int index);
    void SelectOverload(int index);
    void SelectParameter(int index);

    void NewFunction();
    void DeleteFunction();
    void DuplicateFunction(QListWidgetItem* item);
    void AddFunction(std::unique_ptr<TglslFunction> function);
    void FunctionNameEdited(const QString& text);
    void StageClicked(int stage, bool checked);
    void PickFunctionDescription();
    void RemoveFunctionDescription();
    void NewOverload();
    void DeleteOverload();
    void DuplicateOverload(QListWidgetItem* item);
    void AddOverload(const TglslOverload* source);
    void ReturnTypeChosen(int index);
    void NewParameter();
    void DeleteParameter();
    void ParameterNameEdited(const QString& text);
    void ParameterTypeChosen(int index);
    void QualifierClicked(int qualifier);
    void OptionalClicked(bool checked);
    void PickParameterDescription();
    void RemoveParameterDescription();
    void Parse();
    // Shows the strings dialog in pick mode; true with the chosen number (-1 for none) when confirmed.

    std::vector<TglslFunction*> m_functionRows;
    TglslFunction* m_function = nullptr;
    TglslOverload* m_overload = nullptr;
    TglslParameter* m_parameter = nullptr;
    int m_functionIndex = -1;
    int m_parameterIndex = -1;
    bool m_selecting = false;
};
