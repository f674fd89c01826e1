// Window helpers: a window's placement as the settings file keeps it, checking a button without running
// its click handler, one-line name fields, dialogs that fit small screens, and why a file cannot be opened.
#pragma once

#include "core/language/uUtils.h"

#include <QMessageBox>
#include <QStringList>

class QAbstractButton;
class QDialog;
class QFileDialog;
class QLineEdit;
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
// Why the file `name` cannot be opened (missing, a folder, a device or pipe, unreadable and the system's
// reason), in the interface's language; empty when it can be read. Opens nothing but a regular file.
QString CannotOpenReason(const QString& name);

TFormPlacement GetFormPlacement(const QWidget& window);
// Sets the bounds, the visibility only when `applyVisibility`, then the window state. A placement
// without area is ignored.
void SetFormPlacement(QWidget& window, const TFormPlacement& placement, bool applyVisibility);
void SetCheckedSilently(QAbstractButton& button, bool checked);

// Keeps line breaks out of a name field: pasted text loses them (a word list is stored one word a
// line, and a name is one line everywhere it shows).
void KeepOnOneLine(QLineEdit& edit);

// Gives `dialog` a scroll area that fills it and returns the widget inside, which takes the dialog's
// controls and layout: on a screen smaller than the layout needs, the dialog can shrink and every
// control stays reachable by scrolling.
QWidget* ScrollableBody(QDialog& dialog);
// Shrinks and moves a window that is larger than its screen's free area into that area.
void FitToScreen(QWidget& window);
