// Shader projects through the real windows: saving and reopening the sources, the scene, the settings and
// the textures; the copies in the texture folder; damaged and old files; the name and overwrite questions.
#include "UiTest.h"

#include "core/uCanvasTemplates.h"
#include "gl/uProjectFile.h"
#include "gl/uglObjects.h"
#include "gl/uglTextureList.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/app/uMainForm.h"
#include "ui/app/uProjectCommands.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGeometryShaderEditorForm.h"
#include "ui/editing/uSynEdit.h"
#include "ui/editing/uVertexShaderEditorForm.h"
#include "ui/log/uLogForm.h"
#include "ui/render/uLivePreview.h"
#include "ui/render/uNewObjectForm.h"
#include "ui/render/uPostProcessingSettingsForm.h"
#include "ui/render/uRenderForm.h"
#include "ui/render/uTextureForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>

#include <fstream>

namespace {

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

void WriteImage(const std::filesystem::path& path, QColor colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(Q(path)));
}

QColor ImageColour(const std::filesystem::path& path)
{
    return QImage(Q(path)).pixelColor(0, 0);
}

// Answers the next message box with `button` and keeps its text.
void Answer(QMessageBox::StandardButton button, QString* text = nullptr)
{
    WhenModal<QMessageBox>([button, text](QMessageBox* box) {
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

// Fills in the next save dialog with `name` and accepts it; `then` arms the next answer.
void AnswerSaveDialog(const QString& name, std::function<void()> then = {})
{
    WhenModal<QFileDialog>([name, then](QFileDialog* dialog) {
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        if (then)
            then();
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

struct TProjectFixture : TRenderWindows {
    TempDir Folder;
    TempDir DataBase;
    TMainForm Main{DataBase.Path()};
    TRenderForm& Render = Form;
    TProjectCommands Projects{Main, {&Vertex, &Fragment, &Geometry}, Render};

    TProjectFixture() { EXPECT_TRUE(Render.Initialize()); }

    std::array<TBasicEditorForm*, 3> Editors() { return {&Vertex, &Fragment, &Geometry}; }

    // Each editor holds a text saved in a file of its own.
    void SaveSources()
    {
        const char* names[3] = {"a.vert", "a.frag", "a.geo"};
        const char* texts[3] = {"// vertex", "// fragment", "// geometry"};
        for (std::size_t i = 0; i < 3; ++i) {
            Editors()[i]->SetText(texts[i]);
            ASSERT_TRUE(Editors()[i]->SaveSourceFile(Q(Folder / names[i]), true));
        }
    }

    int LoadTexture(const std::filesystem::path& file)
    {
        Render.MakeCurrent();
        TglTextureList& list = Render.TextureList();
        const int slot = list.AddSlot();
        EXPECT_TRUE(list.LoadSlot(slot, file, false));
        return slot;
    }

    template <class T> T* Add(TSceneNode* parent = nullptr)
    {
        Render.MakeCurrent();
        auto object = std::make_unique<T>();
        T* raw = object.get();
        Render.AddObjectNode(parent ? parent : Render.Scene().Root(), std::move(object));
        return raw;
    }

    std::string Block()
    {
        TMemoryStream stream;
        Render.WriteToStream(stream);
        return stream.Bytes();
    }
};

} // namespace

TEST(Projects, SaveNewAndReopenRestoreScenesSourcesAndTextures)
{
    TProjectFixture f;
    f.SaveSources();
    WriteImage(f.Folder / "wood.png", QColor(120, 80, 40));
    WriteImage(f.Folder / "stone.png", QColor(90, 90, 90));
    f.LoadTexture(f.Folder / "wood.png");
    f.LoadTexture(f.Folder / "stone.png");
    auto* cube = f.Add<TglCube>();
    cube->Textures.at(0) = 1;
    f.Add<TglSphere>(f.Render.Scene().NodeAt(1));
    f.Add<TglLightObj>();
    f.Render.EnableLightCB->setChecked(true);
    f.Render.BackFaceCB->setCurrentIndex(0);
    f.Render.PostProcessBuffer()->SetWidth(320);
    const std::string block = f.Block();

    const auto project = f.Folder / "scene.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), false));
    EXPECT_EQ(f.Main.ProjectFileName, Q(project));
    // The folder holds the copies, the project the bare names.
    EXPECT_TRUE(std::filesystem::exists(f.Folder / "texture" / "wood.png"));
    EXPECT_TRUE(std::filesystem::exists(f.Folder / "texture" / "stone.png"));
    const std::string bytes = ReadFileBytes(project);
    EXPECT_NE(bytes.find("stone.png"), std::string::npos);
    EXPECT_EQ(bytes.find(f.Folder.Path().string() + "/wood.png"), std::string::npos);

    f.Projects.NewProject();
    EXPECT_TRUE(f.Main.ProjectFileName.isEmpty());
    EXPECT_EQ(f.Render.Scene().ObjectCount(), 0);
    EXPECT_EQ(f.Render.TextureList().Count(), 0);
    EXPECT_TRUE(f.Vertex.FileName.isEmpty());

    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    EXPECT_EQ(f.Main.ProjectFileName, Q(project));
    EXPECT_EQ(f.Block(), block);
    EXPECT_EQ(f.Render.Scene().ObjectCount(), 3);
    EXPECT_TRUE(f.Render.EnableLightCB->isChecked());
    EXPECT_EQ(f.Render.PostProcessBuffer()->Width(), 320);
    EXPECT_EQ(f.Vertex.Text(), "// vertex");
    EXPECT_EQ(f.Geometry.Text(), "// geometry");
    EXPECT_EQ(f.Fragment.FileName, Q(f.Folder / "a.frag"));
    EXPECT_FALSE(f.Fragment.Modified);
    ASSERT_EQ(f.Render.TextureList().Count(), 2);
    ASSERT_NE(f.Render.TextureList().Texture(1), nullptr);
    EXPECT_EQ(f.Render.TextureList().Texture(1)->FileName(), f.Folder / "texture" / "stone.png");
}

// A draft of the scene puts back what was changed after the project was saved, over the reopened project,
// without copying anything or touching the editors; bytes that do not read change nothing.
TEST(Projects, TheSceneStateOfADraftPutsBackTheUnsavedSceneOverItsProject)
{
    TProjectFixture f;
    f.SaveSources();
    WriteImage(f.Folder / "wood.png", QColor(120, 80, 40));
    f.LoadTexture(f.Folder / "wood.png");
    f.Add<TglCube>();
    const auto project = f.Folder / "scene.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), false));

    // Changed after the save: another object, the light, another texture (copied into the project's folder
    // as it is loaded, but not yet named by the project file).
    TempDir elsewhere;
    WriteImage(elsewhere / "stone.png", QColor(90, 90, 90));
    f.LoadTexture(elsewhere / "stone.png");
    f.Add<TglSphere>();
    f.Render.EnableLightCB->setChecked(true);
    const std::string changed = f.Block();
    const std::string state = f.Projects.SceneState();

    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    ASSERT_NE(f.Block(), changed);
    const std::string saved = f.Block();
    EXPECT_FALSE(f.Projects.ApplySceneState(state.substr(0, state.size() / 2), Q(project)));
    EXPECT_FALSE(f.Projects.ApplySceneState("no project", Q(project)));
    EXPECT_EQ(f.Block(), saved);

    ASSERT_TRUE(f.Projects.ApplySceneState(state, Q(project)));
    EXPECT_EQ(f.Block(), changed);
    EXPECT_EQ(f.Projects.SceneState(), state);
    ASSERT_EQ(f.Render.TextureList().Count(), 2);
    EXPECT_EQ(f.Render.TextureList().Texture(1)->FileName(), f.Folder / "texture" / "stone.png");
    EXPECT_EQ(f.Vertex.FileName, Q(f.Folder / "a.vert"));
    EXPECT_FALSE(f.Vertex.Modified);
}

// Only a switch that happened counts (drafts take the scene it leaves as saved): Abort to the save question
// or a damaged file leaves the unsaved scene as it was.
TEST(Projects, OnlyCompletedSwitchesCountAsWorkspaceChanges)
{
    TProjectFixture f;
    f.SaveSources();
    const auto project = f.Folder / "p.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), false));
    std::ofstream(f.Folder / "damaged.spr") << "Shadeforge-Shader-Project but not whole";
    f.Vertex.SetText("// changed");
    f.Vertex.Modified = true;

    int changes = f.Projects.WorkspaceChanges();
    Answer(QMessageBox::Abort);
    f.Projects.NewProject();
    EXPECT_EQ(f.Projects.WorkspaceChanges(), changes);
    EXPECT_EQ(f.Vertex.Text(), "// changed");
    Answer(QMessageBox::Abort);
    f.Projects.OpenProjectFile(Q(project));
    EXPECT_EQ(f.Projects.WorkspaceChanges(), changes);

    f.Vertex.Modified = false;
    WhenModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
    EXPECT_FALSE(f.Projects.ReadProject(Q(f.Folder / "damaged.spr")));
    EXPECT_EQ(f.Projects.WorkspaceChanges(), changes);
    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    EXPECT_EQ(f.Projects.WorkspaceChanges(), ++changes);
    f.Projects.NewProject();
    EXPECT_EQ(f.Projects.WorkspaceChanges(), ++changes);
    EXPECT_TRUE(f.Projects.NewCanvas());
    EXPECT_EQ(f.Projects.WorkspaceChanges(), ++changes);
}

TEST(Projects, EmptiedGeometryEditorGivesAnEmptyPathAndStaysEmpty)
{
    TProjectFixture f;
    f.SaveSources();
    f.Geometry.NewSource();
    f.Geometry.SetText("");
    const auto project = f.Folder / "p.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), false));
    TMemoryStream stream(ReadFileBytes(project));
    f.Render.MakeCurrent();
    EXPECT_EQ(ReadProjectData(stream).SourcePaths[2], "");

    f.Geometry.SetText("// typed but never saved");
    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    EXPECT_TRUE(f.Geometry.Text().isEmpty());
    EXPECT_TRUE(f.Geometry.FileName.isEmpty());
    EXPECT_FALSE(f.Geometry.Modified);
}

TEST(Projects, MissingSourceAndTextureKeepNumberingAndNeverPointAtAnotherFile)
{
    TProjectFixture f;
    f.SaveSources();
    WriteImage(f.Folder / "one.png", Qt::red);
    WriteImage(f.Folder / "two.png", Qt::green);
    f.LoadTexture(f.Folder / "one.png");
    f.LoadTexture(f.Folder / "two.png");
    const auto project = f.Folder / "p.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), false));
    std::filesystem::remove(f.Folder / "texture" / "one.png");
    std::filesystem::remove(f.Folder / "a.frag");

    f.Fragment.FileName = Q(f.Folder / "elsewhere.frag");
    QString warning;
    Answer(QMessageBox::Ok, &warning);
    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    EXPECT_TRUE(warning.contains("a.frag"));
    // The editor has no file behind it any more, so a later save cannot write over another one.
    EXPECT_TRUE(f.Fragment.FileName.isEmpty());
    EXPECT_TRUE(f.Fragment.Text().isEmpty());
    ASSERT_EQ(f.Render.TextureList().Count(), 2);
    EXPECT_EQ(f.Render.TextureList().Texture(0), nullptr);
    EXPECT_NE(f.Render.TextureList().Texture(1), nullptr);
}

TEST(Projects, OldVersionOpensNothingButBecomesTheProject)
{
    TProjectFixture f;
    f.SaveSources();
    f.Add<TglCube>();
    const std::string block = f.Block();
    TMemoryStream stream;
    WriteString(kProjectMagic, stream);
    WriteInt(99, stream);
    const auto project = f.Folder / "old.spr";
    WriteFileAtomically(project, stream.Bytes());
    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    EXPECT_EQ(f.Main.ProjectFileName, Q(project));
    EXPECT_EQ(f.Block(), block);
    EXPECT_EQ(f.Vertex.Text(), "// vertex");
}

TEST(Projects, DamagedFilesReportAndChangeNothing)
{
    TProjectFixture f;
    f.SaveSources();
    f.Add<TglCube>();
    const auto good = f.Folder / "good.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(good), false));
    const std::string bytes = ReadFileBytes(good);

    f.Add<TglSphere>();
    f.Vertex.SetText("// changed");
    const std::string block = f.Block();
    std::string wrongMagic = bytes;
    wrongMagic[5] = 'X';
    const std::string cases[] = {wrongMagic, bytes.substr(0, bytes.size() / 2), bytes.substr(0, 31),
                                 std::string("\xff\xff\xff\x7f", 4)};
    for (const std::string& damaged : cases) {
        const auto project = f.Folder / "damaged.spr";
        WriteFileAtomically(project, damaged);
        f.Main.ProjectFileName = "before";
        QString error;
        Answer(QMessageBox::Ok, &error);
        EXPECT_FALSE(f.Projects.ReadProject(Q(project)));
        EXPECT_TRUE(error.contains("damaged.spr"));
        EXPECT_TRUE(f.Main.ProjectFileName.isEmpty());
        EXPECT_EQ(f.Block(), block);
        EXPECT_EQ(f.Vertex.Text(), "// changed");
    }
    // A missing project file is a warning.
    QString warning;
    Answer(QMessageBox::Ok, &warning);
    EXPECT_FALSE(f.Projects.ReadProject(Q(f.Folder / "none.spr")));
    EXPECT_TRUE(warning.contains("none.spr"));
}

TEST(Projects, NoToOverwriteThenAnotherNameCountsAsSaved)
{
    TProjectFixture f;
    f.SaveSources();
    const auto taken = f.Folder / "taken.spr";
    WriteFileAtomically(taken, "keep me");
    // The name "taken" gets ".spr"; No to replacing it asks again, and "fresh" is where the project goes.
    AnswerSaveDialog(Q(f.Folder / "taken"), [&] {
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            AnswerSaveDialog(Q(f.Folder / "fresh.SPR"));
            box->button(QMessageBox::No)->click();
        });
    });
    EXPECT_TRUE(f.Projects.SaveProject());
    EXPECT_EQ(ReadFileBytes(taken), "keep me");
    EXPECT_EQ(f.Main.ProjectFileName, Q(f.Folder / "fresh.SPR"));
    EXPECT_TRUE(std::filesystem::exists(f.Folder / "fresh.SPR"));

    // Yes to the save question, then no project name: the new project stops and nothing changes.
    f.Main.ProjectFileName.clear();
    f.Add<TglCube>();
    f.Vertex.Modified = true;
    Answer(QMessageBox::Yes);
    WhenModal<QFileDialog>(
        [](QFileDialog* dialog) { QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection); });
    f.Projects.NewProject();
    EXPECT_EQ(f.Render.Scene().ObjectCount(), 1);
    EXPECT_EQ(f.Vertex.Text(), "// vertex");
}

TEST(Projects, FailedSaveReportsAndChangesNothing)
{
    TProjectFixture f;
    f.SaveSources();
    f.Add<TglCube>();
    const auto good = f.Folder / "good.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(good), false));
    const std::string before = ReadFileBytes(good);
    // A folder that is a file cannot take a project, whoever runs the test.
    WriteFileAtomically(f.Folder / "plain", "a file");
    QString error;
    Answer(QMessageBox::Ok, &error);
    EXPECT_FALSE(f.Projects.WriteProject(Q(f.Folder / "plain" / "p.spr"), false));
    EXPECT_TRUE(error.contains("p.spr"));
    EXPECT_EQ(f.Main.ProjectFileName, Q(good));
    EXPECT_EQ(ReadFileBytes(good), before);
    EXPECT_EQ(f.Render.Scene().ObjectCount(), 1);

    // A source that cannot be saved stops the project save, so the project never names a stale file.
    f.Fragment.FileName = Q(f.Folder / "plain" / "a.frag");
    f.Fragment.Modified = true;
    Answer(QMessageBox::Ok);
    EXPECT_FALSE(f.Projects.SaveProject());
    EXPECT_EQ(ReadFileBytes(good), before);
}

TEST(Projects, SavingTwiceKeepsEveryImageAndSameNamedImagesKeepApart)
{
    TProjectFixture f;
    f.SaveSources();
    std::filesystem::create_directories(f.Folder / "x");
    std::filesystem::create_directories(f.Folder / "y");
    WriteImage(f.Folder / "x" / "wood.png", QColor(200, 0, 0));
    WriteImage(f.Folder / "y" / "wood.png", QColor(0, 0, 200));
    f.LoadTexture(f.Folder / "x" / "wood.png");
    f.LoadTexture(f.Folder / "y" / "wood.png");
    const auto project = f.Folder / "p.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), false));
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), true));

    const auto folder = f.Folder / "texture";
    EXPECT_EQ(ImageColour(folder / "wood.png"), QColor(200, 0, 0));
    EXPECT_EQ(ImageColour(folder / "wood(2).png"), QColor(0, 0, 200));
    TglTextureList& list = f.Render.TextureList();
    EXPECT_EQ(list.Texture(0)->FileName(), folder / "wood.png");
    EXPECT_EQ(list.Texture(1)->FileName(), folder / "wood(2).png");

    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    EXPECT_EQ(list.Texture(1)->FileName(), folder / "wood(2).png");
    // A different file of that name, used by no slot, is replaced.
    WriteImage(f.Folder / "stone.png", Qt::green);
    WriteImage(folder / "stone.png", Qt::yellow);
    list.TextureFolder.clear(); // loaded as before there was a project: the image stays outside
    f.LoadTexture(f.Folder / "stone.png");
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), true));
    EXPECT_EQ(ImageColour(folder / "stone.png"), QColor(Qt::green));
    EXPECT_FALSE(std::filesystem::exists(folder / "stone(2).png"));
}

