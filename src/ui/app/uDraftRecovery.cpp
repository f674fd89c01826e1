/*
 * Turns the drafts of an ended run back into editor contents and a scene. OfferDrafts walks the
 * orphaned sessions and shows a TRestoreDraftsDialog for each until one is restored; the dialog
 * compares drafts with their originals through DraftOriginal. RestoreDrafts then works in a fixed
 * order: project, scene baseline, scene draft, editor texts. OrderedDrafts gives the dialog and
 * the restore the same sequence, and DraftEditor maps a draft's item to its editor.
 */
#include "ui/app/uDraftRecovery.h"

#include "core/language/uStream.h"
#include "ui/common/uFormUtils.h"
#include "ui/common/uTextCodec.h"
#include "ui/editing/uBasicEditorForm.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Limits the preview; the list itself shows just the first of these lines.
constexpr int kPreviewLines = 8;

// The sort key of a draft. For the three stages it is also the index into TDraftTargets::Stages,
// so 0 to 2 must stay in that array's order. Buffers follow from 3 (buffer 2 gives 5), and what is
// neither stage nor buffer comes last.
int ItemOrder(const std::string& item)
{
    if (item == "vertex")
        return 0;
    if (item == "fragment")
        return 1;
    if (item == "geometry")
        return 2;
    if (const std::optional<int> buffer = DraftBufferNumber(item))
        return 3 + *buffer;
    return 1000; // the scene
}

QString ItemCaption(const std::string& item)
{
    if (item == "vertex")
        return StringText(54, "Vertex shader");
    if (item == "fragment")
        return StringText(55, "Fragment shader");
    if (item == "geometry")
        return StringText(56, "Geometry shader");
    // Letters start at A for buffer 0 and wrap after Z: buffer 1 is B, and so is buffer 27.
    if (const std::optional<int> buffer = DraftBufferNumber(item))
        return WithName(NamedText("DRAFTS_BUFFER", "Buffer %s"), QString(QChar('A' + *buffer % 26)));
    return NamedText("DRAFTS_SCENE", "Scene and uniforms");
}

} // namespace

// The pointers lead into session.Drafts, so the session must outlive the result and its vector
// must not change meanwhile.
std::vector<const TDraft*> OrderedDrafts(const TDraftSession& session)
{
    std::vector<const TDraft*> drafts;
    for (const TDraft& draft : session.Drafts)
        drafts.push_back(&draft);
    std::stable_sort(drafts.begin(), drafts.end(), [](const TDraft* a, const TDraft* b) {
        return ItemOrder(a->Item) < ItemOrder(b->Item);
    });
    return drafts;
}

TBasicEditorForm* DraftEditor(const TDraft& draft, const TDraftTargets& targets)
{
    if (draft.Item == "vertex" || draft.Item == "fragment" || draft.Item == "geometry")
        return targets.Stages[static_cast<std::size_t>(ItemOrder(draft.Item))];
    // The callback is asked anew at each call, so the answer depends on which buffers exist at
    // that moment.
    if (const std::optional<int> buffer = DraftBufferNumber(draft.Item); buffer && targets.Buffer)
        return targets.Buffer(*buffer);
    return nullptr;
}

std::string DraftOriginal(const TDraft& draft, const TDraftTargets& targets)
{
    // A recorded file name decides alone: when that file cannot be read the original is empty, not
    // the editor's default source.
    if (!draft.FileName.empty()) {
        try {
            return ReadFileBytes(draft.FileName);
        } catch (const EShadeforge&) {
            // A file that is gone or unreadable: the draft's own first lines show what it holds.
            return {};
        }
    }
    const TBasicEditorForm* editor = DraftEditor(draft, targets);
    return editor ? editor->DefaultSource().toStdString() : std::string();
}

