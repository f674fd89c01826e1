/*
 * Asks for a width and height in pixels in a modal dialog. AskImageSize builds the dialog, runs it
 * and returns the size from the two spin boxes, or nothing when it is cancelled.
 */
#include "ui/render/uImageSizeDialog.h"

#include "ui/common/uTextCodec.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

TImageSizeDialog::TImageSizeDialog(QSize initial, int maximumSide, QWidget* parent) : QDialog(parent)
{
    setObjectName("ImageSizeDialog");
    setWindowTitle(NamedText("IMAGE_SIZE_CAPTION", "Image size"));
    // A limit of 0 or less becomes 1, so the range and the clamp below stay valid.
    const int maximum = std::max(1, maximumSide);
    const auto spinBox = [this, maximum](const char* name, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(1, maximum);
        // With a limit of 4096, a start value of 5000 becomes 4096 and one of 0 becomes 1.
        box->setValue(std::clamp(value, 1, maximum));
        box->setSuffix(" px");
        return box;
    };
    WidthEd = spinBox("WidthEd", initial.width());
    HeightEd = spinBox("HeightEd", initial.height());
    auto* fields = new QFormLayout;
    auto* widthLab = new QLabel(StringText(154, "Width") + ":", this);
    auto* heightLab = new QLabel(StringText(155, "Height") + ":", this);
    widthLab->setBuddy(WidthEd);
    heightLab->setBuddy(HeightEd);
    fields->addRow(widthLab, WidthEd);
    fields->addRow(heightLab, HeightEd);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(StringText(33, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(StringText(34, "Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    // The dialog takes the size its layout asks for, and the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addStrut(260); // wide enough for the caption in the title bar
    // Typing replaces the proposed width at once.
    WidthEd->selectAll();
}

QSize TImageSizeDialog::ImageSize() const
{
    return {WidthEd->value(), HeightEd->value()};
}

// An empty result means cancelled or closed; a returned size has both sides from 1 to the limit.
std::optional<QSize> AskImageSize(QWidget* parent, QSize initial, int maximumSide)
{
    TImageSizeDialog dialog(initial, maximumSide, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.ImageSize();
}
