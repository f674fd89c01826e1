// The workspace on the real driver: the editors in the main window's centre, the render window's parts
// in docks beside them, a preview that never blocks, the start page, the full screen and the layout kept
// per screen setup.
#include "UiTest.h"

#include "core/language/uglslData.h"
#include "support/DropFiles.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/app/uMainForm.h"
#include "ui/app/uProjectCommands.h"
#include "ui/app/uStartPage.h"
#include "ui/app/uWorkspace.h"
#include "ui/common/uWindowPlacements.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uSynEdit.h"
#include "ui/render/uChannelsPanel.h"
#include "ui/render/uLivePreview.h"
#include "ui/render/uPreviewPart.h"
#include "ui/render/uRenderPanel.h"
#include "ui/render/uSceneTreePart.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QPushButton>

#include <fstream>
#include <sstream>

namespace {

std::filesystem::path DataBase()
{
    return GetGlslData().Strings.LanguageDirectory().parent_path();
}

void RemoveKeptFiles()
{
    std::filesystem::remove(DataBase() / "data" / "settings.dat");
    std::filesystem::remove(DataBase() / "data" / "placements.txt");
}

// The canvas's time shows in its colour, so two frames a while apart differ.
const char* kTimeFragment = "#version 110\n"
                            "uniform float u_time;\n"
                            "void main() {\n"
                            "  gl_FragColor = vec4(fract(u_time), 0.5, 0.0, 1.0);\n"
                            "}\n";

// The program's windows as start-up links them, with the main window in the workspace.
struct TWorkspaceFixture : TRenderWindows {
    TempDir Dir;
    std::unique_ptr<TMainForm> Main;
    TEditorsForm EditorsForm;
    std::unique_ptr<TWorkspace> Workspace;
    std::unique_ptr<TLivePreview> Live;
    std::unique_ptr<TProjectCommands> Projects;

    TWorkspaceFixture()
    {
        Main = std::make_unique<TMainForm>(DataBase());
        Main->AttachWindows(&EditorsForm, {&Vertex, &Fragment, &Geometry}, &Log);
        Form.ProjectFileName = [this] { return Main->ProjectFileName; };
        Form.EnableCompileCommands = [this](bool on) { Main->EnableCompileCommands(on); };
        EXPECT_TRUE(Form.Initialize());
        Live = std::make_unique<TLivePreview>(Form,
                                              std::array<TBasicEditorForm*, 3>{&Vertex, &Fragment, &Geometry},
                                              QString::fromStdString((Dir / "live.ini").string()));
        Projects = std::make_unique<TProjectCommands>(
            *Main, std::array<TBasicEditorForm*, 3>{&Vertex, &Fragment, &Geometry}, Form);
        Main->OnRun = [this] { Live->Run(); };
        Main->UpdateCommandStates();
        Main->EnableCompileCommands(Form.ContextReady);
        Workspace = std::make_unique<TWorkspace>(*Main, Form);
        Main->OnEditorViewModeChanged = [this](int mode) {
            if (mode == 3)
                Workspace->Enter();
            else
                Workspace->Leave();
        };
        if (Main->EditorViewMode == 3)
            Workspace->Enter();
        Main->resize(1280, 720);
        EXPECT_TRUE(ShowActive(*Main));
    }
    ~TWorkspaceFixture()
    {
        Workspace.reset();
        Projects.reset();
        Live.reset();
        // The editors and the log are the fixture's own: no window they were docked into may free them.
        for (QWidget* window : std::initializer_list<QWidget*>{&Vertex, &Fragment, &Geometry, &Log})
            window->setParent(nullptr);
    }

    // Whether the panel's frames change over `milliseconds`.
    bool FramesChange(int milliseconds = 400)
    {
        const QImage first = Form.GrabFrame();
        QTest::qWait(milliseconds);
        const QImage second = Form.GrabFrame();
        return !first.isNull() && !second.isNull() && first != second;
    }
};

class Workspace : public ::testing::Test {
protected:
    void SetUp() override { RemoveKeptFiles(); }
    void TearDown() override { RemoveKeptFiles(); }
};

} // namespace

