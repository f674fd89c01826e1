// The render window on the real driver: compiling the editors' sources, the scene tree and its project
// block, picking and the mouse tools, the drawn frame with and without the post-processing pass.
#include "UiTest.h"
#include "ui/app/uLogEditorLink.h"
#include "ui/app/uMainForm.h"

#include "gl/uglObjects.h"
#include "gl/uglTextureList.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGeometryShaderEditorForm.h"
#include "ui/editing/uSynEdit.h"
#include "ui/editing/uVertexShaderEditorForm.h"
#include "ui/log/uLogForm.h"
#include "ui/render/uImageSizeDialog.h"
#include "ui/render/uNewObjectForm.h"
#include "ui/render/uObjPropertiesTree.h"
#include "ui/render/uPostProcessingSettingsForm.h"
#include "ui/render/uRenderForm.h"
#include "ui/render/uRenderPanel.h"
#include "ui/render/uSceneModel.h"
#include "ui/render/uTextureForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextBlock>
#include <QTreeView>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

const char* kVertexWithWarning =
    "#version 110\n"
    "void main() { gl_Position = ftransform(); gl_TexCoord[0] = gl_MultiTexCoord0; }\n";
const char* kFragmentWithWarning = "#version 110\n"
                                   "void main() { gl_FragColor = vec4(1.0); }\n";
const char* kTexturedFragment = "#version 110\nuniform sampler2D tex;\n"
                                "void main() { gl_FragColor = texture2D(tex, gl_TexCoord[0].st); }\n";
const char* kInvertingFragment =
    "#version 110\nuniform sampler2D tex;\n"
    "void main() { gl_FragColor = vec4(1.0) - texture2D(tex, gl_TexCoord[0].st); }\n";

struct TRenderFixture : TRenderWindows {
    QString ProjectFile;

    TRenderFixture()
    {
        Form.ProjectFileName = [this] { return ProjectFile; };
        LinkLogToEditors(Log, {&Vertex, &Fragment, &Geometry}, nullptr);
        EXPECT_TRUE(Form.Initialize());
        EXPECT_TRUE(Form.ContextReady);
    }

    // The window on the screen, drawing, with the panel `panelWidth` pixels wide.
    bool ShowDrawing(int panelWidth = 0)
    {
        Form.show();
        if (panelWidth > 0)
            Form.resize(Form.width() + panelWidth - Form.RenderPanel->width(), Form.height());
        Form.activateWindow();
        return WaitForPanelOnScreen(Form);
    }

    TSceneNode* Add(std::unique_ptr<TglObject> object, TSceneNode* parent = nullptr)
    {
        Form.MakeCurrent();
        return Form.AddObjectNode(parent ? parent : Form.Scene().Root(), std::move(object));
    }

    template <class T> std::unique_ptr<T> Make()
    {
        Form.MakeCurrent();
        return std::make_unique<T>();
    }

    bool LogHas(const QString& part) const
    {
        for (const QString& line : Log.Lines())
            if (line.contains(part))
                return true;
        return false;
    }

    // Where a point of the scene lands on the panel, in logical pixels from the top left, for the camera
    // the window shows after it was arranged.
    QPoint ScreenPoint(const TgluVector3f& point) const
    {
        TgluMatrix4f modelView = TranslationMatrix({0, 0, Camera().Distance});
        modelView = MatrixMultiply(modelView, RotationMatrix({1, 0, 0}, Camera().RotX));
        modelView = MatrixMultiply(modelView, RotationMatrix({0, 1, 0}, Camera().RotY));
        modelView = MatrixMultiply(modelView, TranslationMatrix(Camera().Target));
        const float in[4] = {point.x, point.y, point.z, 1};
        float eye[4] = {};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                eye[row] += modelView[static_cast<std::size_t>(k * 4 + row)] * in[k];
        const double w = Form.RenderPanel->width(), h = Form.RenderPanel->height();
        const double f = 1.0 / std::tan(45.0 * std::numbers::pi / 360.0);
        const double ndcX = f / (w / h) * eye[0] / -eye[2];
        const double ndcY = f * eye[1] / -eye[2];
        return {static_cast<int>(std::lround((ndcX + 1) / 2 * w)),
                static_cast<int>(std::lround((1 - ndcY) / 2 * h))};
    }

    // Where the pointer is after a drag step from `from` to `to`: put back at `from`, or, where it cannot
    // be put back (Wayland), left at `to`. A release anywhere else would be one more step of the drag.
    static QPoint AfterDragStep(QPoint from, QPoint to)
    {
        return QGuiApplication::platformName().startsWith("wayland") ? to : from;
    }

    TSceneCamera& Camera() const { return const_cast<TRenderForm&>(Form).Scene().Camera; }

