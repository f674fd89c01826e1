// The files and projects the user opened or saved last, for the File menu's "Recent projects" and
// "Recent files": kept in a small file of their own beside the settings, and told to the desktop's
// list of recently used files (recently-used.xbel), so file pickers offer them too.
#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>

class TRecentFiles {
public:
    static constexpr int kMaximum = 10;

    // `listFile` keeps the lists; `desktopList` is the desktop's recently-used.xbel (empty: none).
    TRecentFiles(std::filesystem::path listFile, QString desktopList);

    // Puts the file first (once), keeps the newest kMaximum, writes the list and tells the desktop.
    void AddProject(const QString& path);
    void AddFile(const QString& path);
    // Those that still exist, newest first.
    QStringList Projects() const { return Existing(m_projects); }
    QStringList Files() const { return Existing(m_files); }
    void ClearProjects();
    void ClearFiles();

private:
    static QStringList Existing(const QStringList& paths);
    void Add(QStringList& list, const QString& path);
    void Read();
    void Write() const;

    std::filesystem::path m_listFile;
    QString m_desktopList;
    QStringList m_projects;
    QStringList m_files;
};

// Adds `filePath` to a desktop bookmark file (XBEL, as GTK and KDE keep recently-used.xbel) or marks its
// entry as used again, with its MIME type and this program as an application that opened it. The file
// is written whole or not at all; one that cannot be read as XBEL is left alone (false).
bool RegisterRecentlyUsed(const QString& bookmarkFile, const QString& filePath, const QString& mimeType);

// The desktop's recently-used.xbel: $XDG_DATA_HOME (or ~/.local/share) / recently-used.xbel.
QString DesktopRecentlyUsedFile();
