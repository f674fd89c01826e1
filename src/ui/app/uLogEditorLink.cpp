#include "ui/app/uLogEditorLink.h"

#include "ui/editing/uBasicEditorForm.h"
#include "ui/editing/uSynEdit.h"
#include "ui/log/uLogForm.h"

void LinkLogToEditors(TLogForm& log, const std::array<TBasicEditorForm*, 3>& editors,
                      std::function<void(TShaderStage)> showStageEditor)
{
    log.ClearStageMarks = [editors](TShaderStage stage) {
        if (stage <= ssGeometry)
            editors[stage]->SynEdit->ClearErrorMarks();
    };
    log.MarkStageLine = [editors](TShaderStage stage, int line, const QString& message) {
        if (stage <= ssGeometry)
            editors[stage]->AddErrorMark(line, message);
    };
    log.ShowStageLine = [editors, show = std::move(showStageEditor)](TShaderStage stage, int line,
                                                                     int column) {
        if (show)
            show(stage);
        if (stage <= ssGeometry)
            editors[stage]->ShowLine(line, column);
    };
}