    QPoint Centre() const { return {Form.RenderPanel->width() / 2, Form.RenderPanel->height() / 2}; }
};

QColor PixelAt(const QImage& image, QPoint point)
{
    return image.pixelColor(point);
}

// Channels within a few steps of each other (the driver may dither or round).
bool Near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string BlockOf(TRenderForm& form)
{
    TMemoryStream stream;
    form.WriteToStream(stream);
    return stream.Bytes();
}

std::string Ints(std::initializer_list<std::int32_t> values)
{
    std::string bytes;
    for (std::int32_t value : values)
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

} // namespace

TEST(RenderForm, RunCompilesLogsWithStageTagsAndShowsTheWindow)
{
    TRenderFixture f;
    f.Vertex.SetText(kVertexWithWarning);
    f.Fragment.SetText(kFragmentWithWarning);
    f.Geometry.SetText("");
    f.Form.CompileAndRun();
    // Shown beside the other windows, never modal.
    EXPECT_TRUE(f.Form.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    f.Form.hide();
    EXPECT_TRUE(f.LogHas("start compiling..."));
    EXPECT_TRUE(f.LogHas("[vert] ")) << f.Log.Lines().join('\n').toStdString();
    EXPECT_TRUE(f.LogHas("[frag] "));
    EXPECT_TRUE(f.LogHas("compiling finished"));
    EXPECT_EQ(f.Form.ShaderProgram()->Count(), 2) << f.Log.Lines().join('\n').toStdString();
}

TEST(RenderForm, BadSourceKeepsTheWindowHiddenAndItsLogLineJumpsToTheLine)
{
    TRenderFixture f;
    f.Vertex.SetText("#version 110\nvoid main() {\n  gl_Position = ftransform();\n  undeclared = 1.0;\n}\n");
    f.Fragment.SetText(kFragmentWithWarning);
    f.Form.CompileAndRun();
    QTest::qWait(100);
    EXPECT_FALSE(f.Form.isVisible());
    f.Form.ShowLog = nullptr;

    const QStringList lines = f.Log.Lines();
    int errorLine = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains("[vert] ") && lines[i].contains("error"))
            errorLine = i;
    ASSERT_GE(errorLine, 0) << lines.join('\n').toStdString();
    f.Log.LogLB->setCurrentRow(errorLine);
    f.Log.JumpToError();
    EXPECT_EQ(f.Vertex.SynEdit->textCursor().blockNumber(), 3);
}

TEST(RenderForm, EmptyEditorsStillLinkAndLog)
{
    TRenderFixture f;
    f.Vertex.SetText("");
    f.Fragment.SetText("");
    f.Geometry.SetText("");
    const int before = f.Log.LogLB->count();
    f.Form.CompileProgram();
    EXPECT_EQ(f.Form.ShaderProgram()->Count(), 0);
    EXPECT_TRUE(f.LogHas("compiling finished"));
    EXPECT_GE(f.Log.LogLB->count(), before + 2); // the start and the end of the run
}

TEST(RenderForm, EachCompileLogLineCarriesItsTimeOnceWithNoBlankLines)
{
    TRenderFixture f;
    f.Vertex.SetText(kVertexWithWarning);
    f.Fragment.SetText(kFragmentWithWarning);
    f.Form.CompileProgram();
    f.Form.CompileProgram();
    const QStringList lines = f.Log.Lines();
    const QRegularExpression time("\\d+:\\d\\d:\\d\\d");
    int starts = 0;
    for (const QString& line : lines) {
        int times = 0;
        for (auto match = time.globalMatch(line); match.hasNext(); match.next())
            ++times;
        EXPECT_EQ(times, 1) << line.toStdString();
        EXPECT_FALSE(line.section(": ", 1).trimmed().isEmpty()) << line.toStdString();
        starts += line.endsWith(": start compiling...") ? 1 : 0;
    }
    EXPECT_EQ(starts, 2) << lines.join('\n').toStdString();
}

TEST(RenderForm, CompileWithAProjectWritesTheProgramBesideIt)
{
    TempDir folder;
    TRenderFixture f;
    f.ProjectFile = QString::fromStdString((folder / "scene.spr").string());
    f.Vertex.SetText(kVertexWithWarning);
    f.Fragment.SetText(kFragmentWithWarning);
    f.Form.CompileProgram();
    EXPECT_TRUE(std::filesystem::exists(folder / "Shader.glsl"));
}

TEST(RenderForm, RootOnlySceneBlockIsByteExact)
{
    TRenderFixture f;
    std::string expected = Ints({101, 0, 0, 2, 1});
    expected += std::string(6, '\0');
    expected += Ints({512, 512});
    EXPECT_EQ(BlockOf(f.Form), expected);
}

