// The scene's history on the real driver: Delete, a drag and a property edit undone and redone through
// the main window's Edit menu, which still undoes typing where an editor has the keyboard; the camera
// framing a model ("Frame selected", and a model the user adds once it is read).
#include "UiTest.h"

#include "gl/uglModel.h"
#include "gl/uglObjects.h"
#include "gl/uglTextureList.h"
#include "support/ModelFiles.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/app/uMainForm.h"
#include "ui/editing/uSynEdit.h"
#include "ui/render/uObjPropertiesTree.h"
#include "ui/render/uSceneModel.h"
#include "ui/render/uSceneUndo.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTreeView>
#include <QUndoStack>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

const char* kTexturedVertex =
    "#version 110\n"
    "void main() { gl_Position = ftransform(); gl_TexCoord[0] = gl_MultiTexCoord0; }\n";
const char* kTexturedFragment = "#version 110\nuniform sampler2D tex;\n"
                                "void main() { gl_FragColor = texture2D(tex, gl_TexCoord[0].st); }\n";

// The render window with the main window's Edit and View items linked to it as start-up links them.
struct TUndoFixture : TRenderWindows {
    TempDir DataBase;
    TMainForm Main{DataBase.Path()};

    TUndoFixture()
    {
        EXPECT_TRUE(Form.Initialize());
        Main.OnSceneUndo = [this] { return Form.UndoSceneStep(); };
        Main.OnSceneRedo = [this] { return Form.RedoSceneStep(); };
        Main.OnFrameSelected = [this] { Form.FrameSelected(); };
        Main.UpdateCommandStates();
        Main.ActiveEditor = &Fragment;
    }

    bool ShowDrawing(int panelWidth = 0)
    {
        Form.show();
        if (panelWidth > 0)
            Form.resize(Form.width() + panelWidth - Form.RenderPanel->width(), Form.height());
        Form.activateWindow();
        return QTest::qWaitForWindowActive(&Form) && WaitForPanelOnScreen(Form);
    }

    TSceneNode* Add(std::unique_ptr<TglObject> object)
    {
        return Form.AddObjectNode(Form.Scene().Root(), std::move(object));
    }

    template <class T> std::unique_ptr<T> Make()
    {
        Form.MakeCurrent();
        return std::make_unique<T>();
    }

    void Trigger(const char* item) { Main.Item(item)->trigger(); }
    int Steps() const { return Form.SceneUndo().Stack().count(); }
    TSceneCamera& Camera() { return Form.Scene().Camera; }

    // Where a point of the scene lands on the panel (logical pixels from the top left) for the camera
    // now, and whether it lies in front of the camera.
    std::pair<QPointF, bool> ScreenPoint(const TgluVector3f& point)
    {
        TgluMatrix4f view = TranslationMatrix({0, 0, Camera().Distance});
        view = MatrixMultiply(view, RotationMatrix({1, 0, 0}, Camera().RotX));
        view = MatrixMultiply(view, RotationMatrix({0, 1, 0}, Camera().RotY));
        view = MatrixMultiply(view, TranslationMatrix(Camera().Target));
        const float in[4] = {point.x, point.y, point.z, 1};
        float eye[4] = {};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                eye[row] += view[static_cast<std::size_t>(k * 4 + row)] * in[k];
        const double w = Form.RenderPanel->width(), h = Form.RenderPanel->height();
        const double f = 1.0 / std::tan(45.0 * std::numbers::pi / 360.0);
        const double ndcX = f / (w / h) * eye[0] / -eye[2];
        const double ndcY = f * eye[1] / -eye[2];
        return {{(ndcX + 1) / 2 * w, (1 - ndcY) / 2 * h}, eye[2] < 0};
    }

    // How many corners of the box land inside the panel, in front of the camera.
    int CornersInView(const TgluVector3f& min, const TgluVector3f& max)
    {
        int inside = 0;
        for (int corner = 0; corner < 8; ++corner) {
            const auto [point, front] = ScreenPoint(
                {corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z});
            inside += front && point.x() >= 0 && point.y() >= 0 && point.x() <= Form.RenderPanel->width() &&
                      point.y() <= Form.RenderPanel->height();
        }
        return inside;
    }
};

bool Orange(const QColor& c)
{
    return std::abs(c.red() - 200) <= 6 && std::abs(c.green() - 100) <= 6 && std::abs(c.blue() - 50) <= 6;
}

