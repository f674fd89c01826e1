// Watches the files a live program includes, so a change on disk rebuilds it as an edit would.
#pragma once

#include <QObject>
#include <QStringList>

#include <filesystem>
#include <vector>

class QFileSystemWatcher;
class QTimer;

class TIncludeWatcher : public QObject {
    Q_OBJECT
public:
    // Changes closer together than this are one change: an editor's save may write, rename and touch.
    static constexpr int SettleTime = 100;

    explicit TIncludeWatcher(QObject* parent = nullptr);

    // The files to watch from now on, and the files an include looked for in vain: their appearance is a
    // change too.
    void Watch(const std::vector<std::filesystem::path>& files,
               const std::vector<std::filesystem::path>& missing = {});
    QStringList Files() const { return m_files; }
    QStringList Missing() const { return m_missing; }

signals:
    void Changed();

private:
    // An atomic save replaces the file, and the watcher drops a path whose file went: add it again.
    void Rearm();

    // A missing file is seen through its nearest folder that exists.
    void FolderChanged();

    QFileSystemWatcher* m_watcher;
    QTimer* m_settleTimer;
    QStringList m_files;
    QStringList m_missing;
    bool m_appeared = false;
};