TEST(RenderForm, BlockRoundTripsSceneAndSettingsAndVersion100HasNoVsync)
{
    TRenderFixture f;
    auto cube = f.Make<TglCube>();
    cube->Name = "box";
    TSceneNode* cubeNode = f.Add(std::move(cube));
    f.Add(f.Make<TglSphere>(), cubeNode);
    f.Add(f.Make<TglLightObj>());
    f.Form.EnableVSync->setChecked(true);
    f.Form.PostProcessingShaderCB->setChecked(true);
    f.Form.FrontFaceCB->setCurrentIndex(0);
    f.Form.PostProcessBuffer()->SetWidth(300);
    const std::string block = BlockOf(f.Form);

    TRenderFixture g;
    TMemoryStream in(block);
    g.Form.ReadFromStream(in);
    EXPECT_EQ(BlockOf(g.Form), block);
    EXPECT_EQ(g.Form.Scene().ObjectCount(), 3);
    ASSERT_NE(g.Form.Scene().NodeAt(1), nullptr);
    EXPECT_EQ(g.Form.SceneModel().IndexOf(g.Form.Scene().NodeAt(1)).data().toString(), "box");
    EXPECT_EQ(g.Form.Scene().NodeAt(1)->Children.size(), 1u);
    EXPECT_TRUE(g.Form.EnableVSync->isChecked());
    EXPECT_EQ(g.Form.PostProcessBuffer()->Width(), 300);

    // Version 100 knows no vertical sync: one boolean less, and the box stays unchecked.
    std::string old = block;
    old.replace(0, 4, Ints({100}));
    old.erase(old.size() - 8 - 2, 1); // the vsync flag: before post-processing and the two sizes
    TRenderFixture h;
    TMemoryStream oldIn(old);
    h.Form.ReadFromStream(oldIn);
    EXPECT_FALSE(h.Form.EnableVSync->isChecked());
    EXPECT_TRUE(h.Form.PostProcessingShaderCB->isChecked());
    EXPECT_EQ(h.Form.PostProcessBuffer()->Width(), 300);
    EXPECT_EQ(h.Form.Scene().ObjectCount(), 3);
}

TEST(RenderForm, BrokenBlockChangesNothing)
{
    TRenderFixture f;
    f.Add(f.Make<TglCube>());
    const std::string before = BlockOf(f.Form);
    const std::string cases[] = {
        Ints({101, 0, 0x7FFFFFFF}), // more children than bytes
        Ints({101, 0, 1, 101}),     // a cube whose record is cut off
        Ints({101, 0, 0, 2}),       // settings cut off
    };
    for (const std::string& bytes : cases) {
        TMemoryStream in(bytes);
        EXPECT_THROW(f.Form.ReadFromStream(in), EShadeforge);
        EXPECT_EQ(BlockOf(f.Form), before);
        EXPECT_EQ(f.Form.Scene().ObjectCount(), 1);
    }
    // A tree nested deeper than any scene is refused before it costs the stack.
    std::string deep = Ints({101});
    for (int i = 0; i < 5000; ++i)
        deep += Ints({0, 1});
    TMemoryStream deepIn(deep);
    EXPECT_THROW(f.Form.ReadFromStream(deepIn), EShadeforge);
    EXPECT_EQ(BlockOf(f.Form), before);
}

