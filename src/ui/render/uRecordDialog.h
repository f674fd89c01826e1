// "Record..." of the render window: the dialog that asks what to record (start time, duration, frame
// rate, size, and the output: a PNG sequence, an MP4 or a WebM file), and the run that records through
// the window's renderer under a progress dialog whose Cancel keeps the frames written so far.
#pragma once

#include "gl/uRecording.h"
#include "ui/render/uOutputFiles.h"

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

    // `initial` holds the choices to start from, its size the panel's when none was kept (rounded down to
    // even sides for a video); `file` is the proposed output, whose folder a name without one goes to.
    TRecordDialog(const TRecordChoices& initial, int maximumSide, const QString& file,
                  QWidget* parent = nullptr);

    // What to record; a PNG name without a frame field gets "_%04d" before its extension.
    TRecordSettings Settings() const;
    // The choices to offer next time.
    TRecordChoices Choices() const;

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
    // What the proposed name is made of; empty without a project or a saved fragment shader.
    QString ProjectFile;
    QString FragmentFile;
    // Draws one frame with these inputs at this size (the window's context made current first); a null
    // image or EShadeforge when it cannot.
    std::function<QImage(TShaderInputs& inputs, int width, int height)> Render;
};

// Asks (starting from the choices and the name `outputs` proposes, which keeps the ones confirmed),
// confirms overwriting, records and reports a failure in a message box. Returns the file written (a
// sequence's first frame), or an empty name when nothing was.
QString RecordFromWindow(QWidget* parent, const TRecordTarget& target, TOutputFiles& outputs);
