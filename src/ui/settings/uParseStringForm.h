// The declaration parser window: GLSL function prototypes typed as text, one per line, are parsed,
// their generic types expanded into concrete overloads, shown as a tree, and on OK appended to the
// functions of the language database.
#pragma once

#include "core/language/uglslLists.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class TParseStringForm : public QDialog {
    Q_OBJECT
public:
    explicit TParseStringForm(QWidget* parent = nullptr);

    void ApplyLanguage();

    // Parses every input line into the parsed functions; on an error the caret is put where parsing
    // stopped, the error's message is shown and nothing stays parsed. Returns whether all lines parsed.
    bool ParseDeclarations();
    void ExpandGenericTypes();
    void ShowPreview();
    // Appends the parsed overloads to the database's functions.
    void MergeIntoDatabase();

    const TglslFunctionList& ParsedFunctions() const { return m_functions; }

    QPlainTextEdit* StringRE;
    QPushButton* ParseStringBt;
    QTreeWidget* FunctionTreeTV;
    QPushButton* OKBt;
    QPushButton* AbortBt;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowParseError(int code);

    TglslFunctionList m_functions;
};
