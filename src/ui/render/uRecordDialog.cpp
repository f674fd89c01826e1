/*
 * Asks the user what to record, checks the answer and drives the recording. RecordFromWindow is
 * the way in: AskSettings repeats the dialog until its settings are confirmed or given up, then
 * Record runs with one callback that draws a frame and one that shows progress and passes on a
 * cancel. The chosen format decides the extension throughout, and only Settings turns the typed
 * name into the absolute path or frame pattern that Record gets. The confirmed choices are stored
 * before the first frame is drawn.
 */
#include "ui/render/uRecordDialog.h"

#include "core/uRenderOptions.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

// Indexed by TFormat, so the order must follow the enum: PNG sequence 0, MP4 1, WebM 2.
const char* const kExtensions[] = {".png", ".mp4", ".webm"};

QString Extension(TRecordDialog::TFormat format)
{
    return kExtensions[format];
}

// The name without a known extension.
QString WithoutExtension(const QString& name)
{
    // At most one known extension goes, whatever its case: "clip.PNG" gives "clip", "a.mp4.png"
    // gives "a.mp4", and "a.txt" stays whole.
    QString stem = name;
    for (const char* extension : kExtensions)
        if (stem.endsWith(extension, Qt::CaseInsensitive)) {
            stem.chop(static_cast<int>(std::strlen(extension)));
            break;
        }
    return stem;
}

// The name with the format's extension in place of a known one (or added).
QString WithExtension(const QString& name, TRecordDialog::TFormat format)
{
    return WithoutExtension(name) + Extension(format);
}

// The frame field a proposed sequence's name carries.
constexpr QLatin1String kFrameField("_%04d");

// A sequence's output name is a pattern in which a single percent sign starts the frame field, so
// a plain one has to be doubled: "50%" becomes "50%%".
std::string EscapePercent(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
        escaped += c == '%' ? std::string("%%") : std::string(1, c);
    return escaped;
}

// The frame pattern of a PNG name the user chose: a file name with one frame field is kept, any other
// gets "_%04d" before its extension; every other percent sign, the folder's too, is a plain character.
std::string PngPattern(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = EscapePercent(name.substr(0, start));
    const std::string file = name.substr(start);
    if (HasFrameField(file))
        return folder + file;
    // The last four characters are ".png", which Settings has put there before it calls this; a
    // shorter name would break the subtraction. "/a%b/shot.png" becomes "/a%%b/shot_%04d.png".
    return folder + EscapePercent(file.substr(0, file.size() - 4)) + "_%04d" + file.substr(file.size() - 4);
}

QString SecondsSuffix()
{
    return NamedText("RECORD_SECONDS_SUFFIX", " s");
}

// The time left is rounded up, so a remaining 0.2 seconds reads as 1 and not as 0.
QString ProgressText(const TRecordProgress& step)
{
    return WithName(NamedText("RECORD_PROGRESS", "Frame %s"),
                    QString("%1/%2").arg(step.Done).arg(step.Total)) +
           "\n" +
           WithName(NamedText("RECORD_TIME_LEFT", "About %s s left"),
                    QString::number(std::ceil(step.SecondsLeft)));
}

} // namespace

