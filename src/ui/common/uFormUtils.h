// Window helpers: a window's placement as the settings file keeps it, and checking a button without
// running its click handler.
#pragma once

#include "core/language/uUtils.h"

#include <QMessageBox>
#include <QStringList>

class QAbstractButton;
class QFileDialog;
class QWidget;

// A save dialog of ours: Qt's own dialog, any name, no overwrite question of its own (the caller asks
// with its No that asks for another name), and the string table's `filter`.
void PrepareSaveDialog(QFileDialog& dialog, const QString& filter);

// A file dialog filter of the string table ("Text files (*.txt)|*.txt|All files (*)|*") as Qt's name
// filters.
QStringList NameFilters(const QString& filter);
// `text` with every "%s" (either letter case) replaced by `value`.
QString WithName(QString text, const QString& value);
// A question with Yes, No and Abort, Yes the default.
QMessageBox::StandardButton AskYesNoAbort(QWidget* parent, const QString& text);

TFormPlacement GetFormPlacement(const QWidget& window);
// Sets the bounds, the visibility only when `applyVisibility`, then the window state. A placement
// without area is ignored.
void SetFormPlacement(QWidget& window, const TFormPlacement& placement, bool applyVisibility);
void SetCheckedSilently(QAbstractButton& button, bool checked);
