// The render window with the windows it works with, created in the program's order.
#pragma once

#include "editing/uFragmentShaderEditorForm.h"
#include "editing/uGeometryShaderEditorForm.h"
#include "editing/uVertexShaderEditorForm.h"
#include "render/uNewObjectForm.h"
#include "render/uPostProcessingSettingsForm.h"
#include "render/uRenderForm.h"
#include "render/uTextureForm.h"
#include "shader/uLogForm.h"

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