TEST_F(Workspace, AFirstStartHoldsEditorsPreviewLogAndGroupsInOneWindow)
{
    TWorkspaceFixture f;
    ASSERT_EQ(f.Main->EditorViewMode, 3);
    const TRenderParts parts = f.Form.Parts();
    EXPECT_EQ(f.Workspace->PreviewDock->widget(), parts.Preview);
    EXPECT_EQ(f.Workspace->SceneDock->widget(), parts.Scene);
    EXPECT_TRUE(f.Workspace->PreviewDock->isVisible());
    EXPECT_TRUE(f.Workspace->SceneDock->isVisible());
    EXPECT_TRUE(f.Main->LogDock->isVisible());
    EXPECT_EQ(f.Log.parentWidget(), f.Main->LogDock->widget());
    EXPECT_EQ(f.Fragment.parentWidget(), f.EditorsForm.Page(ssFragment));
    EXPECT_TRUE(f.EditorsForm.isVisible());
    EXPECT_FALSE(f.Form.isVisible());
    // Every dock has its item in View > Panels.
    for (QDockWidget* dock : f.Main->findChildren<QDockWidget*>())
        EXPECT_TRUE(f.Main->DocksItem->actions().contains(dock->toggleViewAction()))
            << dock->objectName().toStdString();
    // Nothing side by side covers another: the preview lies right of the editors.
    const QRect editors(f.EditorsForm.mapTo(f.Main.get(), QPoint()), f.EditorsForm.size());
    const QRect preview(f.Workspace->PreviewDock->mapTo(f.Main.get(), QPoint()),
                        f.Workspace->PreviewDock->size());
    EXPECT_FALSE(editors.intersects(preview));
    EXPECT_GT(preview.width(), 200);
}

// Run (F9) with Live off never blocks: the preview shows in its dock and draws, and the editors go on
// taking keys.
TEST_F(Workspace, F9ShowsThePreviewInItsDockAndTheEditorsKeepTakingKeys)
{
    TWorkspaceFixture f;
    f.Live->SetEnabled(false);
    f.Form.SetMode(TSceneMode::Canvas);
    f.Vertex.SetText(QString());
    f.Fragment.SetText(kTimeFragment);
    f.Workspace->PreviewDock->close();
    ASSERT_FALSE(f.Form.PreviewShown());

    QTest::sendKeyEvent(QTest::Click, f.Main.get(), Qt::Key_F9, char(0), Qt::NoModifier);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return f.Workspace->PreviewDock->isVisible(); }));
    EXPECT_FALSE(f.Form.isVisible()); // no window of its own
    EXPECT_FALSE(f.Form.PreviewPart->StartPageShown());
    const int frames = f.Form.ShaderInputs.Frame();
    EXPECT_TRUE(WaitUntil([&] { return f.Form.ShaderInputs.Frame() > frames + 2; }));

    f.Main->ShowStageEditor(ssFragment);
    f.Fragment.SynEdit->setFocus();
    f.Fragment.SynEdit->SetCaret(1, 1);
    QTest::keyClicks(f.Fragment.SynEdit, "// typed");
    QTest::keyClick(f.Fragment.SynEdit, Qt::Key_Return);
    EXPECT_EQ(f.Fragment.SynEdit->LineText(1), "// typed");
    EXPECT_EQ(f.Fragment.SynEdit->LineText(2), "#version 110");
    EXPECT_TRUE(f.Workspace->PreviewDock->isVisible());
    EXPECT_GT(f.Form.ShaderInputs.Frame(), frames + 2);
}

