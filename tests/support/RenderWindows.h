// The render window with the windows it works with, created in the program's order.
#pragma once

#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGeometryShaderEditorForm.h"
#include "ui/editing/uSynEdit.h"
#include "ui/editing/uVertexShaderEditorForm.h"
#include "ui/log/uLogForm.h"
#include "ui/render/uNewObjectForm.h"
#include "ui/render/uPostProcessingSettingsForm.h"
#include "ui/render/uRenderForm.h"
#include "ui/render/uTextureForm.h"

struct TRenderWindows {
    TLogForm Log;
    TVertexShaderEditorForm Vertex{nullptr};
    TFragmentShaderEditorForm Fragment{nullptr};
    TGeometryShaderEditorForm Geometry{nullptr};
    TPostProcessingSettingsForm PostProcessing;
    TNewObjectForm NewObject;
    TTextureForm Textures;
    TRenderForm Form{Log, {&Vertex, &Fragment, &Geometry}, Textures, NewObject, PostProcessing};
};

// Whether the editor shows an error mark on `line` (from 1).
inline bool HasMarkOn(const TBasicEditorForm& editor, int line)
{
    for (const TErrorMark& mark : editor.SynEdit->ErrorMarks())
        if (mark.Line == line)
            return true;
    return false;
}
