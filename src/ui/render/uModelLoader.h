// Reads the scene's model files on worker threads and uploads each result on the GUI thread, in the
// render context; watches the files and reads a model again when one of them changes on disk.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <functional>

class TScene;
class TglModel;

class TModelLoader : public QObject {
    Q_OBJECT
public:
    TModelLoader(TScene& scene, QObject* parent = nullptr);
    // Waits for the reads under way; their results are dropped.
    ~TModelLoader() override;

    // Starts reading the model's file; until it is uploaded the model shows its stand-in. A later Load of
    // the same model supersedes this one.
    void Load(TglModel& model);
    // Every model of the scene, each from `folder` when its path is relative.
    void LoadAll(const QString& folder);
    // Reads under way.
    int Pending() const { return m_pending; }
    // Watches the files the models name now (after a save moved them).
    void Rewatch();

    // Makes the render context current; false when there is none (the result is then dropped).
    std::function<bool()> MakeContextCurrent;
    // Told once per read that failed: "<file>: <reason>".
    std::function<void(const QString&)> OnError;

signals:
    // A model got its meshes or its error.
    void Loaded(TglModel* model);
    void PendingChanged(int pending);

private:
    void Finish(std::uint64_t number, const std::shared_ptr<struct TModelResult>& result);
    void ReloadChanged();

    TScene& m_scene;
    QThreadPool m_pool;
    QFileSystemWatcher m_watcher;
    QTimer m_changeTimer;
    QSet<QString> m_changed;
    int m_pending = 0;
};
