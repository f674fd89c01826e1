// Drafts of unsaved work: written a moment after a change and not again while nothing changes, gone once
// saved; sessions of running instances are never offered, those of gone ones are; the recovery dialog's
// three answers, and a restore that puts each draft into its own editor, marked modified.
#include "UiTest.h"

#include "support/TempDir.h"
#include "ui/app/uDraftKeeper.h"
#include "ui/app/uDraftRecovery.h"
#include "ui/app/uDraftStore.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGeometryShaderEditorForm.h"
#include "ui/editing/uSynEdit.h"
#include "ui/editing/uVertexShaderEditorForm.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

QString Q(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

fs::path DraftFile(const TDraftStore& store, const std::string& item)
{
    return fs::path(store.SessionFolder().toStdString()) / (item + ".draft");
}

TDraft Draft(const std::string& item, const std::string& file, const std::string& body)
{
    return {item, file, "", 1'700'000'000'000, body};
}

class Drafts : public ::testing::Test {
protected:
    TempDir state;
    TempDir files;
    QString draftsFolder = Q(state / "drafts");
};

} // namespace

TEST_F(Drafts, AreWrittenAfterAChangeOnlyOnceAndRemovedWhenSaved)
{
    TDraftStore store(draftsFolder, "/run/user/test");
    ASSERT_TRUE(store.Open());
    // Only the user may look into the drafts.
    EXPECT_EQ(fs::status(store.SessionFolder().toStdString()).permissions() & fs::perms::all,
              fs::perms::owner_all);

    TVertexShaderEditorForm vertex(nullptr);
    TFragmentShaderEditorForm fragment(nullptr);
    ASSERT_TRUE(ShowActive(vertex));
    std::string scene = "saved scene";
    TDraftKeeper keeper(store);
    keeper.SetInterval(30);
    keeper.Sources = [&] {
        return std::vector<TDraftKeeper::TSource>{{"vertex", &vertex}, {"fragment", &fragment}};
    };
    keeper.SceneState = [&] { return scene; };
    keeper.ProjectFileName = [&] { return Q(files / "p.spr"); };
    keeper.TakeSceneAsSaved();
    keeper.Start();

    // Nothing changed: nothing written.
    QTest::qWait(150);
    EXPECT_FALSE(fs::exists(DraftFile(store, "vertex")));
    EXPECT_FALSE(fs::exists(DraftFile(store, "fragment")));
    EXPECT_FALSE(fs::exists(DraftFile(store, "scene")));

    vertex.SynEdit->setFocus();
    QTest::keyClicks(vertex.SynEdit, "// kept");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(DraftFile(store, "vertex")); }));
    TDraft written = DecodeDraft(ReadAll(DraftFile(store, "vertex")));
    EXPECT_EQ(written.Body, vertex.Text().toStdString());
    EXPECT_NE(written.Body.find("// kept"), std::string::npos);
    EXPECT_EQ(written.FileName, "");
    EXPECT_EQ(written.ProjectFileName, (files / "p.spr").string());
    EXPECT_FALSE(fs::exists(DraftFile(store, "fragment"))) << "an unmodified editor has no draft";

    // Taken away behind the keeper's back: as long as nothing changes it is not written again.
    fs::remove(DraftFile(store, "vertex"));
    QTest::qWait(150);
    EXPECT_FALSE(fs::exists(DraftFile(store, "vertex")));
    QTest::keyClicks(vertex.SynEdit, "!");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(DraftFile(store, "vertex")); }));

    // A changed scene is drafted; back as saved, its draft goes.
    scene = "moved cube";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(DraftFile(store, "scene")); }));
    EXPECT_EQ(DecodeDraft(ReadAll(DraftFile(store, "scene"))).Body, "moved cube");
    scene = "saved scene";
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(DraftFile(store, "scene")); }));

    // Saving the editor removes its draft at the next check.
    ASSERT_TRUE(vertex.SaveSourceFile(Q(files / "a.vert"), false));
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(DraftFile(store, "vertex")); }));

    // A clean end takes the session away.
    const fs::path session = store.SessionFolder().toStdString();
    store.Close();
    EXPECT_FALSE(fs::exists(session));
}

TEST_F(Drafts, OnlySessionsOfGoneInstancesInTheSameRuntimeFolderAreOffered)
{
    TDraftStore running(draftsFolder, "/run/user/a");
    ASSERT_TRUE(running.Open());
    ASSERT_TRUE(running.Write(Draft("vertex", "", "running")));

    TDraftStore gone(draftsFolder, "/run/user/a");
    ASSERT_TRUE(gone.Open());
    ASSERT_TRUE(gone.Write(Draft("fragment", "", "gone")));
    TDraftStore elsewhere(draftsFolder, "/run/user/b");
    ASSERT_TRUE(elsewhere.Open());
    ASSERT_TRUE(elsewhere.Write(Draft("vertex", "", "other runtime folder")));
    // A lock nobody holds, as a killed instance's becomes: its folder is an orphan.
    const fs::path goneFolder = gone.SessionFolder().toStdString();
    fs::remove(goneFolder / "owner.lock");
    // Damage beside a good draft is passed over.
    std::ofstream(goneFolder / "geometry.draft") << "not a draft";
    std::ofstream(goneFolder / "vertex.draft", std::ios::binary)
        << EncodeDraft(Draft("fragment", "", "renamed"));
    // An empty folder of a gone instance offers nothing and is tidied away.
    fs::create_directories(goneFolder.parent_path() / "1-1");

    TDraftStore starting(draftsFolder, "/run/user/a");
    ASSERT_TRUE(starting.Open());
    const std::vector<TDraftSession> orphans = starting.Orphans();
    ASSERT_EQ(orphans.size(), 1u);
    EXPECT_EQ(orphans[0].Folder.toStdString(), goneFolder.string());
    ASSERT_EQ(orphans[0].Drafts.size(), 1u);
    EXPECT_EQ(orphans[0].Drafts[0].Body, "gone");
    EXPECT_FALSE(fs::exists(goneFolder.parent_path() / "1-1"));
    EXPECT_TRUE(elsewhere.Orphans().empty());
}

