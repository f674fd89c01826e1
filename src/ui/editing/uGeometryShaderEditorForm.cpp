/*
 * Sets up a shader editor for the geometry stage, whose default source is an empty main function.
 */
#include "ui/editing/uGeometryShaderEditorForm.h"

TGeometryShaderEditorForm::TGeometryShaderEditorForm(TEditorsForm* editorsForm, QWidget* parent)
    : TBasicEditorForm(editorsForm, parent)
{
    Initialize(ssGeometry);
}

QString TGeometryShaderEditorForm::DefaultSource() const
{
    return QStringLiteral("void main(void)\r\n{\r\n    //your code\r\n}");
}
