// Taking up the work of a run that ended without saving: a start that finds orphaned drafts shows what
// they hold (which editor, its file or "unsaved", when, the first changed lines) and offers Restore,
// Discard or Later. Restored editors are marked modified; no file on disk changes until the user saves.
#pragma once

#include "ui/app/uDraftStore.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TBasicEditorForm;

enum class TDraftChoice { Restore, Discard, Later };

class TRestoreDraftsDialog : public QDialog {
    Q_OBJECT
public:
    // `originalOf`: the text a draft is compared with for its first changed lines.
    TRestoreDraftsDialog(const TDraftSession& session,
                         const std::function<std::string(const TDraft&)>& originalOf,
                         QWidget* parent = nullptr);

    // Later when the dialog was closed otherwise.
    TDraftChoice Choice() const { return m_choice; }

    QLabel* TextLab;
    QTreeWidget* DraftList;  // a row per draft, in the session's order
    QPlainTextEdit* Preview; // the selected draft's first changed lines
    QPushButton* RestoreBt;
    QPushButton* DiscardBt;
    QPushButton* LaterBt;

private:
    void ShowPreview();

    TDraftChoice m_choice = TDraftChoice::Later;
    std::vector<QString> m_previews;
};

// Where restored drafts go.
struct TDraftTargets {
    std::array<TBasicEditorForm*, 3> Stages{}; // vertex, fragment, geometry
    // The canvas buffer editor of that number, null when there is none.
    std::function<TBasicEditorForm*(int)> Buffer;
    // Opens the project the drafts were written under (its scene is what the scene draft changed).
    std::function<bool(const QString&)> OpenProject;
    // Called once the project (or none) is in place, before the scene draft changes it.
    std::function<void()> SceneBaseline;
    // Puts a scene draft back, with the project's file name for its relative paths.
    std::function<bool(const std::string&, const QString&)> ApplyScene;
};

// The editor an editor's draft goes into; null for the scene and for a buffer that is not there.
TBasicEditorForm* DraftEditor(const TDraft& draft, const TDraftTargets& targets);
// What an editor's draft replaces: its file as it is on disk, or for a text never saved the text its editor
// starts with.
std::string DraftOriginal(const TDraft& draft, const TDraftTargets& targets);
// The drafts in the order they are shown and restored: the stages, the buffers, the scene.
std::vector<const TDraft*> OrderedDrafts(const TDraftSession& session);
void RestoreDrafts(const TDraftSession& session, const TDraftTargets& targets);
// Offers the orphans of `store`, newest first, until one is restored; Discard removes a session's drafts,
// Later keeps them for the next start. Returns whether drafts were restored.
bool OfferDrafts(const TDraftStore& store, const TDraftTargets& targets, QWidget* parent);
