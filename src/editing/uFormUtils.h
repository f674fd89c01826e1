// Window helpers: a window's placement as the settings file keeps it, and checking a button without
// running its click handler.
#pragma once

#include "language/uUtils.h"

class QAbstractButton;
class QWidget;

TFormPlacement GetFormPlacement(const QWidget& window);
// Sets the bounds, the visibility only when `applyVisibility`, then the window state. A placement
// without area is ignored.
void SetFormPlacement(QWidget& window, const TFormPlacement& placement, bool applyVisibility);
void SetCheckedSilently(QAbstractButton& button, bool checked);