// New canvas: animated shaders in the editors, a canvas in the render window, and a live run that
// moves; the mode goes into the project and comes back, while older files open as scenes.
TEST(Projects, ANewCanvasMovesAtOnceAndIsSavedAsACanvas)
{
    TProjectFixture f;
    f.Add<TglCube>();
    TLivePreview live(f.Render, f.Editors(), Q(f.Folder / "live.ini"));
    ASSERT_TRUE(f.Projects.NewCanvas());
    EXPECT_EQ(f.Vertex.SynEdit->toPlainText(), QString(kCanvasVertexTemplate));
    EXPECT_EQ(f.Fragment.SynEdit->toPlainText(), QString(kCanvasFragmentTemplate));
    EXPECT_TRUE(f.Geometry.Text().isEmpty());
    EXPECT_FALSE(f.Fragment.Modified);
    EXPECT_EQ(f.Render.Mode(), TSceneMode::Canvas);
    EXPECT_EQ(f.Render.ModeCB->currentIndex(), 1);
    EXPECT_EQ(f.Render.Scene().ObjectCount(), 0);
    EXPECT_FALSE(f.Render.ObjectsVST->isVisibleTo(&f.Render));

    live.SetEnabled(true);
    live.Run();
    ASSERT_TRUE(f.Render.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Render));
    const QImage first = f.Render.GrabFrame();
    ASSERT_FALSE(first.isNull());
    QTest::qWait(300);
    const QImage later = f.Render.GrabFrame();
    const QPoint middle(first.width() / 2, first.height() / 2);
    EXPECT_NE(first.pixelColor(middle), QColor(Qt::black));
    EXPECT_NE(first.pixelColor(middle), later.pixelColor(middle)); // u_time moves the colours
    f.Render.hide();

    // A uniform of the shader's own keeps its value through the project.
    f.Fragment.SetText("uniform float level; // 0.25\nvoid main() { gl_FragColor = vec4(level); }\n");
    ASSERT_TRUE(f.Fragment.SaveSourceFile(Q(f.Folder / "level.frag"), true));
    f.Render.CompileProgram();
    ASSERT_TRUE(f.Render.UniformValues.Set("level", {0.75, 0, 0, 0}));

    const auto project = f.Folder / "canvas.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), false));
    f.Projects.NewProject();
    EXPECT_EQ(f.Render.Mode(), TSceneMode::Scene);
    EXPECT_TRUE(f.Render.ObjectsVST->isVisibleTo(&f.Render));
    EXPECT_TRUE(f.Render.UniformValues.Uniforms().empty());
    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    EXPECT_EQ(f.Render.Mode(), TSceneMode::Canvas);
    f.Render.CompileProgram();
    ASSERT_NE(f.Render.UniformValues.Find("level"), nullptr);
    EXPECT_DOUBLE_EQ(f.Render.UniformValues.Find("level")->Value[0], 0.75);

    // A file of the version before the settings block opens as a scene, whatever was shown before; one
    // with settings this program does not know still opens.
    const auto write = [&](std::int32_t version,
                           const std::vector<std::pair<std::string, std::string>>* settings) {
        TMemoryStream stream;
        WriteString(kProjectMagic, stream);
        WriteInt(version, stream);
        for (int i = 0; i < 3; ++i)
            WriteString("", stream);
        f.Render.WriteToStream(stream);
        f.Render.TextureList().WriteTextureBlock(stream, (f.Folder / "texture").string() + "/");
        if (settings)
            WriteProjectSettings(stream, *settings);
        const auto file = f.Folder / ("v" + std::to_string(version) + ".spr");
        WriteFileAtomically(file, stream.Bytes());
        return file;
    };
    ASSERT_TRUE(f.Projects.ReadProject(Q(write(100, nullptr))));
    EXPECT_EQ(f.Render.Mode(), TSceneMode::Scene);
    const std::vector<std::pair<std::string, std::string>> newer = {{"later", "x"}, {"mode", "canvas"}};
    ASSERT_TRUE(f.Projects.ReadProject(Q(write(101, &newer))));
    EXPECT_EQ(f.Render.Mode(), TSceneMode::Canvas);
}
