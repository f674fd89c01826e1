// The question "Save image..." asks first: the width and height of the image in pixels, from 1 up to the
// largest framebuffer the driver takes.
#pragma once

#include <QDialog>
#include <QSize>

#include <optional>

class QSpinBox;

class TImageSizeDialog : public QDialog {
    Q_OBJECT
public:
    TImageSizeDialog(QSize initial, int maximumSide, QWidget* parent = nullptr);

    QSize ImageSize() const;

    QSpinBox* WidthEd;
    QSpinBox* HeightEd;
};

// Asks for the size; nothing when the user cancelled.
std::optional<QSize> AskImageSize(QWidget* parent, QSize initial, int maximumSide);