TRecordDialog::TRecordDialog(const TRecordChoices& initial, int maximumSide, const QString& file,
                             QWidget* parent)
    : QDialog(parent), m_folder(QFileInfo(file).absolutePath())
{
    // A format number outside the enum is pulled to its nearest end, 7 to WebM and -1 to the PNG
    // sequence, before anything is chosen by it.
    const auto format = static_cast<TFormat>(std::clamp(initial.Format, 0, 2));
    setObjectName("RecordDialog");
    setWindowTitle(NamedText("RECORD_CAPTION", "Record"));
    const auto seconds = [this](const char* name, double value, double minimum) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(name);
        // Decimals and range come before the value: a new spin box rounds to two decimals and
        // stops at 99.99, so a duration of 120 set first would be cut.
        box->setDecimals(3);
        box->setRange(minimum, 1e6);
        box->setValue(value);
        box->setSuffix(SecondsSuffix());
        return box;
    };
    StartEd = seconds("StartEd", 0, -1e6);
    DurationEd = seconds("DurationEd", initial.Duration, TRecordChoices::MinDuration);
    FpsEd = new QDoubleSpinBox(this);
    FpsEd->setObjectName("FpsEd");
    FpsEd->setDecimals(3);
    FpsEd->setRange(TRecordChoices::MinFps, TRecordChoices::MaxFps);
    FpsEd->setValue(initial.Fps);
    // At least 2, because the clamp for a video below has 2 as its low bound and must not get a
    // smaller high bound.
    const int maximum = std::max(2, maximumSide);
    const bool video = format != fmPngSequence;
    const auto pixels = [this, maximum, video](const char* name, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(1, maximum);
        // For a video 801 starts as 800, and 1 goes to 0 and then up to 2; for a sequence 801
        // stays. Only the starting value is adjusted: a later change of format leaves the sides
        // alone, and accept turns odd ones down.
        box->setValue(video ? std::clamp(value - value % 2, 2, maximum) : std::clamp(value, 1, maximum));
        box->setSuffix(" px");
        return box;
    };
    WidthEd = pixels("WidthEd", initial.Size.width());
    HeightEd = pixels("HeightEd", initial.Size.height());
    FormatCB = new QComboBox(this);
    FormatCB->setObjectName("FormatCB");
    FormatCB->addItems({NamedText("RECORD_FORMAT_PNG", "PNG sequence"),
                        NamedText("RECORD_FORMAT_MP4", "MP4 video (H.264)"),
                        NamedText("RECORD_FORMAT_WEBM", "WebM video (VP9)")});
    FormatCB->setCurrentIndex(format);
    FileEd = new QLineEdit(file, this);
    FileEd->setObjectName("FileEd");
    KeepOnOneLine(*FileEd);
    BrowseBt = new QPushButton(NamedText("RECORD_BROWSE", "&Browse..."), this);
    BrowseBt->setObjectName("BrowseBt");
    BrowseBt->setAutoDefault(false);
    FramesLab = new QLabel(this);
    FramesLab->setObjectName("FramesLab");

    auto* fields = new QFormLayout;
    const auto row = [this, fields](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption + ":", this);
        label->setBuddy(field);
        fields->addRow(label, field);
    };
    row(NamedText("RECORD_START", "&Start time"), StartEd);
    row(NamedText("RECORD_DURATION", "&Duration"), DurationEd);
    row(NamedText("RECORD_FPS", "&Frames per second"), FpsEd);
    fields->addRow(QString(), FramesLab);
    row(StringText(154, "Width"), WidthEd);
    row(StringText(155, "Height"), HeightEd);
    row(NamedText("RECORD_FORMAT", "F&ormat"), FormatCB);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(FileEd, 1);
    fileRow->addWidget(BrowseBt);
    auto* fileLabel = new QLabel(NamedText("RECORD_FILE", "F&ile") + ":", this);
    fileLabel->setBuddy(FileEd);
    fields->addRow(fileLabel, fileRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(StringText(33, "OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(StringText(34, "Cancel"));
    // OK goes through the checks in this class's accept, while Cancel leaves at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &TRecordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FormatCB, &QComboBox::currentIndexChanged, this, &TRecordDialog::FormatChanged);
    connect(BrowseBt, &QPushButton::clicked, this, &TRecordDialog::Browse);
    connect(DurationEd, &QDoubleSpinBox::valueChanged, this, &TRecordDialog::ShowFrameCount);
    connect(FpsEd, &QDoubleSpinBox::valueChanged, this, &TRecordDialog::ShowFrameCount);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    layout->addStrut(420); // room for a path
    // The boxes got their values before the signals were connected, so nothing has filled the
    // frame label yet.
    ShowFrameCount();
    StartEd->selectAll();
}

TRecordDialog::TFormat TRecordDialog::Format() const
{
    // A combo box without a current item reports -1, which counts as the PNG sequence here.
    return static_cast<TFormat>(std::clamp(FormatCB->currentIndex(), 0, 2));
}

void TRecordDialog::FormatChanged()
{
    // The frame field of a proposed sequence's name is no part of a video's.
    QString stem = WithoutExtension(FileEd->text());
    // From PNG to MP4 "shot_%04d.png" becomes "shot.mp4". Going back gives "shot.png", and
    // Settings adds the frame field again when the name is used.
    if (Format() != fmPngSequence && stem.endsWith(kFrameField))
        stem.chop(kFrameField.size());
    FileEd->setText(stem + Extension(Format()));
}

void TRecordDialog::ShowFrameCount()
{
    // The same calculation as in Settings, so the label tells the number of frames that will be
    // recorded.
    const int frames = FramesOfDuration(DurationEd->value(), FpsEd->value());
    FramesLab->setText(WithName(NamedText("RECORD_FRAMES", "%s frames"), QString::number(frames)));
}

void TRecordDialog::Browse()
{
    QFileDialog dialog(this);
    dialog.setObjectName("RecordFileDialog");
    const QString filters[] = {StringText(189, "PNG images (*.png)|*.png"),
                               NamedText("RECORD_FILTER_MP4", "MP4 videos (*.mp4)|*.mp4"),
                               NamedText("RECORD_FILTER_WEBM", "WebM videos (*.webm)|*.webm")};
    // The filter fits the format set in the dialog, and the name picked gets that format's
    // extension whatever was typed, so browsing never changes the format.
    PrepareSaveDialog(dialog, filters[Format()]);
    const QFileInfo current(FileEd->text());
    dialog.setDirectory(current.absolutePath());
    dialog.selectFile(current.fileName());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        FileEd->setText(WithExtension(dialog.selectedFiles().first(), Format()));
}

TRecordSettings TRecordDialog::Settings() const
{
    TRecordSettings settings;
    settings.Start = StartEd->value();
    settings.Fps = FpsEd->value();
    settings.Frames = FramesOfDuration(DurationEd->value(), settings.Fps);
    settings.Width = WidthEd->value();
    settings.Height = HeightEd->value();
    // A bare name such as "shot" lands in the folder of the proposed file rather than in the
    // process's working directory; an absolute path passes through unchanged.
    const QString chosen = QDir(m_folder).absoluteFilePath(FileEd->text().trimmed());
    const std::string name = ToBytes(WithExtension(chosen, Format()));
    settings.Output = Format() == fmPngSequence ? PngPattern(name) : name;
    return settings;
}

TRecordChoices TRecordDialog::Choices() const
{
    return {QSize(WidthEd->value(), HeightEd->value()), FpsEd->value(), DurationEd->value(), Format()};
}

void TRecordDialog::accept()
{
    const TRecordSettings settings = Settings();
    QString problem;
    // The typed text is tested and not the finished output name, because that one carries an
    // extension even when the field is empty. The tests run in order and the first problem alone
    // is shown; the dialog then stays open with its entries.
    if (QFileInfo(FileEd->text().trimmed()).fileName().isEmpty())
        problem = NamedText("RECORD_NO_FILE", "Choose a file to record to.");
    else if (settings.Frames < 1)
        problem = NamedText("RECORD_NO_FRAMES", "The duration holds no frame at this rate.");
    else if (Format() != fmPngSequence && (settings.Width % 2 != 0 || settings.Height % 2 != 0))
        problem = NamedText("RECORD_EVEN_SIDES", "A video needs an even width and height.");
    if (problem.isEmpty()) {
        QDialog::accept();
        return;
    }
    QMessageBox::warning(this, windowTitle(), problem);
}

namespace {

// The first file of the recording that exists already, or an empty name.
QString FirstExisting(const TRecordSettings& settings)
{
    // A video is one file. For a sequence the name of each frame is tried until one exists, so a
    // single leftover frame is enough to ask.
    const int count = IsVideoName(settings.Output) ? 1 : settings.Frames;
    for (int frame = 0; frame < count; ++frame) {
        const QString name = DecodeText(RecordedFile(settings, frame));
        if (QFileInfo::exists(name))
            return name;
    }
    return {};
}

// The settings the user confirmed, or nothing when they cancelled. The choices confirmed are kept for
// the next time.
std::optional<TRecordSettings> AskSettings(QWidget* parent, const TRecordTarget& target,
                                           TOutputFiles& outputs)
{
    TRecordChoices initial = outputs.RecordChoices();
    // The size comes from the remembered choices, else from the panel, else it is 800 by 450.
    if (initial.Size.isEmpty())
        initial.Size = target.PanelSize.isEmpty() ? QSize(800, 450) : target.PanelSize;
    TRecordDialog dialog(initial, target.MaximumSide,
                         outputs.ProposedRecording(target.ProjectFile, target.FragmentFile), parent);
    // The same dialog object runs again after a No, so the user's entries are still in it. Abort,
    // or closing the question, gives up altogether.
    while (dialog.exec() == QDialog::Accepted) {
        const TRecordSettings settings = dialog.Settings();
        if (const QString existing = FirstExisting(settings); !existing.isEmpty()) {
            const auto answer = AskYesNoAbort(parent, WithName(StringText(113, "Overwrite %s?"), existing));
            if (answer == QMessageBox::No)
                continue;
            if (answer != QMessageBox::Yes)
                return std::nullopt;
        }
        // Stored before the recording starts, so one that fails or is cancelled still brings these
        // choices up next time.
        outputs.RememberRecording(DecodeText(RecordedFile(settings, 0)), dialog.Choices());
        return settings;
    }
    return std::nullopt;
}

} // namespace

QString RecordFromWindow(QWidget* parent, const TRecordTarget& target, TOutputFiles& outputs)
{
    const std::optional<TRecordSettings> settings = AskSettings(parent, target, outputs);
    if (!settings)
        return {};
    QProgressDialog progress(parent);
    progress.setObjectName("RecordProgress");
    progress.setWindowTitle(NamedText("RECORD_CAPTION", "Record"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButtonText(StringText(34, "Cancel"));
    progress.setRange(0, settings->Frames);
    // Shown at once; by default the dialog waits until it expects the work to take a few seconds.
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(320); // the caption stays readable in the title bar
    // Otherwise reaching the last frame would reset and hide the dialog inside setValue, before
    // Record has returned.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    TRecordingInputs inputs;
    try {
        const TRecordResult result = Record(
            *settings,
            [&](double time, int) {
                return target.Render(inputs.At(time), settings->Width, settings->Height);
            },
            [&](const TRecordProgress& step) {
                // The text is set before the value, since setValue handles events and may paint
                // the dialog.
                progress.setLabelText(ProgressText(step));
                progress.setValue(step.Done); // a modal progress dialog takes the events here
                return !progress.wasCanceled();
            });
        // A stop keeps what was written: whole PNGs, or a shorter video.
        if (result.Frames > 0)
            return DecodeText(RecordedFile(*settings, 0));
    } catch (const EShadeforge& error) {
        // The progress dialog no longer closes by itself, so it has to go before the message
        // appears over the window.
        progress.close();
        QMessageBox::critical(parent, NamedText("RECORD_CAPTION", "Record"),
                              WithName(NamedText("RECORD_FAILED", "The recording stopped: %s"),
                                       QString::fromUtf8(error.what())));
    }
    return {};
}
