#include "ui/common/uFormUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QSignalBlocker>
#include <QWidget>

TFormPlacement GetFormPlacement(const QWidget& window)
{
    // The normal bounds, so that a maximised window comes back to its size when restored.
    const QRect bounds = window.isWindow() ? window.normalGeometry() : window.geometry();
    const QRect rect = bounds.isValid() ? bounds : window.geometry();
    std::uint8_t state = 0;
    if (window.isMinimized())
        state = 1;
    else if (window.isMaximized())
        state = 2;
    return MakeFormPlacement(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(),
                             state, window.isVisible());
}

void SetFormPlacement(QWidget& window, const TFormPlacement& placement, bool applyVisibility)
{
    const int width = placement.Right - placement.Left;
    const int height = placement.Bottom - placement.Top;
    if (width > 0 && height > 0)
        window.setGeometry(placement.Left, placement.Top, width, height);
    if (applyVisibility)
        window.setVisible(placement.Visible);
    Qt::WindowStates state = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (placement.WindowState == 1)
        state |= Qt::WindowMinimized;
    else if (placement.WindowState == 2)
        state |= Qt::WindowMaximized;
    window.setWindowState(state);
}

void SetCheckedSilently(QAbstractButton& button, bool checked)
{
    const QSignalBlocker blocker(button);
    button.setChecked(checked);
}

QStringList NameFilters(const QString& filter)
{
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ');
        // Qt reads the patterns from the parentheses; a description without them gets them added.
        if (!description.contains(u'(') || !description.contains(patterns))
            description += " (" + patterns + ")";
        filters << description;
    }
    return filters;
}

QString WithName(QString text, const QString& value)
{
    return text.replace("%s", value, Qt::CaseInsensitive);
}

QMessageBox::StandardButton AskYesNoAbort(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Abort);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void PrepareSaveDialog(QFileDialog& dialog, const QString& filter)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(filter));
}
