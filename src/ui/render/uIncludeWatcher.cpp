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
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settleTimer, qOverload<>(&QTimer::start));
    connect(m_settleTimer, &QTimer::timeout, this, [this] {
        Rearm();
        emit Changed();
    });
}

void TIncludeWatcher::Watch(const std::vector<std::filesystem::path>& files)
{
    QStringList wanted;
    for (const std::filesystem::path& file : files)
        if (const QString path = QString::fromStdString(file.string()); !wanted.contains(path))
            wanted << path;
    m_files = wanted;
    if (const QStringList watched = m_watcher->files(); !watched.isEmpty())
        m_watcher->removePaths(watched);
    Rearm();
}

void TIncludeWatcher::Rearm()
{
    const QStringList watched = m_watcher->files();
    for (const QString& path : m_files)
        if (!watched.contains(path) && QFileInfo(path).isFile())
            m_watcher->addPath(path);
}
