// The editor of the vertex stage: the shader editor window with the vertex stage's default source.
#pragma once

#include "ui/editing/uBasicEditorForm.h"

class TVertexShaderEditorForm : public TBasicEditorForm {
    Q_OBJECT
public:
    explicit TVertexShaderEditorForm(TEditorsForm* editorsForm, QWidget* parent = nullptr);

protected:
    QString DefaultSource() const override;
};