// The channels have a dock of their own, tabbed with the groups, in front on a canvas and gone on a scene.
TEST_F(Workspace, TheChannelsDockComesFirstOnACanvasOnly)
{
    TWorkspaceFixture f;
    QDockWidget* channels = f.Workspace->ChannelsDock;
    EXPECT_EQ(channels->windowTitle(), "Channels");
    EXPECT_TRUE(channels->isAncestorOf(f.Form.Parts().Channels));
    EXPECT_FALSE(channels->isVisible());
    f.Form.SetMode(TSceneMode::Canvas);
    ASSERT_TRUE(WaitUntil([&] { return channels->isVisible() && !channels->visibleRegion().isEmpty(); }));
    EXPECT_TRUE(f.Main->tabifiedDockWidgets(channels).contains(f.Workspace->UniformsDock));
    EXPECT_TRUE(f.Workspace->UniformsDock->visibleRegion().isEmpty());
    f.Form.SetMode(TSceneMode::Scene);
    EXPECT_FALSE(channels->isVisible());
}

TEST_F(Workspace, TheStartPagesNewCanvasMovesInOneClick)
{
    TWorkspaceFixture f;
    TStartPage* page = new TStartPage;
    f.Form.PreviewPart->SetStartPage(page);
    page->OnNewCanvas = [&] {
        if (!f.Projects->NewCanvas())
            return;
        f.Live->SetEnabled(true);
        f.Live->Run();
    };
    f.Form.PreviewPart->ShowStartPage(true);
    ASSERT_TRUE(WaitUntil([&] { return page->NewCanvasBt->isVisible(); }));
    EXPECT_FALSE(f.Form.RenderPanelHost->isVisible());

    QTest::mouseClick(page->NewCanvasBt, Qt::LeftButton);
    EXPECT_FALSE(f.Form.PreviewPart->StartPageShown());
    EXPECT_TRUE(f.Live->Active());
    EXPECT_EQ(f.Form.Mode(), TSceneMode::Canvas);
    ASSERT_TRUE(WaitUntil([&] { return f.Form.RenderPanel->isExposed(); }));
    EXPECT_TRUE(f.FramesChange());
}

// Your own picture on a canvas: a new Shadertoy shader, then a picture dropped on the preview shows.
TEST_F(Workspace, APictureDroppedOnANewShadertoyShaderShows)
{
    TWorkspaceFixture f;
    ASSERT_TRUE(f.Projects->NewShadertoy());
    f.Live->SetEnabled(true);
    f.Live->Run();
    ASSERT_TRUE(f.Form.ShaderProgram()->Linked()) << f.Log.Lines().join('\n').toStdString();
    ASSERT_TRUE(WaitUntil([&] { return f.Form.RenderPanel->isExposed(); }));
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    const QString file = QString::fromStdString((f.Dir / "own.png").string());
    ASSERT_TRUE(picture.save(file));

    ASSERT_TRUE(DropFiles(f.Form.RenderPanel, {file}, QPoint(20, 20)));
    const QImage frame = f.Form.GrabFrame();
    ASSERT_FALSE(frame.isNull());
    const QColor middle = frame.pixelColor(frame.width() / 2, frame.height() / 2);
    EXPECT_GT(middle.red(), 180) << middle.name().toStdString();
    EXPECT_LT(middle.green(), 90) << middle.name().toStdString();
    EXPECT_LT(middle.blue(), 90) << middle.name().toStdString();
}

// The new 3D scene: a core-profile pair that compiles, a lit object in the middle, and a picture that moves.
TEST_F(Workspace, ANew3DSceneIsLitAndMoves)
{
    TWorkspaceFixture f;
    ASSERT_TRUE(f.Projects->NewScene());
    f.Live->SetEnabled(true);
    f.Live->Run();
    ASSERT_TRUE(f.Form.ShaderProgram()->Linked()) << f.Log.Lines().join('\n').toStdString();
    EXPECT_TRUE(f.Vertex.Text().startsWith("#version 330 core"));
    EXPECT_EQ(f.Form.Mode(), TSceneMode::Scene);
    ASSERT_TRUE(WaitUntil([&] { return f.Form.RenderPanel->isExposed(); }));
    const QImage frame = f.Form.GrabFrame();
    ASSERT_FALSE(frame.isNull());
    // Lit from the light's side: the middle is the sphere's warm colour, not the black background.
    const QColor middle = frame.pixelColor(frame.width() / 2 + frame.width() / 12, frame.height() / 2);
    EXPECT_GT(middle.red(), 60) << middle.name().toStdString();
    EXPECT_GT(middle.red(), middle.blue()) << middle.name().toStdString();
    EXPECT_TRUE(f.FramesChange());
}

