/*
 * Compares the editors and the scene with what was last drafted, on a timer tick or a direct
 * WriteNow, and passes the differences to the store. An editor is judged by its document revision,
 * file name and project, the scene by its state bytes. m_written and m_sceneDrafted remember which
 * drafts were handed over, and removal goes by them. Start and WriteNow do nothing while the store
 * is closed, so it has to be opened first.
 */
#include "ui/app/uDraftKeeper.h"

#include "ui/app/uDraftStore.h"
#include "ui/editing/uBasicEditorForm.h"
#include "ui/editing/uSynEdit.h"

#include <QDateTime>
#include <QTimer>

#include <set>

TDraftKeeper::TDraftKeeper(TDraftStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_timer(new QTimer(this))
{
    m_timer->setInterval(kDefaultIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TDraftKeeper::WriteNow);
}

void TDraftKeeper::SetInterval(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

void TDraftKeeper::Start()
{
    if (m_store.IsOpen())
        m_timer->start();
}

void TDraftKeeper::Stop()
{
    m_timer->stop();
}

void TDraftKeeper::TakeSceneAsSaved()
{
    // The baseline is taken even while the store is closed, and is empty without a SceneState
    // callback. KeepScene then finds the state equal to it and drops a scene draft made earlier.
    m_sceneSaved = SceneState ? SceneState() : std::string();
    KeepScene();
}

void TDraftKeeper::WriteNow()
{
    if (!m_store.IsOpen())
        return;
    std::set<std::string> kept;
    if (Sources)
        for (const TSource& source : Sources()) {
            KeepEditor(source);
            kept.insert(source.Item);
        }
    // An editor that is gone (a removed buffer) leaves no draft behind.
    for (auto it = m_written.begin(); it != m_written.end();)
        if (!kept.count(it->first)) {
            m_store.Remove(it->first);
            it = m_written.erase(it);
        } else {
            ++it;
        }
    KeepScene();
}

void TDraftKeeper::KeepEditor(const TSource& source)
{
    const auto written = m_written.find(source.Item);
    // Forgetting the entry of an unmodified editor lets the next change write a draft again, even
    // if the revision is the same.
    if (!source.Editor->Modified) {
        if (written != m_written.end()) {
            m_store.Remove(source.Item);
            m_written.erase(written);
        }
        return;
    }
    const TWritten now{source.Editor->SynEdit->document()->revision(), source.Editor->FileName,
                       ProjectFileName ? ProjectFileName() : QString()};
    // The revision alone is not enough: saving under another name or switching the project leaves
    // the text as it was, yet the draft records both names.
    if (written != m_written.end() && written->second.Revision == now.Revision &&
        written->second.FileName == now.FileName && written->second.ProjectFileName == now.ProjectFileName)
        return;
    TDraft draft;
    draft.Item = source.Item;
    draft.FileName = now.FileName.toStdString();
    draft.ProjectFileName = now.ProjectFileName.toStdString();
    draft.WrittenAtMs = QDateTime::currentMSecsSinceEpoch();
    draft.Body = source.Editor->Text().toStdString();
    // A draft that could not be written (a full disk) is tried again after the next change, not at every
    // check: making it costs a copy of the whole text.
    m_store.Write(draft);
    m_written[source.Item] = now;
}

void TDraftKeeper::KeepScene()
{
    if (!m_store.IsOpen() || !SceneState)
        return;
    std::string state = SceneState();
    if (state == m_sceneSaved) {
        if (m_sceneDrafted) {
            m_store.Remove("scene");
            m_sceneDrafted = false;
        }
        m_sceneWritten.clear();
        return;
    }
    if (m_sceneDrafted && state == m_sceneWritten)
        return;
    TDraft draft;
    draft.Item = "scene";
    draft.ProjectFileName = ProjectFileName ? ProjectFileName().toStdString() : std::string();
    draft.WrittenAtMs = QDateTime::currentMSecsSinceEpoch();
    draft.Body = state;
    m_store.Write(draft);
    m_sceneDrafted = true;
    // Moved last, since draft.Body needed its own copy of the bytes.
    m_sceneWritten = std::move(state);
}
