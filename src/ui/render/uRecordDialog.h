// "Record..." of the render window: the dialog that asks what to record (start time, duration, frame
// rate, size, and the output: a PNG sequence, an MP4 or a WebM file), and the run that records through
// the window's renderer under a progress dialog whose Cancel keeps the frames written so far.
#pragma once

#include "gl/uRecording.h"

#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TRecordDialog : public QDialog {
    Q_OBJECT
public:
    enum TFormat { fmPngSequence, fmMp4, fmWebm };

    // `initial` is the panel's size (rounded down to even sides for a video), `folder` where the file
    // name starts.
    TRecordDialog(QSize initial, int maximumSide, const QString& folder, QWidget* parent = nullptr);

    // What to record; a PNG name without a frame field gets "_%04d" before its extension.
    TRecordSettings Settings() const;

    void accept() override;

    QDoubleSpinBox* StartEd;
    QDoubleSpinBox* DurationEd;
    QDoubleSpinBox* FpsEd;
    QSpinBox* WidthEd;
    QSpinBox* HeightEd;
    QComboBox* FormatCB;
    QLineEdit* FileEd;
    QPushButton* BrowseBt;
    QLabel* FramesLab;

private:
    TFormat Format() const;
    void FormatChanged();
    void Browse();
    void ShowFrameCount();

    QString m_folder; // where a name without a folder goes
};

// What recording needs of the render window.
struct TRecordTarget {
    QSize PanelSize;
    int MaximumSide = 1;
    QString ProjectFolder; // empty without a project
    // Draws one frame with these inputs at this size (the window's context made current first); a null
    // image or EShadeforge when it cannot.
    std::function<QImage(TShaderInputs& inputs, int width, int height)> Render;
};

// Asks, confirms overwriting, records and reports a failure in a message box. `folder` is the last
// folder an output went to (empty at first); it follows the user's choice.
void RecordFromWindow(QWidget* parent, const TRecordTarget& target, QString& folder);
