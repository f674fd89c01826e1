// Connects the log window to the three stage editors: error marks of a compile run and the jump from
// an error line to its stage's editor. The log itself knows nothing of the editors.
#pragma once

#include "core/language/uglslClasses.h"

#include <array>
#include <functional>

class TBasicEditorForm;
class TLogForm;

// `showStageEditor` brings a stage's editor forward before the caret moves (the main window's
// ShowStageEditor); it may be empty.
void LinkLogToEditors(TLogForm& log, const std::array<TBasicEditorForm*, 3>& editors,
                      std::function<void(TShaderStage)> showStageEditor);