QTreeWidgetItem* PropertyRow(TObjPropertiesTree& tree, const QString& caption)
{
    QTreeWidgetItem* head = tree.topLevelItem(0);
    for (int i = 0; head && i < head->childCount(); ++i)
        if (head->child(i)->text(0) == caption)
            return head->child(i);
    return nullptr;
}

} // namespace

TEST(SceneUndo, DeleteIsUndoneWithTheTextureInPlaceAndRedone)
{
    TempDir folder;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "orange.png").string())));

    TUndoFixture f;
    f.Form.MakeCurrent();
    TglTextureList& textures = f.Form.TextureList();
    textures.AddSlot();
    ASSERT_TRUE(textures.LoadSlot(0, folder / "orange.png", false));
    TSceneNode* light = f.Add(f.Make<TglLightObj>());
    auto plane = f.Make<TglPlane>();
    plane->Textures.at(0) = 0;
    plane->Matrix = ScaleMatrix({6, 1, 6});
    TglObject* planeObject = plane.get();
    TSceneNode* planeNode = f.Add(std::move(plane));
    TSceneNode* cube = f.Add(f.Make<TglCube>());
    cube->Object->Matrix = TranslationMatrix({0, 50, 0}); // out of view
    f.Form.EnableTextureCB->setChecked(true);
    f.Form.EnableShaderCB->setChecked(true);
    f.Vertex.SetText(kTexturedVertex);
    f.Fragment.SetText(kTexturedFragment);
    f.Geometry.SetText("");
    f.Form.CompileProgram();
    ASSERT_TRUE(f.Form.ShaderProgram()->Linked());
    ASSERT_TRUE(f.ShowDrawing());
    // Points the plane covers around the centre; an axis line of the selected object may cross one.
    const auto planeShown = [&f] {
        const QImage frame = f.Form.GrabFrame();
        if (frame.isNull())
            return false;
        const QPoint centre(frame.width() / 2, frame.height() / 2);
        int orange = 0;
        for (const QPoint offset : {QPoint(0, 40), QPoint(-60, 50), QPoint(60, 30)})
            orange += Orange(frame.pixelColor(centre + offset));
        EXPECT_TRUE(orange == 0 || orange >= 2) << orange;
        return orange >= 2;
    };
    ASSERT_TRUE(planeShown());

    f.Form.SetCurrentNode(planeNode);
    QTest::mouseClick(f.Form.DelObjBt, Qt::LeftButton);
    ASSERT_EQ(f.Form.Scene().Root()->Children.size(), 2u);
    EXPECT_EQ(f.Form.Scene().Root()->Children[1].get(), cube);
    EXPECT_FALSE(planeShown());
    ASSERT_TRUE(f.Form.SceneHasFocus());

    f.Trigger("UndoItem");
    ASSERT_EQ(f.Form.Scene().Root()->Children.size(), 3u);
    EXPECT_EQ(f.Form.Scene().Root()->Children[0].get(), light);
    EXPECT_EQ(f.Form.Scene().Root()->Children[1].get(), planeNode);
    EXPECT_EQ(planeNode->Object.get(), planeObject);
    EXPECT_EQ(static_cast<TglPlane*>(planeObject)->Textures.at(0), 0);
    EXPECT_EQ(f.Form.Scene().ObjectCount(), 3);
    EXPECT_EQ(f.Form.Scene().Selected(), planeNode);
    EXPECT_EQ(f.Form.CurrentNode(), planeNode);
    EXPECT_EQ(f.Form.SceneModel().IndexOf(planeNode).row(), 1);
    EXPECT_TRUE(planeShown());

    f.Trigger("RedoItem");
    EXPECT_EQ(f.Form.Scene().Root()->Children.size(), 2u);
    EXPECT_NE(f.Form.Scene().Selected(), planeNode);
    EXPECT_FALSE(planeShown());

    // Clear takes every object in one step and gives them back in their order.
    f.Trigger("UndoItem");
    QTest::mouseClick(f.Form.ClearObjTreeBt, Qt::LeftButton);
    EXPECT_TRUE(f.Form.Scene().Root()->Children.empty());
    EXPECT_EQ(f.Form.Scene().ObjectCount(), 0);
    f.Trigger("UndoItem");
    ASSERT_EQ(f.Form.Scene().Root()->Children.size(), 3u);
    EXPECT_EQ(f.Form.Scene().Root()->Children[0].get(), light);
    EXPECT_EQ(f.Form.Scene().Root()->Children[1].get(), planeNode);
    EXPECT_EQ(f.Form.Scene().Root()->Children[2].get(), cube);
    EXPECT_TRUE(planeShown());

    // A new scene has no past.
    f.Form.NewScene();
    EXPECT_EQ(f.Steps(), 0);
}

