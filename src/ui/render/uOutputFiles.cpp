/*
 * Proposes paths for saved images and recordings and keeps the last folders, sizes and recording
 * choices in an INI file. The members are the working copy: proposals read them, the two Remember
 * methods change them and write them out through Store, and Load fills them again when a settings
 * file is set. Both Load and Store first ask SettingsUsable, so without a usable file everything
 * still works from memory. Values are checked on reading, one by one, so a bad entry costs its own
 * default and not the rest.
 */
#include "ui/render/uOutputFiles.h"

#include "core/language/uStream.h"
#include "core/uRenderOptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>

namespace {

// The file holds a handful of lines; anything larger is not ours to read.
constexpr qint64 MaxSettingsBytes = 64 * 1024;

// "wave-2026-12-18-153012": a percent sign would read as a frame field in a sequence's name.
QString Stem(const QString& projectFile, const QString& fragmentFile, const QDateTime& when)
{
    // completeBaseName drops just the last suffix: "wave.v2.glsl" gives "wave.v2". An empty path
    // gives an empty name, which moves on to the next choice.
    QString name = QFileInfo(projectFile).completeBaseName();
    if (name.isEmpty())
        name = QFileInfo(fragmentFile).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("shadeforge");
    // The replacement touches the name alone; the "_%04d" of a sequence is appended later by
    // ProposedRecording and keeps its percent sign.
    return name.replace(u'%', u'_') + when.toString(QStringLiteral("-yyyy-MM-dd-HHmmss"));
}

// The last folder used, else the project's, else the desktop's folder for the kind, else home: the first
// that exists.
QString FirstFolder(const QString& lastUsed, const QString& projectFile,
                    QStandardPaths::StandardLocation desktop)
{
    // Existence is tested at each proposal, so a remembered folder that has since been deleted is
    // passed over here but stays remembered.
    QStringList candidates{lastUsed};
    if (!projectFile.isEmpty())
        candidates << QFileInfo(projectFile).absolutePath();
    candidates << QStandardPaths::writableLocation(desktop);
    for (const QString& folder : candidates)
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QDir(folder).absolutePath();
    return QDir::homePath();
}

// Both sides must be whole numbers from 1 to kMaxRenderSide, or the whole size is dropped: 1920 by
// 0 gives an empty QSize, as does a missing key.
QSize ValidSize(const QVariant& width, const QVariant& height)
{
    bool widthOk = false, heightOk = false;
    const int w = width.toInt(&widthOk), h = height.toInt(&heightOk);
    const auto inRange = [](int side) { return side >= 1 && side <= kMaxRenderSide; };
    return widthOk && heightOk && inRange(w) && inRange(h) ? QSize(w, h) : QSize();
}

// Both bounds are allowed. For the frame rate, "abc", 0 or a missing key gives the fallback, 30.
double ValidNumber(const QVariant& value, double minimum, double maximum, double fallback)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A NaN fails both comparisons.
    return ok && number >= minimum && number <= maximum ? number : fallback;
}

// A relative folder would change meaning with the working directory, so it counts as none.
QString ValidFolder(const QVariant& value)
{
    const QString folder = value.toString();
    return QDir::isAbsolutePath(folder) ? folder : QString();
}

} // namespace

TOutputFiles::TOutputFiles(const QString& settingsFile)
{
    SetSettingsFile(settingsFile);
}

void TOutputFiles::SetSettingsFile(const QString& settingsFile)
{
    // The path must be set before Load, which reads it. Choices held so far are replaced by those
    // of the new file, or by the defaults.
    m_settingsFile = settingsFile;
    Load();
}

bool TOutputFiles::SettingsUsable() const
{
    if (m_settingsFile.isEmpty())
        return false;
    // QSettings would open a FIFO and wait for a writer, or read a device without end.
    switch (ReadStateOf(QFile::encodeName(m_settingsFile).toStdString())) {
    case TReadState::Readable:
        return QFileInfo(m_settingsFile).size() <= MaxSettingsBytes;
    // A file that does not exist yet is usable, so that Store can create it.
    case TReadState::Missing:
        return true;
    default:
        return false;
    }
}

