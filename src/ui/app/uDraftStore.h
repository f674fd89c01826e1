// Where drafts of unsaved work live: $XDG_STATE_HOME/shadeforge/drafts, never beside the user's files.
// Each running instance writes into a session folder of its own, which it holds locked while it runs;
// a session whose instance is gone (killed, crashed) is an orphan that a later start offers back.
// Sessions are grouped by the instance's runtime folder, so instances on different runtime folders (two
// logins, two test displays) never take each other's drafts.
#pragma once

#include "core/uDraftFile.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLockFile;

// An orphaned session's drafts, read whole; files that are no drafts are left out.
struct TDraftSession {
    QString Folder;
    std::vector<TDraft> Drafts;
    // The newest draft's time.
    std::int64_t WrittenAtMs = 0;
};

class TDraftStore {
public:
    // `draftsFolder`: the drafts' root; `runtimeFolder`: the instance's runtime folder (may be empty).
    TDraftStore(QString draftsFolder, const QString& runtimeFolder);
    ~TDraftStore();

    // $XDG_STATE_HOME (or ~/.local/state) / shadeforge / drafts.
    static QString DefaultFolder();

    // Creates and locks this instance's session folder; false (drafts are then off) when it cannot.
    bool Open();
    bool IsOpen() const { return m_lock != nullptr; }
    QString SessionFolder() const { return m_session; }

    // Writes the draft of its item atomically, replacing the one before; false when it could not.
    bool Write(const TDraft& draft);
    void Remove(const std::string& item);
    bool Holds(const std::string& item) const;
    // A clean end: this session's drafts and folder go.
    void Close();

    // The sessions of this runtime folder whose instance no longer runs, newest first.
    std::vector<TDraftSession> Orphans() const;
    // Removes an orphan's folder with its drafts.
    static void Discard(const QString& sessionFolder);

private:
    QString DraftPath(const std::string& item) const;

    QString m_scopeFolder;
    QString m_session;
    std::unique_ptr<QLockFile> m_lock;
};
