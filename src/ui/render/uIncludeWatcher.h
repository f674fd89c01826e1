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

    // The files to watch from now on.
    void Watch(const std::vector<std::filesystem::path>& files);
    QStringList Files() const { return m_files; }

signals:
    void Changed();

private:
    // An atomic save replaces the file, and the watcher drops a path whose file went: add it again.
    void Rearm();

    QFileSystemWatcher* m_watcher;
    QTimer* m_settleTimer;
    QStringList m_files;
};
