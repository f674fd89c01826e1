// Keeps drafts of the unsaved work current: a few seconds after a change (and at once when asked, before
// a compile, a run or a project switch) each modified editor's text and a changed scene are written to
// the draft store; a saved editor's or scene's draft goes. Nothing is written while nothing changed.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QTimer;
class TBasicEditorForm;
class TDraftStore;

class TDraftKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 2000;

    struct TSource {
        std::string Item; // the draft item, "vertex" ... "buffer-N"
        TBasicEditorForm* Editor;
    };

    explicit TDraftKeeper(TDraftStore& store, QObject* parent = nullptr);

    // The editors to keep, asked anew at each check (a canvas's buffers come and go).
    std::function<std::vector<TSource>()> Sources;
    // The scene's state as bytes; equal bytes mean an unchanged scene.
    std::function<std::string()> SceneState;
    // The open project, recorded with every draft.
    std::function<QString()> ProjectFileName;

    void SetInterval(int milliseconds);
    // Checks every interval from now on; TakeSceneAsSaved first sets what the scene is compared with.
    void Start();
    void Stop();
    // Writes what changed since the last check, and removes the drafts of what is saved now.
    void WriteNow();
    // The scene was saved, opened or made new: what it holds now needs no draft.
    void TakeSceneAsSaved();

private:
    // What a written draft was made from: a newer revision, file or project makes it stale.
    struct TWritten {
        int Revision = -1;
        QString FileName;
        QString ProjectFileName;
    };

    void KeepEditor(const TSource& source);
    void KeepScene();

    TDraftStore& m_store;
    QTimer* m_timer;
    std::map<std::string, TWritten> m_written;
    std::string m_sceneSaved, m_sceneWritten;
    bool m_sceneDrafted = false;
};
