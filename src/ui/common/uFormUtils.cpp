/*
 * Collects small helpers for windows and dialogs: saving and restoring placements, keeping a
 * window on its screen, preparing file dialogs, asking questions and explaining why a file cannot
 * be opened. They hold no state between calls and work on the widget or text they are given.
 * GetFormPlacement and SetFormPlacement form a pair that must agree on the state codes (0 normal,
 * 1 minimised, 2 maximised) and on right and bottom edges that lie one past the last pixel.
 */
#include "ui/common/uFormUtils.h"

#include "core/language/uStream.h"
#include "ui/common/uTextCodec.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QValidator>
#include <QWidget>

#include <algorithm>

namespace {

// Repairs the text instead of refusing it, so a pasted "a\nb" arrives as "ab" rather than being
// lost.
class TSingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        // Runs from the end, so that a removal does not shift the characters still to be checked.
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            const char16_t c = input[i].unicode();
            if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x2028 || c == 0x2029) {
                input.remove(i, 1);
                // Only a removal before the cursor moves it: in "ab\ncd" with the cursor at 4, the
                // break at 2 goes and the cursor becomes 3, still between c and d.
                if (i < position)
                    --position;
            }
        }
        return Acceptable;
    }
};

} // namespace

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
    // QRect::right() would be one pixel short of left + width. A window at 100 that is 800 wide is
    // stored as 100 to 900, and SetFormPlacement gets 800 back by subtraction.
    return MakeFormPlacement(rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(),
                             state, window.isVisible());
}

void SetFormPlacement(QWidget& window, const TFormPlacement& placement, bool applyVisibility)
{
    const int width = placement.Right - placement.Left;
    const int height = placement.Bottom - placement.Top;
    // An empty or reversed rectangle leaves the bounds as they are; visibility and state are still
    // applied.
    if (width > 0 && height > 0)
        window.setGeometry(placement.Left, placement.Top, width, height);
    if (applyVisibility)
        window.setVisible(placement.Visible);
    // Only these two bits are replaced, so others such as full screen survive. A stored state
    // other than 1 or 2 means normal.
    Qt::WindowStates state = window.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (placement.WindowState == 1)
        state |= Qt::WindowMinimized;
    else if (placement.WindowState == 2)
        state |= Qt::WindowMaximized;
    window.setWindowState(state);
}

void SetCheckedSilently(QAbstractButton& button, bool checked)
{
    // Holds back the button's signals, such as toggled, until the function returns, so connected
    // slots do not take the change for a user's click.
    const QSignalBlocker blocker(button);
    button.setChecked(checked);
}

// Turns pairs of description and patterns into Qt's form: "Shaders|*.frag;*.vert" gives "Shaders
// (*.frag *.vert)". A last part without a partner is dropped.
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

// Replaces each "%s" or "%S" in the text; one inside the inserted value stays as it is.
QString WithName(QString text, const QString& value)
{
    return text.replace("%s", value, Qt::CaseInsensitive);
}

// Enter answers Yes, while Escape or closing the box counts as Abort, not as No.
QMessageBox::StandardButton AskYesNoAbort(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Abort);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// An empty result means the file is readable; any other state yields a sentence for the user.
QString CannotOpenReason(const QString& name)
{
    std::string reason;
    switch (ReadStateOf(QFile::encodeName(name).toStdString(), &reason)) {
    case TReadState::Readable:
        break;
    case TReadState::Missing:
        return WithName(StringText(119, "The file %s could not be found."), name);
    case TReadState::Folder:
        return WithName(NamedText("FILE_IS_FOLDER", "%s is a folder, not a file."), name);
    case TReadState::NotRegular:
        return WithName(
            NamedText("FILE_NOT_REGULAR",
                      "%s is not a regular file (a device, a pipe or a socket) and is not opened."),
            name);
    case TReadState::Unreadable:
        return WithName(NamedText("FILE_UNREADABLE", "%s cannot be read:"), name) + " " +
               QString::fromLocal8Bit(reason);
    }
    return {};
}

void PrepareSaveDialog(QFileDialog& dialog, const QString& filter)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog does not ask before an existing file is chosen, so that question is left to the
    // caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(filter));
}

void KeepOnOneLine(QLineEdit& edit)
{
    // The edit owns the validator as its parent. A line edit has one validator at a time, so this
    // takes the place of one set earlier.
    edit.setValidator(new TSingleLineValidator(&edit));
}

// Gives the dialog its layout, so it must not have one yet; the caller puts its controls into the
// returned body.
QWidget* ScrollableBody(QDialog& dialog)
{
    auto* area = new QScrollArea(&dialog);
    area->setObjectName("ScrollArea");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* body = new QWidget(area);
    body->setObjectName("Body");
    area->setWidget(body);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    return body;
}

void FitToScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame the window manager adds is not known before the window is shown the first time.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    // The frame counts against the screen: 1080 available pixels less a 30 pixel frame leave 1050
    // for the window itself.
    const QSize room = available.size() - frame;
    if (window.width() > room.width() || window.height() > room.height())
        window.resize(std::min(window.width(), room.width()), std::min(window.height(), room.height()));
    // Read after the resize, so that the position is worked out for the new size.
    QRect bounds = window.frameGeometry();
    // With 0 to 1919 available, an 800 wide frame at 1500 moves to 1919 - 800 + 1 = 1120. The max
    // keeps the upper limit from falling below the lower one, which std::clamp requires; a frame
    // wider than the screen then starts at its left edge.
    bounds.moveLeft(std::clamp(bounds.left(), available.left(),
                               std::max(available.left(), available.right() - bounds.width() + 1)));
    bounds.moveTop(std::clamp(bounds.top(), available.top(),
                              std::max(available.top(), available.bottom() - bounds.height() + 1)));
    if (bounds.topLeft() != window.frameGeometry().topLeft())
        window.move(bounds.topLeft());
}
