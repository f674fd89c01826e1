// Connects the log window to the editors: error marks of a compile run and the jump from an error line
// to its stage's editor, a buffer's editor or an included file. The log itself knows nothing of them.
#pragma once

#include "core/language/uglslClasses.h"

#include <array>
#include <functional>

class TBasicEditorForm;
class TBufferEditors;
class TIncludeViewers;
class TLogForm;

// `showStageEditor` brings a stage's editor forward before the caret moves (the main window's
// ShowStageEditor); it may be empty.
void LinkLogToEditors(TLogForm& log, const std::array<TBasicEditorForm*, 3>& editors,
                      std::function<void(TShaderStage)> showStageEditor);

// The lines no stage's editor takes: a buffer's go to its editor, those about an included file open the
// file, found from the folder of the editor the line's tag names.
void LinkLogToOtherEditors(TLogForm& log, const std::array<TBasicEditorForm*, 3>& editors,
                           TBufferEditors& buffers, TIncludeViewers& includes);
