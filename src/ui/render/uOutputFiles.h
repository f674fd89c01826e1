// Where "Save image" and "Record..." put their files: a name made of the project's (or the fragment
// shader's) name and the time, in the last folder used, and the sizes and recording choices kept across
// runs in a small settings file of their own.
#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>

// The recording's choices as the record dialog shows them.
struct TRecordChoices {
    static constexpr double MinFps = 0.001, MaxFps = 1000;
    static constexpr double MinDuration = 0.001, MaxDuration = 1e6;

    QSize Size; // empty: the panel's
    double Fps = 30;
    double Duration = 5;
    int Format = 1; // TRecordDialog::TFormat: 0 PNG sequence, 1 MP4, 2 WebM

    bool operator==(const TRecordChoices&) const = default;
};

class TOutputFiles {
public:
    // `settingsFile` (INI) keeps the choices across runs; without one they last as long as this object.
    explicit TOutputFiles(const QString& settingsFile = {});
    // Reads the choices kept in `settingsFile` and keeps later ones there. A value out of its range, or a
    // file that is no regular file, gives the defaults; such a file is never opened.
    void SetSettingsFile(const QString& settingsFile);

    // The size of the last image saved; empty before the first.
    QSize ImageSize() const { return m_imageSize; }
    // A new image's path: the name from the project, else the fragment shader's file, else "shadeforge",
    // then the date and time, in the last folder an image went to, else the project's folder, else the
    // desktop's Pictures folder, else home: "<folder>/wave-2026-12-18-153012.png".
    QString ProposedImage(const QString& projectFile, const QString& fragmentFile,
                          const QDateTime& when = QDateTime::currentDateTime()) const;
    void RememberImage(const QString& path, QSize size);

    TRecordChoices RecordChoices() const { return m_record; }
    // A new recording's path in the format of RecordChoices, named and placed as an image (the Videos
    // folder in place of Pictures): ".mp4", ".webm", or "_%04d.png" for a PNG sequence.
    QString ProposedRecording(const QString& projectFile, const QString& fragmentFile,
                              const QDateTime& when = QDateTime::currentDateTime()) const;
    // `path` is the recording's file (a sequence's first frame).
    void RememberRecording(const QString& path, const TRecordChoices& choices);

private:
    void Load();
    void Store() const;
    bool SettingsUsable() const;

    QString m_settingsFile;
    QSize m_imageSize;
    QString m_imageFolder;
    TRecordChoices m_record;
    QString m_recordingFolder;
};