TRestoreDraftsDialog::TRestoreDraftsDialog(const TDraftSession& session,
                                           const std::function<std::string(const TDraft&)>& originalOf,
                                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName("RestoreDraftsDialog");
    setWindowTitle(NamedText("DRAFTS_CAPTION", "Recover unsaved work"));
    auto* layout = new QVBoxLayout(this);
    TextLab = new QLabel(NamedText("DRAFTS_TEXT", "Shadeforge ended without saving this work. Drafts of it "
                                                  "were kept:"),
                         this);
    TextLab->setWordWrap(true);
    layout->addWidget(TextLab);

    DraftList = new QTreeWidget(this);
    DraftList->setObjectName("DraftList");
    DraftList->setRootIsDecorated(false);
    DraftList->setHeaderLabels({NamedText("DRAFTS_ITEM", "Draft"), NamedText("DRAFTS_FILE", "File"),
                                NamedText("DRAFTS_TIME", "Written"),
                                NamedText("DRAFTS_CHANGES", "First changed lines")});
    // Rows and m_previews grow together in this loop, so a row's index is also the index of its
    // preview. ShowPreview relies on that; sorting the list or skipping a row in one of the two
    // would show the wrong text.
    for (const TDraft* draft : OrderedDrafts(session)) {
        QString file, changes, preview;
        // The body of a scene draft is state bytes, not source lines, so a fixed description
        // stands in for the changed lines.
        if (draft->Item == "scene") {
            file = QString::fromStdString(draft->ProjectFileName);
            changes = NamedText("DRAFTS_SCENE_CHANGES", "Objects, switches, textures and uniform values");
            preview = changes;
        } else {
            file = draft->FileName.empty() ? NamedText("DRAFTS_UNSAVED", "unsaved")
                                           : QString::fromStdString(draft->FileName);
            // The original is fetched while the dialog is being built, once for each editor draft.
            // Without a callback the draft is compared with empty text.
            const TChangedLines changed = FirstChangedLines(
                draft->Body, originalOf ? originalOf(*draft) : std::string(), kPreviewLines);
            QStringList lines;
            // Numbers the lines as in the draft: with FirstLine 12, the third entry reads "14:
            // ...". The source text is put in by the last arg(), so a "%1" within it is not taken
            // for a placeholder.
            for (std::size_t i = 0; i < changed.Lines.size(); ++i)
                lines << QStringLiteral("%1: %2")
                             .arg(changed.FirstLine + static_cast<int>(i))
                             .arg(QString::fromStdString(changed.Lines[i]));
            // value(0) gives an empty string when no line differs, where indexing would fail.
            changes = lines.value(0);
            preview = lines.join('\n');
        }
        const QString time =
            QDateTime::fromMSecsSinceEpoch(draft->WrittenAtMs).toString("yyyy-MM-dd hh:mm:ss");
        auto* row = new QTreeWidgetItem(DraftList, {ItemCaption(draft->Item), file, time, changes});
        row->setToolTip(1, file);
        m_previews.push_back(preview);
    }
    // The fourth column is left out because the header stretches its last section over the
    // remaining width.
    for (int column = 0; column < 3; ++column)
        DraftList->resizeColumnToContents(column);
    layout->addWidget(DraftList, 2);

    Preview = new QPlainTextEdit(this);
    Preview->setObjectName("DraftPreview");
    Preview->setReadOnly(true);
    Preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    Preview->setFont(QFont(QStringLiteral("Monospace")));
    layout->addWidget(Preview, 1);

    auto* buttons = new QDialogButtonBox(this);
    RestoreBt = buttons->addButton(NamedText("DRAFTS_RESTORE", "&Restore"), QDialogButtonBox::AcceptRole);
    DiscardBt =
        buttons->addButton(NamedText("DRAFTS_DISCARD", "&Discard"), QDialogButtonBox::DestructiveRole);
    LaterBt = buttons->addButton(NamedText("DRAFTS_LATER", "&Later"), QDialogButtonBox::RejectRole);
    RestoreBt->setDefault(true);
    layout->addWidget(buttons);
    // The choice is stored before the dialog closes. Restore and Discard both end in accept(), so
    // the dialog's result code cannot tell them apart and callers read Choice(). Closing by Escape
    // or the window frame leaves the initial Later.
    const auto choose = [this](TDraftChoice choice) {
        m_choice = choice;
        choice == TDraftChoice::Later ? reject() : accept();
    };
    connect(RestoreBt, &QPushButton::clicked, this, [choose] { choose(TDraftChoice::Restore); });
    connect(DiscardBt, &QPushButton::clicked, this, [choose] { choose(TDraftChoice::Discard); });
    connect(LaterBt, &QPushButton::clicked, this, [choose] { choose(TDraftChoice::Later); });

    // Connected before the first row is selected, so that this selection already fills the
    // preview.
    connect(DraftList, &QTreeWidget::currentItemChanged, this, &TRestoreDraftsDialog::ShowPreview);
    if (DraftList->topLevelItemCount() > 0)
        DraftList->setCurrentItem(DraftList->topLevelItem(0));
    // Room for long file names, yet within the screen at any scale.
    QSize size(760, 440);
    // Width and height are limited separately: with 800 x 600 available, three quarters are 600 x
    // 450, and the dialog becomes 600 x 440.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 3 / 4);
    resize(size);
}