TEST(SceneUndo, ADragIsOneStepAndAPropertyEditIsUndone)
{
    TUndoFixture f;
    TSceneNode* planeNode = f.Add(f.Make<TglPlane>());
    auto* plane = static_cast<TglPlane*>(planeNode->Object.get());
    ASSERT_TRUE(f.ShowDrawing(800));
    ASSERT_EQ(f.Form.Scene().Selected(), planeNode);
    const int stepsBefore = f.Steps();

    // A drag along the X handle in three steps.
    const TgluVector3f handle3d{0.8f, 0, 0};
    const QPointF handleF = f.ScreenPoint(handle3d).first;
    const QPoint handle(static_cast<int>(std::lround(handleF.x())),
                        static_cast<int>(std::lround(handleF.y())));
    QTest::mouseMove(f.Form.RenderPanel, handle - QPoint(1, 0));
    QTest::mouseMove(f.Form.RenderPanel, handle);
    ASSERT_EQ(f.Form.Scene().ActiveAxes, TScene::AxisX);
    QTest::mousePress(f.Form.RenderPanel, Qt::LeftButton, {}, handle);
    // Each step counts from where the last one left the pointer, wherever the platform put it.
    for (int step = 1; step <= 3; ++step) {
        f.Form.LastMousePos = handle + QPoint(10 * (step - 1), 0);
        QTest::mouseMove(f.Form.RenderPanel, handle + QPoint(10 * step, 0));
    }
    QTest::mouseRelease(f.Form.RenderPanel, Qt::LeftButton, {}, f.Form.LastMousePos);
    const float moved = plane->Matrix[12];
    ASSERT_NEAR(moved, 0.3f, 1e-4f);
    EXPECT_EQ(f.Steps(), stepsBefore + 1);
    // The click on the panel gave the scene the keyboard.
    f.Trigger("UndoItem");
    EXPECT_EQ(plane->Matrix, IdentityMatrix());
    f.Trigger("RedoItem");
    EXPECT_NEAR(plane->Matrix[12], moved, 1e-6f);

    // hDivs typed into the property editor: the mesh is rebuilt, and again when undone.
    TObjPropertiesTree& tree = *f.Form.ObjPropertiesVST;
    QTreeWidgetItem* divs = PropertyRow(tree, "hDivs");
    ASSERT_NE(divs, nullptr);
    tree.setFocus();
    tree.setCurrentItem(divs);
    QTest::keyClick(&tree, Qt::Key_Return);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "3");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return f.Steps() == stepsBefore + 2; }));
    EXPECT_EQ(plane->hDivs, 3);
    // Each strip of the mesh draws 2 * (hDivs + 1) indices.
    EXPECT_EQ(plane->StripTable.at(0), 8u);
    ASSERT_TRUE(f.Form.SceneHasFocus());
    f.Trigger("UndoItem");
    EXPECT_EQ(plane->hDivs, 10);
    EXPECT_EQ(plane->StripTable.at(0), 22u);
    EXPECT_EQ(tree.CellText(divs, 1), "10");
    // The drag is still there, a step further back.
    EXPECT_NEAR(plane->Matrix[12], moved, 1e-6f);
    f.Trigger("UndoItem");
    EXPECT_EQ(plane->Matrix, IdentityMatrix());
}

