/*
 * Turns bursts of file and folder notifications into single Changed signals. Watch stores the two
 * lists and hands over to Rearm, which puts the files and the nearest existing folders of the
 * missing ones into the Qt watcher. Both kinds of notification restart the settle timer; when it
 * runs out the watches are renewed first, and Changed follows only if m_appeared was set
 * meanwhile.
 */
#include "ui/render/uIncludeWatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

TIncludeWatcher::TIncludeWatcher(QObject* parent) : QObject(parent)
{
    m_watcher = new QFileSystemWatcher(this);
    m_settleTimer = new QTimer(this);
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(SettleTime);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        m_appeared = true;
        m_settleTimer->start();
    });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &TIncludeWatcher::FolderChanged);
    connect(m_settleTimer, &QTimer::timeout, this, [this] {
        Rearm();
        if (m_appeared)
            emit Changed();
        m_appeared = false;
    });
}

void TIncludeWatcher::FolderChanged()
{
    // Other files come and go in those folders too: only one of the missing ones counts.
    for (const QString& path : m_missing)
        if (QFileInfo(path).isFile())
            m_appeared = true;
    // Started even when no missing file appeared: a folder made on the way to one needs Rearm to
    // move the watch down into it.
    m_settleTimer->start();
}

void TIncludeWatcher::Watch(const std::vector<std::filesystem::path>& files,
                            const std::vector<std::filesystem::path>& missing)
{
    const auto unique = [](const std::vector<std::filesystem::path>& paths) {
        QStringList list;
        for (const std::filesystem::path& file : paths)
            if (const QString path = QString::fromStdString(file.string()); !list.contains(path))
                list << path;
        return list;
    };
    m_files = unique(files);
    m_missing = unique(missing);
    // Qt prints a warning when removePaths gets an empty list, hence the checks.
    if (const QStringList watched = m_watcher->files(); !watched.isEmpty())
        m_watcher->removePaths(watched);
    if (const QStringList folders = m_watcher->directories(); !folders.isEmpty())
        m_watcher->removePaths(folders);
    Rearm();
}

void TIncludeWatcher::Rearm()
{
    const QStringList watched = m_watcher->files();
    for (const QString& path : m_files)
        if (!watched.contains(path) && QFileInfo(path).isFile())
            m_watcher->addPath(path);
    const QStringList folders = m_watcher->directories();
    for (const QString& path : m_missing) {
        // "lib/common.glsl" with no "lib" yet: the folder above shows "lib" being made.
        std::filesystem::path folder = std::filesystem::path(path.toStdString()).parent_path();
        std::error_code error;
        // For /p/lib/a.glsl without /p/lib this climbs to /p. The root is its own parent, so the
        // loop has to stop there or it would not end.
        while (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
               folder != folder.root_path())
            folder = folder.parent_path();
        const QString watch = QString::fromStdString(folder.string());
        // The watcher's list is read again because an earlier missing file may have just added
        // this folder.
        if (!folder.empty() && std::filesystem::is_directory(folder, error) && !folders.contains(watch) &&
            !m_watcher->directories().contains(watch))
            m_watcher->addPath(watch);
    }
}
