/*
 * Sets up a shader editor for the fragment stage, whose default source passes the incoming colour
 * through unchanged.
 */
#include "ui/editing/uFragmentShaderEditorForm.h"

TFragmentShaderEditorForm::TFragmentShaderEditorForm(TEditorsForm* editorsForm, QWidget* parent)
    : TBasicEditorForm(editorsForm, parent)
{
    Initialize(ssFragment);
}

QString TFragmentShaderEditorForm::DefaultSource() const
{
    return QStringLiteral("void main(void)\r\n{\r\n    gl_FragColor = gl_Color;\r\n}");
}
