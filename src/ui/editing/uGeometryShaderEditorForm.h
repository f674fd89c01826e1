// The editor of the geometry stage: the shader editor window with the geometry stage's default source.
#pragma once

#include "ui/editing/uBasicEditorForm.h"

class TGeometryShaderEditorForm : public TBasicEditorForm {
    Q_OBJECT
public:
    explicit TGeometryShaderEditorForm(TEditorsForm* editorsForm, QWidget* parent = nullptr);

protected:
    QString DefaultSource() const override;
};