TEST_F(Drafts, TheDialogsAnswersRestoreDiscardOrKeep)
{
    std::ofstream(files / "a.vert") << "void main()\n{\n    gl_Position = ftransform();\n}\n";
    const std::string draftText = "void main()\n{\n    gl_Position = gl_Vertex * 2.0;\n}\n";
    const auto makeOrphan = [&] {
        TDraftStore killed(draftsFolder, "/run/user/a");
        EXPECT_TRUE(killed.Open());
        EXPECT_TRUE(killed.Write(Draft("vertex", (files / "a.vert").string(), draftText)));
        // Never saved: compared with the text a new geometry editor starts with.
        EXPECT_TRUE(killed.Write(Draft("geometry", "", "void main(void)\n{\n    EmitVertex();\n}\n")));
        EXPECT_TRUE(killed.Write(Draft("buffer-1", "", "// buffer B\n")));
        fs::remove(fs::path(killed.SessionFolder().toStdString()) / "owner.lock");
        const QString folder = killed.SessionFolder();
        // Leaves without Close, as a killed run does; the lock was released above.
        return folder;
    };

    TVertexShaderEditorForm vertex(nullptr);
    TFragmentShaderEditorForm fragment(nullptr);
    TGeometryShaderEditorForm geometry(nullptr);
    TFragmentShaderEditorForm bufferB(nullptr);
    fragment.SetText("untouched");
    fragment.Modified = false;
    TDraftTargets targets;
    targets.Stages = {&vertex, &fragment, &geometry};
    targets.Buffer = [&](int number) -> TBasicEditorForm* { return number == 1 ? &bufferB : nullptr; };
    TDraftStore starting(draftsFolder, "/run/user/a");
    ASSERT_TRUE(starting.Open());

    struct Case {
        const char* Name;
        QPushButton* TRestoreDraftsDialog::*Button;
        bool Restored;
        bool Kept;
    };
    for (const Case& c : {Case{"Later", &TRestoreDraftsDialog::LaterBt, false, true},
                          Case{"Discard", &TRestoreDraftsDialog::DiscardBt, false, false},
                          Case{"Restore", &TRestoreDraftsDialog::RestoreBt, true, false}}) {
        SCOPED_TRACE(c.Name);
        const QString folder = makeOrphan();
        std::vector<QStringList> rows;
        QString preview;
        WhenModal<TRestoreDraftsDialog>([&](TRestoreDraftsDialog* dialog) {
            for (int i = 0; i < dialog->DraftList->topLevelItemCount(); ++i) {
                QStringList row;
                for (int column = 0; column < 4; ++column)
                    row << dialog->DraftList->topLevelItem(i)->text(column);
                rows.push_back(row);
            }
            preview = dialog->Preview->toPlainText();
            QTest::mouseClick(dialog->*c.Button, Qt::LeftButton);
        });
        EXPECT_EQ(OfferDrafts(starting, targets, nullptr), c.Restored);
        // Each draft with its editor, its file or "unsaved", and where it first differs.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0][0], "Vertex shader");
        EXPECT_EQ(rows[0][1], Q(files / "a.vert"));
        EXPECT_EQ(rows[0][3], "3:     gl_Position = gl_Vertex * 2.0;");
        EXPECT_EQ(rows[1][0], "Geometry shader");
        EXPECT_EQ(rows[1][1], "unsaved");
        EXPECT_EQ(rows[1][3], "3:     EmitVertex();");
        EXPECT_EQ(rows[2][0], "Buffer B");
        EXPECT_TRUE(preview.startsWith("3:     gl_Position = gl_Vertex * 2.0;\n4: }"));
        EXPECT_EQ(fs::exists(folder.toStdString()), c.Kept);
        if (c.Kept)
            TDraftStore::Discard(folder);
    }

    // Restored into their own editors, marked modified; the file on disk is as it was.
    EXPECT_EQ(vertex.Text().toStdString(), draftText);
    EXPECT_EQ(vertex.FileName, Q(files / "a.vert"));
    EXPECT_TRUE(vertex.Modified);
    EXPECT_EQ(ReadAll(files / "a.vert"), "void main()\n{\n    gl_Position = ftransform();\n}\n");
    // (Never saved, they keep the line breaks a new editor writes.)
    EXPECT_EQ(geometry.SynEdit->toPlainText(), "void main(void)\n{\n    EmitVertex();\n}\n");
    EXPECT_TRUE(geometry.FileName.isEmpty());
    EXPECT_TRUE(geometry.Modified);
    EXPECT_EQ(bufferB.SynEdit->toPlainText(), "// buffer B\n");
    EXPECT_TRUE(bufferB.Modified);
    EXPECT_EQ(fragment.Text(), "untouched");
    EXPECT_FALSE(fragment.Modified);
}