TEST(RenderForm, ClickPicksTheObjectAndEmptySpaceTheRoot)
{
    TRenderFixture f;
    TSceneNode* cubeNode = f.Add(f.Make<TglCube>());
    f.Form.SetCurrentNode(f.Form.Scene().Root());
    ASSERT_TRUE(f.ShowDrawing());
    QTest::mouseClick(f.Form.RenderPanel, Qt::LeftButton, {}, f.Centre());
    EXPECT_EQ(f.Form.Scene().Selected(), cubeNode);
    EXPECT_EQ(f.Form.CurrentNode(), cubeNode);
    EXPECT_GT(f.Form.ObjPropertiesVST->topLevelItemCount(), 0);

    QTest::mouseClick(f.Form.RenderPanel, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(f.Form.Scene().Selected(), nullptr);
    EXPECT_EQ(f.Form.CurrentNode(), f.Form.Scene().Root());
    EXPECT_EQ(f.Form.ObjPropertiesVST->topLevelItemCount(), 0);
}

TEST(RenderForm, HandleDragMovesAndCtrlDragScalesAlongTheActiveAxis)
{
    TRenderFixture f;
    TSceneNode* cubeNode = f.Add(f.Make<TglCube>());
    auto* cube = cubeNode->Object.get();
    ASSERT_TRUE(f.ShowDrawing(800));
    ASSERT_EQ(f.Form.RenderPanel->width(), 800);
    ASSERT_EQ(f.Form.Scene().Selected(), cubeNode);

    // Hovering over the X handle makes X the active axis; pressing there selects nothing new.
    const QPoint handle = f.ScreenPoint({0.8f, 0, 0});
    QTest::mouseMove(f.Form.RenderPanel, handle - QPoint(1, 0));
    QTest::mouseMove(f.Form.RenderPanel, handle);
    ASSERT_EQ(f.Form.Scene().ActiveAxes, TScene::AxisX);
    QTest::mousePress(f.Form.RenderPanel, Qt::LeftButton, {}, handle);
    EXPECT_EQ(f.Form.Scene().Selected(), cubeNode);
    f.Form.LastMousePos = handle;
    QTest::mouseMove(f.Form.RenderPanel, handle + QPoint(10, 0));
    EXPECT_NEAR(cube->Matrix[12], 0.1f, 1e-5f);
    // Each step counts from where the last one left the pointer: put back at the handle, or where it
    // cannot be put back (Wayland), 10 pixels on. So the same move to +20 goes 20 or 10 pixels further.
    const QPoint afterFirst = f.AfterDragStep(handle, handle + QPoint(10, 0));
    QTest::mouseMove(f.Form.RenderPanel, handle + QPoint(20, 0));
    EXPECT_NEAR(cube->Matrix[12], 0.1f + 0.01f * static_cast<float>(handle.x() + 20 - afterFirst.x()), 1e-5f);
    QTest::mouseRelease(f.Form.RenderPanel, Qt::LeftButton, {},
                        f.AfterDragStep(handle, handle + QPoint(20, 0)));
    EXPECT_NEAR(cube->Matrix[0], 1.0f, 1e-6f);

    // With Ctrl, 8 pixels on an 800-pixel panel at distance -10 scale the X axis by 1.1.
    f.Form.Scene().ActiveAxes = TScene::AxisX;
    f.Form.LastMousePos = handle;
    QMouseEvent ctrlDrag(QEvent::MouseMove, QPointF(handle + QPoint(8, 0)),
                         QPointF(f.Form.RenderPanel->mapToGlobal(handle + QPoint(8, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(f.Form.RenderPanel, &ctrlDrag);
    EXPECT_NEAR(cube->Matrix[0], 1.1f, 1e-5f);
}

// The tree is a view of the scene: what the window's buttons and mouse do is in the scene model, and
// a change made to the scene itself shows in the tree.
TEST(RenderForm, TreeIsAViewOfTheScene)
{
    TRenderFixture f;
    ASSERT_TRUE(f.ShowDrawing(800));
    TScene& scene = f.Form.Scene();

    f.Form.SetCurrentNode(scene.Root());
    WhenModal<TNewObjectForm>([](TNewObjectForm* dialog) {
        dialog->ObjTypeCB->setCurrentIndex(1); // Cube
        dialog->OKBt->click();
    });
    QTest::mouseClick(f.Form.AddChildBt, Qt::LeftButton);
    ASSERT_EQ(scene.Root()->Children.size(), 1u);
    TSceneNode* cubeNode = scene.Root()->Children[0].get();
    ASSERT_NE(cubeNode->Object, nullptr);
    EXPECT_EQ(cubeNode->Object->Kind, okCube);
    EXPECT_EQ(scene.ObjectCount(), 1);
    EXPECT_EQ(scene.Selected(), cubeNode);
    EXPECT_EQ(f.Form.CurrentNode(), cubeNode);

    // Dragging the X handle moves the object in the scene.
    const QPoint handle = f.ScreenPoint({0.8f, 0, 0});
    QTest::mouseMove(f.Form.RenderPanel, handle - QPoint(1, 0));
    QTest::mouseMove(f.Form.RenderPanel, handle);
    ASSERT_EQ(scene.ActiveAxes, TScene::AxisX);
    QTest::mousePress(f.Form.RenderPanel, Qt::LeftButton, {}, handle);
    f.Form.LastMousePos = handle;
    QTest::mouseMove(f.Form.RenderPanel, handle + QPoint(10, 0));
    QTest::mouseRelease(f.Form.RenderPanel, Qt::LeftButton, {},
                        f.AfterDragStep(handle, handle + QPoint(10, 0)));
    EXPECT_NEAR(cubeNode->Object->Matrix[12], 0.1f, 1e-5f);

    QTest::mouseClick(f.Form.DelObjBt, Qt::LeftButton);
    EXPECT_TRUE(scene.Root()->Children.empty());
    EXPECT_EQ(scene.ObjectCount(), 0);
    EXPECT_EQ(scene.Selected(), nullptr);
    EXPECT_EQ(f.Form.ObjPropertiesVST->topLevelItemCount(), 0);

    // "Add object" on the root adds to it: the root has no siblings, and an empty scene only has it.
    f.Form.SetCurrentNode(scene.Root());
    WhenModal<TNewObjectForm>([](TNewObjectForm* dialog) {
        dialog->ObjTypeCB->setCurrentIndex(1);
        dialog->OKBt->click();
    });
    QTest::mouseClick(f.Form.AddObjBt, Qt::LeftButton);
    ASSERT_EQ(scene.Root()->Children.size(), 1u);
    EXPECT_EQ(scene.Root()->Children[0]->Object->Kind, okCube);
    QTest::mouseClick(f.Form.DelObjBt, Qt::LeftButton);
    ASSERT_TRUE(scene.Root()->Children.empty());

    // The reverse: nodes the scene gains and loses come and go in the tree, opened to show them.
    f.Form.MakeCurrent();
    auto sphere = std::make_unique<TglSphere>();
    sphere->Name = "ball";
    TSceneNode* ballNode = scene.AddNode(scene.Root(), std::move(sphere));
    auto light = std::make_unique<TglLightObj>();
    light->Name = "lamp";
    TSceneNode* lampNode = scene.AddNode(ballNode, std::move(light));
    QAbstractItemModel* model = f.Form.ObjectsVST->model();
    const QModelIndex root = model->index(0, 0);
    ASSERT_EQ(model->rowCount(root), 1);
    const QModelIndex ball = model->index(0, 0, root);
    EXPECT_EQ(ball.data().toString(), "ball");
    ASSERT_EQ(model->rowCount(ball), 1);
    EXPECT_EQ(model->index(0, 0, ball).data().toString(), "lamp");
    EXPECT_TRUE(f.Form.ObjectsVST->isExpanded(ball));
    EXPECT_TRUE(f.Form.ObjectsVST->visualRect(model->index(0, 0, ball)).isValid());

    ballNode->Object->Name = "globe";
    scene.NotifyChanged(ballNode);
    EXPECT_EQ(ball.data().toString(), "globe");
    ASSERT_TRUE(scene.Select(lampNode));
    EXPECT_GT(f.Form.ObjPropertiesVST->topLevelItemCount(), 0);

    scene.DeleteNode(ballNode);
    EXPECT_EQ(model->rowCount(root), 0);
    EXPECT_EQ(scene.Selected(), nullptr);
    EXPECT_EQ(f.Form.ObjPropertiesVST->topLevelItemCount(), 0);
    f.Form.GrabFrame(); // draws the emptied scene
}

TEST(RenderForm, DragStepsNeverFlattenTheObjectOrPassTheCamera)
{
    TRenderFixture f;
    TSceneNode* cubeNode = f.Add(f.Make<TglCube>());
    auto* cube = cubeNode->Object.get();
    ASSERT_TRUE(f.ShowDrawing(800));
    const auto drag = [&](Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint delta) {
        const QPoint start(400, 300);
        f.Form.LastMousePos = start;
        QMouseEvent move(QEvent::MouseMove, QPointF(start + delta),
                         QPointF(f.Form.RenderPanel->mapToGlobal(start + delta)), Qt::NoButton, buttons,
                         modifiers);
        QApplication::sendEvent(f.Form.RenderPanel, &move);
    };
    // A scale step whose factor is zero or negative is skipped.
    f.Form.Scene().ActiveAxes = TScene::AxisX;
    drag(Qt::LeftButton, Qt::ControlModifier, QPoint(-80, 0));
    drag(Qt::LeftButton, Qt::ControlModifier, QPoint(-200, 0));
    EXPECT_NEAR(cube->Matrix[0], 1.0f, 1e-6f);
    // Zooming in with both buttons stops short of the rotation centre.
    f.Form.Scene().ActiveAxes = 0;
    drag(Qt::LeftButton | Qt::RightButton, {}, QPoint(0, -100));
    EXPECT_LT(f.Form.Scene().Camera.Distance, 0.0f);
    EXPECT_TRUE(std::isfinite(f.Form.Scene().Camera.Distance));
}

TEST(RenderForm, WheelZoomsByTheDistanceAndDoubleClickResetsTheView)
{
    TRenderFixture f;
    ASSERT_TRUE(f.ShowDrawing());
    for (const auto& [delta, expected] : {std::pair{120, -8.8f}, std::pair{-120, -11.363636f}}) {
        f.Form.Scene().Camera.Distance = -10;
        QWheelEvent wheel(QPointF(10, 10), f.Form.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.Form, &wheel);
        EXPECT_NEAR(f.Form.Scene().Camera.Distance, expected, 1e-4f);
    }
    f.Form.Scene().Camera.RotX = 3;
    f.Form.Scene().Camera.Target = {1, 2, 3};
    QTest::mouseDClick(f.Form.RenderPanel, Qt::LeftButton, {}, f.Centre());
    EXPECT_EQ(f.Form.Scene().Camera.RotX, 35.0f);
    EXPECT_EQ(f.Form.Scene().Camera.RotY, -25.0f);
    EXPECT_EQ(f.Form.Scene().Camera.Target, (TgluVector3f{0, 0, 0}));
    EXPECT_NEAR(f.Form.Scene().Camera.Distance, -11.363636f, 1e-4f);
}

TEST(RenderForm, DeletingTheSelectedNodeEmptiesThePropertyEditor)
{
    TRenderFixture f;
    TSceneNode* planeNode = f.Add(f.Make<TglPlane>());
    f.Add(f.Make<TglSphere>(), planeNode);
    ASSERT_TRUE(f.ShowDrawing());
    f.Form.SetCurrentNode(planeNode);
    ASSERT_EQ(f.Form.Scene().Selected(), planeNode);
    ASSERT_GT(f.Form.ObjPropertiesVST->topLevelItemCount(), 0);
    f.Form.Scene().ActiveAxes = TScene::AxisY;
    QTest::mouseClick(f.Form.DelObjBt, Qt::LeftButton);
    EXPECT_EQ(f.Form.Scene().Selected(), nullptr);
    EXPECT_EQ(f.Form.Scene().ActiveAxes, 0u);
    EXPECT_EQ(f.Form.Scene().ObjectCount(), 0);
    EXPECT_EQ(f.Form.ObjPropertiesVST->topLevelItemCount(), 0);
    EXPECT_TRUE(f.Form.Scene().Root()->Children.empty());
    f.Form.GrabFrame(); // draws the emptied scene without touching the freed objects

    // The root cannot be deleted; clearing starts the object count afresh.
    f.Add(f.Make<TglCube>());
    f.Form.SetCurrentNode(f.Form.Scene().Root());
    QTest::mouseClick(f.Form.DelObjBt, Qt::LeftButton);
    EXPECT_EQ(f.Form.Scene().ObjectCount(), 1);
    QTest::mouseClick(f.Form.ClearObjTreeBt, Qt::LeftButton);
    EXPECT_EQ(f.Form.Scene().ObjectCount(), 0);
    EXPECT_EQ(f.Form.SceneModel().rowCount(), 1);
    EXPECT_EQ(f.Form.SceneModel().IndexOf(f.Form.Scene().Root()).data().toString(), "ROOT");
}

// The geometry editor's untouched template (which emits nothing) and a blank geometry editor stay out of
// the program, so the objects still show, and the log says why.
TEST(RenderForm, GeometryTemplateOrBlankIsLeftOutOfTheProgram)
{
    TRenderFixture f;
    f.Add(f.Make<TglCube>());
    f.Form.EnableShaderCB->setChecked(true);
    f.Vertex.SetText("#version 110\nvoid main() { gl_Position = ftransform(); }\n");
    f.Fragment.SetText("#version 110\nvoid main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    ASSERT_TRUE(f.Geometry.HoldsUntouchedTemplate());
    ASSERT_TRUE(f.ShowDrawing());
    for (const QString& geometry : {f.Geometry.Text(), QStringLiteral(" \r\n\t")}) {
        f.Geometry.SetText(geometry);
        f.Log.LogLB->clear();
        f.Form.CompileProgram();
        ASSERT_TRUE(f.Form.ShaderProgram()->Linked());
        EXPECT_EQ(f.Form.ShaderProgram()->Count(), 2);
        EXPECT_TRUE(f.LogHas("[geo] left out of the program"));
        const QImage frame = f.Form.GrabFrame();
        const QPoint below(frame.width() / 2, frame.height() / 2 + 15);
        EXPECT_TRUE(Near(PixelAt(frame, below), QColor(0, 255, 0)))
            << PixelAt(frame, below).name().toStdString();
    }
    // A geometry shader of the user's own is compiled as always.
    f.Geometry.SetText("#version 150\nlayout(triangles) in;\nlayout(triangle_strip, max_vertices = 3) out;\n"
                       "void main() { for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; "
                       "EmitVertex(); } EndPrimitive(); }\n");
    EXPECT_FALSE(f.Geometry.HoldsUntouchedTemplate());
    f.Log.LogLB->clear();
    f.Form.CompileProgram();
    EXPECT_EQ(f.Form.ShaderProgram()->Count(), 3);
    EXPECT_FALSE(f.LogHas("[geo] left out of the program"));
}

TEST(RenderForm, TexturedSphereFrameAndPostProcessingInversion)
{
    TempDir folder;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "orange.png").string())));

    TRenderFixture f;
    f.Form.MakeCurrent();
    TglTextureList& textures = f.Form.TextureList();
    textures.AddSlot();
    textures.LoadSlot(0, folder / "orange.png", false);
    ASSERT_NE(textures.Texture(0), nullptr);
    auto sphere = f.Make<TglSphere>();
    sphere->Textures.at(0) = 0;
    f.Add(std::move(sphere));
    f.Add(f.Make<TglLightObj>());
    f.Form.EnableLightCB->setChecked(true);
    f.Form.EnableTextureCB->setChecked(true);
    f.Form.EnableShaderCB->setChecked(true);
    f.Vertex.SetText(kVertexWithWarning);
    f.Fragment.SetText(kTexturedFragment);
    f.Geometry.SetText("");
    f.Form.CompileProgram();
    ASSERT_TRUE(f.Form.ShaderProgram()->Linked());
    ASSERT_TRUE(f.ShowDrawing());

    const QImage frame = f.Form.GrabFrame();
    ASSERT_FALSE(frame.isNull());
    // Below the centre, clear of the axis lines drawn from the origin.
    const QPoint centre(frame.width() / 2, frame.height() / 2 + 40);
    EXPECT_TRUE(Near(PixelAt(frame, centre), QColor(200, 100, 50)))
        << PixelAt(frame, centre).name().toStdString();
    EXPECT_TRUE(Near(PixelAt(frame, QPoint(2, 2)), QColor(0, 0, 0)));

    // The saved image is drawn anew at the size asked for (the panel's at first), without the axis
    // lines that cross the panel's frame at the origin, and the file dialog starts in the project's folder.
    const QString saved = QString::fromStdString((folder / "frame").string());
    f.Form.ProjectFileName = [&folder] { return QString::fromStdString((folder / "p.spr").string()); };
    QSize offered;
    QString startFolder;
    WhenModal<TImageSizeDialog>([&](TImageSizeDialog* dialog) {
        offered = dialog->ImageSize();
        dialog->WidthEd->setValue(offered.width() * 2);
        dialog->HeightEd->setValue(offered.height() * 2);
        WhenModal<QFileDialog>([&](QFileDialog* files) {
            startFolder = files->directory().absolutePath();
            files->findChild<QLineEdit*>("fileNameEdit")->setText(saved);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        });
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::mouseClick(f.Form.SaveImageBt, Qt::LeftButton);
    EXPECT_EQ(offered, frame.size());
    EXPECT_EQ(startFolder, QString::fromStdString(folder.Path().string()));
    const QImage png(saved + ".png");
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.size(), frame.size() * 2);
    EXPECT_TRUE(Near(png.pixelColor(centre * 2), PixelAt(frame, centre)))
        << png.pixelColor(centre * 2).name().toStdString();
    const QPoint origin(png.width() / 2, png.height() / 2);
    EXPECT_TRUE(Near(png.pixelColor(origin), QColor(200, 100, 50)))
        << png.pixelColor(origin).name().toStdString();
    EXPECT_FALSE(Near(PixelAt(frame, QPoint(frame.width() / 2, frame.height() / 2)), QColor(200, 100, 50)));

    // The post-processing pass runs the program on the scene image: the inverting shader turns the
    // orange sphere blue and the black background white.
    f.Form.EnableLightCB->setChecked(false);
    f.Fragment.SetText(kInvertingFragment);
    f.Form.CompileProgram();
    f.Form.PostProcessingShaderCB->setChecked(true);
    const QImage inverted = f.Form.GrabFrame();
    ASSERT_FALSE(inverted.isNull());
    EXPECT_TRUE(Near(PixelAt(inverted, centre), QColor(55, 155, 205)))
        << PixelAt(inverted, centre).name().toStdString();
    EXPECT_TRUE(Near(PixelAt(inverted, QPoint(2, 2)), QColor(255, 255, 255)));
}

namespace {

// Takes the URLs the desktop would open.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList Urls;
public slots:
    void Open(const QUrl& url) { Urls << url.toString(); }
};

} // namespace

// "Save image" proposes the project's name and the time in the project's folder and keeps the size for
// the next run; the main window's status bar says where the file went, with a button to its folder.
TEST(RenderForm, SaveImageProposesANameAndTheMainWindowSaysWhereItWent)
{
    TempDir folder;
    TempDir dataBase;
    TMainForm main(dataBase.Path());
    main.show();
    TRenderFixture f;
    f.ProjectFile = QString::fromStdString((folder / "wave.spr").string());
    const QString settingsFile = QString::fromStdString((dataBase / "outputs.ini").string());
    f.Form.Outputs.SetSettingsFile(settingsFile);
    f.Form.OnFileWritten = [&main](const QString& message, const QString& path) {
        main.ShowFileWritten(message, path);
    };
    f.Vertex.SetText(kVertexWithWarning);
    f.Fragment.SetText(kFragmentWithWarning);
    f.Form.CompileProgram();
    ASSERT_TRUE(f.Form.ShaderProgram()->Linked());

    QString written;
    WhenModal<TImageSizeDialog>([&](TImageSizeDialog* dialog) {
        dialog->WidthEd->setValue(40);
        dialog->HeightEd->setValue(30);
        WhenModal<QFileDialog>([&](QFileDialog* files) {
            // The name as proposed.
            written = files->directory().filePath(files->findChild<QLineEdit*>("fileNameEdit")->text());
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        });
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::mouseClick(f.Form.SaveImageBt, Qt::LeftButton);
    const QFileInfo file(written);
    EXPECT_EQ(file.absolutePath(), QString::fromStdString(folder.Path().string()));
    EXPECT_TRUE(QRegularExpression(R"(^wave-\d{4}-\d\d-\d\d-\d{6}\.png$)").match(file.fileName()).hasMatch())
        << written.toStdString();
    EXPECT_EQ(QImage(written).size(), QSize(40, 30));

    auto* label = main.statusBar()->findChild<QLabel*>("FileWrittenLab");
    auto* button = main.statusBar()->findChild<QPushButton*>("OpenFolderBt");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(label->text(), "Saved " + written);
    EXPECT_EQ(button->text(), "Open folder");
    // The short main window grows by the bar, so the note is not cut off.
    EXPECT_TRUE(WaitUntil([&] {
        return button->isVisible() && main.rect().contains(main.statusBar()->geometry()) &&
               main.statusBar()->height() >= main.statusBar()->sizeHint().height();
    })) << main.height()
        << " " << main.statusBar()->geometry().bottom();
    TUrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "Open");
    QTest::mouseClick(button, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_EQ(recorder.Urls, QStringList{QUrl::fromLocalFile(file.absolutePath()).toString()});

    // The next run (the settings read again) offers the size kept, in the folder the image went to.
    f.Form.Outputs.SetSettingsFile(settingsFile);
    QSize offered;
    QString startFolder;
    WhenModal<TImageSizeDialog>([&](TImageSizeDialog* dialog) {
        offered = dialog->ImageSize();
        WhenModal<QFileDialog>([&](QFileDialog* files) {
            startFolder = files->directory().absolutePath();
            QMetaObject::invokeMethod(files, "reject", Qt::QueuedConnection);
        });
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::mouseClick(f.Form.SaveImageBt, Qt::LeftButton);
    EXPECT_EQ(offered, QSize(40, 30));
    EXPECT_EQ(startFolder, file.absolutePath());
}

TEST(RenderForm, ProgramFileFillsTheEditorsAfterTheSaveQuestion)
{
    TempDir folder;
    TRenderFixture f;
    f.Vertex.SetText(kVertexWithWarning);
    f.Fragment.SetText(kTexturedFragment);
    f.Geometry.SetText("");
    f.Form.CompileProgram();
    const auto programFile = folder / "program.glsl";
    f.Form.ShaderProgram()->SaveToFile(programFile);

    f.Vertex.SetText("// mine");
    f.Vertex.Modified = true;
    f.Vertex.FileName = "/somewhere/mine.vert";
    f.Geometry.SetText("// geometry");
    // Abort keeps everything.
    WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Abort)->click(); });
    EXPECT_FALSE(f.Form.OpenProgramFile(QString::fromStdString(programFile.string())));
    EXPECT_EQ(f.Vertex.Text(), "// mine");

    // No loads the program; the editors keep their file names, and a stage without source is emptied.
    WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_TRUE(f.Form.OpenProgramFile(QString::fromStdString(programFile.string())));
    EXPECT_TRUE(f.Vertex.Text().contains("ftransform"));
    EXPECT_TRUE(f.Fragment.Text().contains("texture2D"));
    EXPECT_TRUE(f.Geometry.Text().isEmpty());
    EXPECT_EQ(f.Vertex.FileName, "/somewhere/mine.vert");

    // A file that is no shader program leaves the editors as they were.
    std::filesystem::path broken = folder / "broken.glsl";
    WriteFileAtomically(broken, "not a program");
    QString message;
    WhenModal<QMessageBox>([&message](QMessageBox* box) {
        message = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    for (TBasicEditorForm* editor :
         {static_cast<TBasicEditorForm*>(&f.Vertex), static_cast<TBasicEditorForm*>(&f.Fragment),
          static_cast<TBasicEditorForm*>(&f.Geometry)})
        editor->Modified = false;
    EXPECT_FALSE(f.Form.OpenProgramFile(QString::fromStdString(broken.string())));
    EXPECT_TRUE(message.contains("broken.glsl"));
    EXPECT_TRUE(f.Vertex.Text().contains("ftransform"));
}

#include "TestRenderForm.moc"