void TOutputFiles::Load()
{
    // Everything returns to its default first, so nothing of an earlier file survives an early
    // return; the fallbacks passed below as m_record.Fps and m_record.Duration rely on this too.
    m_imageSize = {};
    m_imageFolder.clear();
    m_record = {};
    m_recordingFolder.clear();
    if (!SettingsUsable() || !QFileInfo::exists(m_settingsFile))
        return;
    const QSettings settings(m_settingsFile, QSettings::IniFormat);
    m_imageSize = ValidSize(settings.value("Image/Width"), settings.value("Image/Height"));
    m_imageFolder = ValidFolder(settings.value("Image/Folder"));
    m_record.Size = ValidSize(settings.value("Recording/Width"), settings.value("Recording/Height"));
    m_record.Fps = ValidNumber(settings.value("Recording/Fps"), TRecordChoices::MinFps,
                               TRecordChoices::MaxFps, m_record.Fps);
    m_record.Duration = ValidNumber(settings.value("Recording/Duration"), TRecordChoices::MinDuration,
                                    TRecordChoices::MaxDuration, m_record.Duration);
    bool formatOk = false;
    const int format = settings.value("Recording/Format").toInt(&formatOk);
    // A number outside the three known formats leaves the default, 1 (MP4).
    if (formatOk && format >= 0 && format <= 2)
        m_record.Format = format;
    m_recordingFolder = ValidFolder(settings.value("Recording/Folder"));
}

void TOutputFiles::Store() const
{
    if (!SettingsUsable())
        return;
    // QSettings writes the file whole through a temporary file, or not at all.
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    if (!m_imageSize.isEmpty()) {
        settings.setValue("Image/Width", m_imageSize.width());
        settings.setValue("Image/Height", m_imageSize.height());
    }
    settings.setValue("Image/Folder", m_imageFolder);
    if (!m_record.Size.isEmpty()) {
        settings.setValue("Recording/Width", m_record.Size.width());
        settings.setValue("Recording/Height", m_record.Size.height());
    }
    settings.setValue("Recording/Fps", m_record.Fps);
    settings.setValue("Recording/Duration", m_record.Duration);
    settings.setValue("Recording/Format", m_record.Format);
    settings.setValue("Recording/Folder", m_recordingFolder);
    settings.sync();
}

QString TOutputFiles::ProposedImage(const QString& projectFile, const QString& fragmentFile,
                                    const QDateTime& when) const
{
    return QDir(FirstFolder(m_imageFolder, projectFile, QStandardPaths::PicturesLocation))
        .filePath(Stem(projectFile, fragmentFile, when) + ".png");
}

void TOutputFiles::RememberImage(const QString& path, QSize size)
{
    // The folder is kept as an absolute path, the form ValidFolder accepts when it is read back.
    m_imageFolder = QFileInfo(path).absolutePath();
    m_imageSize = size;
    Store();
}

QString TOutputFiles::ProposedRecording(const QString& projectFile, const QString& fragmentFile,
                                        const QDateTime& when) const
{
    const QString stem = Stem(projectFile, fragmentFile, when);
    // With Format 0 the name becomes, for example, "wave-2026-12-18-153012_%04d.png", where the
    // field stands for the frame number.
    const QString name = m_record.Format == 0   ? stem + "_%04d.png"
                         : m_record.Format == 2 ? stem + ".webm"
                                                : stem + ".mp4";
    return QDir(FirstFolder(m_recordingFolder, projectFile, QStandardPaths::MoviesLocation)).filePath(name);
}

void TOutputFiles::RememberRecording(const QString& path, const TRecordChoices& choices)
{
    // Just the folder of `path` is kept, so it makes no difference which frame of a sequence it
    // names.
    m_recordingFolder = QFileInfo(path).absolutePath();
    m_record = choices;
    Store();
}
