#include "ui/render/uModelLoader.h"

#include "gl/uScene.h"
#include "gl/uglModel.h"

#include <QFileInfo>

#include <atomic>
#include <memory>

// What a worker hands back: the file read whole, or why it could not be.
struct TModelResult {
    TModelData Data;
    std::string Error;
};

namespace {

// Load numbers are unique across all models, so a result finds the model that asked for it and no
// other, even when that one is gone and another sits at its address.
std::uint64_t NextLoadNumber()
{
    static std::atomic<std::uint64_t> number{0};
    return ++number;
}

// Outside changes come in bursts (a save writes, renames, touches): one read after they settle.
constexpr int kChangeDelayMs = 200;

} // namespace

TModelLoader::TModelLoader(TScene& scene, QObject* parent) : QObject(parent), m_scene(scene)
{
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeDelayMs);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        m_changed.insert(path);
        m_changeTimer.start();
    });
    connect(&m_changeTimer, &QTimer::timeout, this, &TModelLoader::ReloadChanged);
}

TModelLoader::~TModelLoader()
{
    m_pool.waitForDone();
}

void TModelLoader::Load(TglModel& model)
{
    const std::uint64_t number = NextLoadNumber();
    model.LoadNumber = number;
    const std::filesystem::path path = model.Path();
    ++m_pending;
    emit PendingChanged(m_pending);
    m_pool.start([this, number, path] {
        auto result = std::make_shared<TModelResult>();
        try {
            result->Data = ReadModelFile(path);
        } catch (const EShadeforge& error) {
            result->Error = error.what();
        }
        // The pool outlives every task (the destructor waits), so `this` is still here to queue to.
        QMetaObject::invokeMethod(
            this, [this, number, result] { Finish(number, result); }, Qt::QueuedConnection);
    });
}

void TModelLoader::LoadAll(const QString& folder)
{
    for (TglModel* model : SceneModels(m_scene)) {
        model->Folder = folder.toStdString();
        Load(*model);
    }
}

void TModelLoader::Finish(std::uint64_t number, const std::shared_ptr<TModelResult>& result)
{
    --m_pending;
    emit PendingChanged(m_pending);
    TglModel* model = nullptr;
    for (TglModel* candidate : SceneModels(m_scene))
        if (candidate->LoadNumber == number)
            model = candidate;
    if (!model || !MakeContextCurrent || !MakeContextCurrent())
        return;
    if (result->Error.empty())
        model->Upload(result->Data);
    else
        model->SetError(result->Error);
    if (!model->Error.empty() && OnError)
        OnError(QString::fromStdString(model->Path().string() + ": " + model->Error));
    Rewatch();
    emit Loaded(model);
}

void TModelLoader::Rewatch()
{
    QStringList wanted;
    for (const TglModel* model : SceneModels(m_scene))
        for (const std::filesystem::path& file : model->Files)
            if (const QString path = QString::fromStdString(file.string()); QFileInfo::exists(path))
                wanted << path;
    const QStringList watched = m_watcher.files();
    QStringList stale, added;
    for (const QString& path : watched)
        if (!wanted.contains(path))
            stale << path;
    for (const QString& path : wanted)
        if (!watched.contains(path) && !added.contains(path))
            added << path;
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void TModelLoader::ReloadChanged()
{
    const QSet<QString> changed = std::exchange(m_changed, {});
    // A file replaced by rename has dropped out of the watch: Rewatch adds it again.
    for (const QString& path : changed)
        if (m_watcher.files().contains(path))
            m_watcher.removePath(path);
    for (TglModel* model : SceneModels(m_scene))
        for (const std::filesystem::path& file : model->Files)
            if (changed.contains(QString::fromStdString(file.string()))) {
                Load(*model);
                break;
            }
    Rewatch();
}
