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
#include "ui/render/uRenderPanel.h"
#include "ui/render/uTextureForm.h"

#include <QGuiApplication>
#include <QTest>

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

// Waits until the render window is on the screen with its panel drawing. Wayland (Qt 6.4) never reports
// the embedded panel exposed, so there the window's own exposure is all there is to wait for; the
// render window draws while it is shown.
inline bool WaitForPanelOnScreen(TRenderForm& form)
{
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    if (QGuiApplication::platformName().startsWith("wayland"))
        return true;
    return QTest::qWaitFor([&form] { return form.RenderPanel->isExposed(); });
}

// Whether the editor shows an error mark on `line` (from 1).
inline bool HasMarkOn(const TBasicEditorForm& editor, int line)
{
    for (const TErrorMark& mark : editor.SynEdit->ErrorMarks())
        if (mark.Line == line)
            return true;
    return false;
}