TEST(SceneUndo, CtrlZInAnEditorUndoesTypingThereNotTheScene)
{
    TUndoFixture f;
    TSceneNode* cube = f.Add(f.Make<TglCube>());
    ASSERT_TRUE(f.ShowDrawing());
    f.Form.SetCurrentNode(cube);
    QTest::mouseClick(f.Form.DelObjBt, Qt::LeftButton);
    ASSERT_TRUE(f.Form.Scene().Root()->Children.empty());

    f.Fragment.SetText("void main() {}\n");
    ASSERT_TRUE(ShowActive(f.Fragment));
    f.Fragment.SynEdit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == f.Fragment.SynEdit; }));
    EXPECT_FALSE(f.Form.SceneHasFocus());
    f.Fragment.SynEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.Fragment.SynEdit, "//x");
    ASSERT_TRUE(f.Fragment.Text().endsWith("//x"));
    QTest::keyClick(f.Fragment.SynEdit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(f.Fragment.Text().contains("//x"));
    EXPECT_TRUE(f.Form.Scene().Root()->Children.empty());

    QTest::keyClicks(f.Fragment.SynEdit, "//y");
    f.Trigger("UndoItem");
    EXPECT_FALSE(f.Fragment.Text().contains("//y"));
    EXPECT_TRUE(f.Form.Scene().Root()->Children.empty());
    EXPECT_EQ(f.Form.SceneUndo().Stack().index(), f.Steps());
}

// A box of 4 x 2 x 2 around (40, 10, -30), far from where the camera looks at first.
TEST(SceneUndo, AModelIsFramedWhenReadAndFrameSelectedFitsItAgain)
{
    TempDir folder;
    const TgluVector3f min{38, 9, -31}, max{42, 11, -29};
    std::vector<float> positions;
    for (int corner = 0; corner < 8; ++corner)
        for (float v : {corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z})
            positions.push_back(v);
    model_files::WritePly(folder / "box.ply", positions,
                          {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                           2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3});
    TUndoFixture f;
    ASSERT_TRUE(f.ShowDrawing());
    const TSceneCamera start = f.Camera();
    ASSERT_LT(f.CornersInView(min, max), 8);

    TglModel* model = f.Form.AddModel(QString::fromStdString((folder / "box.ply").string()));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return model->Loaded(); }));
    QTest::qWait(20);
    EXPECT_EQ(f.CornersInView(min, max), 8);
    EXPECT_NEAR(f.Camera().Target.x, -40, 1e-3);
    EXPECT_NEAR(f.Camera().Target.y, -10, 1e-3);
    EXPECT_NEAR(f.Camera().Target.z, 30, 1e-3);
    EXPECT_EQ(f.Camera().RotX, start.RotX);

    // F on the panel frames the selected model from where the camera went meanwhile, moved with it.
    model->Matrix = TranslationMatrix({0, 0, 10});
    f.Camera() = start;
    ASSERT_EQ(f.Form.Scene().SelectedObject(), model);
    QTest::keyClick(f.Form.RenderPanel, Qt::Key_F);
    EXPECT_EQ(f.CornersInView({min.x, min.y, min.z + 10}, {max.x, max.y, max.z + 10}), 8);
    EXPECT_NEAR(f.Camera().Target.z, 20, 1e-3);

    // With nothing selected View > Frame selected frames the scene: the model and a cube at the origin.
    TSceneNode* cube = f.Add(f.Make<TglCube>());
    f.Form.SelectObject(nullptr);
    f.Camera() = start;
    f.Trigger("FrameSelectedItem");
    EXPECT_EQ(f.CornersInView({min.x, min.y, min.z + 10}, {max.x, max.y, max.z + 10}), 8);
    EXPECT_EQ(f.CornersInView({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), 8);
    EXPECT_NE(cube, nullptr);
}

// One notch changes the distance by the same fraction in and out; no number of notches reaches the
// rotation centre.
TEST(SceneUndo, TheWheelZoomsInProportionToTheDistance)
{
    TUndoFixture f;
    ASSERT_TRUE(f.ShowDrawing());
    const auto wheel = [&f](int delta) {
        QWheelEvent event(QPointF(10, 10), f.Form.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&f.Form, &event);
    };
    for (const float distance : {-10.0f, -0.5f, -200.0f}) {
        f.Camera().Distance = distance;
        wheel(120);
        EXPECT_NEAR(f.Camera().Distance, distance * 0.88f, std::abs(distance) * 1e-5f);
        wheel(-120);
        EXPECT_NEAR(f.Camera().Distance, distance, std::abs(distance) * 1e-5f);
    }
    f.Camera().Distance = -1;
    for (int i = 0; i < 300; ++i)
        wheel(120);
    EXPECT_LT(f.Camera().Distance, 0.0f);
}