TEST_F(Workspace, F11ShowsThePreviewAloneAndEscapeBringsTheWorkspaceBack)
{
    TWorkspaceFixture f;
    f.Main->Item("FullScreenItem")->trigger();
    EXPECT_TRUE(f.Workspace->FullScreen());
    EXPECT_TRUE(WaitUntil([&] { return f.Main->isFullScreen(); }));
    EXPECT_TRUE(f.Workspace->PreviewDock->isVisible());
    EXPECT_FALSE(f.Main->LogDock->isVisible());
    EXPECT_FALSE(f.Workspace->SceneDock->isVisible());
    EXPECT_FALSE(f.EditorsForm.isVisible());
    EXPECT_FALSE(f.Main->menuBar()->isVisible());

    QTest::keyClick(f.Main.get(), Qt::Key_Escape);
    EXPECT_FALSE(f.Workspace->FullScreen());
    EXPECT_TRUE(WaitUntil([&] { return !f.Main->isFullScreen(); }));
    EXPECT_TRUE(WaitUntil([&] { return f.Main->LogDock->isVisible(); }));
    EXPECT_TRUE(f.Workspace->SceneDock->isVisible());
    EXPECT_TRUE(f.EditorsForm.isVisible());
    EXPECT_TRUE(f.Main->menuBar()->isVisible());
}

TEST_F(Workspace, ADockClosedStaysClosedInTheNextRunOnTheSameScreens)
{
    {
        TWorkspaceFixture f;
        f.Workspace->SceneDock->toggleViewAction()->trigger();
        ASSERT_FALSE(f.Workspace->SceneDock->isVisible());
        f.Workspace->KeepLayout();
        ASSERT_TRUE(f.Main->WindowPlacements().Save());
    }
    std::ifstream in(DataBase() / "data" / "placements.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("layout workspace "), std::string::npos) << text.str();

    TWorkspaceFixture next;
    EXPECT_TRUE(WaitUntil([&] { return next.Workspace->PreviewDock->isVisible(); }));
    QTest::qWait(50);
    EXPECT_FALSE(next.Workspace->SceneDock->isVisible());
    EXPECT_TRUE(next.Main->LogDock->isVisible());
}

// Leaving the workspace gives the parts back to the render window, which then runs as a window beside
// the editors; coming back lends them again.
TEST_F(Workspace, OtherViewModesGetTheRenderWindowBack)
{
    TWorkspaceFixture f;
    f.Main->SetEditorViewMode(2);
    EXPECT_FALSE(f.Form.PartsLent());
    EXPECT_TRUE(f.Form.isAncestorOf(f.Form.PreviewPart));
    EXPECT_TRUE(f.Form.isAncestorOf(f.Form.SceneTreePart));
    EXPECT_FALSE(f.Workspace->PreviewDock->isVisible());
    f.Form.SetMode(TSceneMode::Canvas);
    f.Vertex.SetText(QString());
    f.Fragment.SetText(kTimeFragment);
    f.Live->SetEnabled(false);
    f.Live->Run();
    EXPECT_TRUE(f.Form.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(WaitForPanelOnScreen(f.Form));
    EXPECT_TRUE(f.FramesChange());
    f.Form.hide();

    f.Main->SetEditorViewMode(3);
    EXPECT_TRUE(f.Form.PartsLent());
    EXPECT_EQ(f.Workspace->PreviewDock->widget(), f.Form.PreviewPart);
}