void TRestoreDraftsDialog::ShowPreview()
{
    // Without a current item the index is -1, and the preview is cleared.
    const int row = DraftList->indexOfTopLevelItem(DraftList->currentItem());
    Preview->setPlainText(row >= 0 && row < static_cast<int>(m_previews.size()) ? m_previews[row]
                                                                                : QString());
}

void RestoreDrafts(const TDraftSession& session, const TDraftTargets& targets)
{
    const std::vector<const TDraft*> drafts = OrderedDrafts(session);
    // The project the work belonged to comes first, so a later project save keeps what was saved of it.
    QString project;
    // The last draft that names a project wins. The scene is sorted last, so its project takes
    // precedence over those of the editors.
    for (const TDraft* draft : drafts)
        if (!draft->ProjectFileName.empty())
            project = QString::fromStdString(draft->ProjectFileName);
    // A project file that is gone is not opened, but the drafts are still restored and its name is
    // still passed on to ApplyScene.
    if (!project.isEmpty() && QFileInfo(project).isFile() && targets.OpenProject)
        targets.OpenProject(project);
    // Taken after the scene draft, the baseline would already contain its changes, and they would
    // look saved.
    if (targets.SceneBaseline)
        targets.SceneBaseline();
    for (const TDraft* draft : drafts)
        if (draft->Item == "scene" && targets.ApplyScene)
            targets.ApplyScene(draft->Body, project);

    // Editors come after the project and the scene, so buffers are looked up as those two steps
    // left them. A draft without an editor is passed over.
    for (const TDraft* draft : drafts) {
        TBasicEditorForm* editor = DraftEditor(*draft, targets);
        if (!editor)
            continue;
        const QString file = QString::fromStdString(draft->FileName);
        // The editor takes up its file again (name, encoding, watch), then the draft's text over it.
        if (!file.isEmpty() && QFileInfo(file).isFile())
            editor->LoadSourceFile(file);
        else
            editor->NewSource();
        // The text goes in after the file was loaded or the editor reset, as either would replace
        // it. The flag is set after that, so the editor counts as unsaved whatever those calls did
        // to it.
        editor->SetText(QString::fromStdString(draft->Body));
        editor->Modified = true;
        editor->UpdateStatusPanel(1);
    }
}

bool OfferDrafts(const TDraftStore& store, const TDraftTargets& targets, QWidget* parent)
{
    // Orphans() returns its own list, so discarding a folder inside the loop does not disturb the
    // iteration. Sessions behind a restored one are not shown in this run and stay on disk.
    for (const TDraftSession& session : store.Orphans()) {
        TRestoreDraftsDialog dialog(
            session, [&targets](const TDraft& draft) { return DraftOriginal(draft, targets); }, parent);
        dialog.exec();
        switch (dialog.Choice()) {
        case TDraftChoice::Restore:
            RestoreDrafts(session, targets);
            // What was restored lives on as this run's modified editors, drafted anew from here on.
            TDraftStore::Discard(session.Folder);
            return true;
        case TDraftChoice::Discard:
            TDraftStore::Discard(session.Folder);
            break;
        case TDraftChoice::Later:
            break;
        }
    }
    return false;
}
