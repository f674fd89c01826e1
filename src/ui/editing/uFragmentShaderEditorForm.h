// The editor of the fragment stage: the shader editor window with the fragment stage's default source.
#pragma once

#include "ui/editing/uBasicEditorForm.h"

class TFragmentShaderEditorForm : public TBasicEditorForm {
    Q_OBJECT
public:
    explicit TFragmentShaderEditorForm(TEditorsForm* editorsForm, QWidget* parent = nullptr);

protected:
    QString DefaultSource() const override;
};
