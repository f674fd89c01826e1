/*
 * Ties the shared shader editor window to the vertex stage and supplies the small
 * transform-and-colour program that serves as its default source.
 */
#include "ui/editing/uVertexShaderEditorForm.h"

TVertexShaderEditorForm::TVertexShaderEditorForm(TEditorsForm* editorsForm, QWidget* parent)
    : TBasicEditorForm(editorsForm, parent)
{
    Initialize(ssVertex);
}

QString TVertexShaderEditorForm::DefaultSource() const
{
    return QStringLiteral("void main(void)\r\n{\r\n    gl_Position = gl_ModelViewProjectionMatrix * "
                          "gl_Vertex;\r\n    gl_FrontColor = gl_Color;\r\n}");
}
