// A model added through the render window as a user does it: the new-object dialog, the file dialog, the
// counts in the property editor, a reload when the file changes on disk and the Reload button.
#include "UiTest.h"

#include "gl/uglModel.h"
#include "support/ModelFiles.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/render/uModelLoader.h"
#include "ui/render/uObjPropertiesTree.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace model_files;

// The value cell of the property row captioned `caption`, or a null string when there is none.
QString PropertyValue(const TObjPropertiesTree& tree, const QString& caption)
{
    for (QTreeWidgetItemIterator it(const_cast<TObjPropertiesTree*>(&tree)); *it; ++it)
        if (tree.CellText(*it, 0) == caption)
            return tree.CellText(*it, 1);
    return {};
}

int LinesWith(const TLogForm& log, const QString& part)
{
    int count = 0;
    for (const QString& line : log.Lines())
        count += line.contains(part) ? 1 : 0;
    return count;
}

} // namespace

TEST(ModelObjects, AddedThroughTheDialogsShowsItsCountsAndFollowsItsFile)
{
    TempDir dir;
    const std::filesystem::path file = WriteObj(dir.Path());
    TRenderWindows w;
    ASSERT_TRUE(w.Form.Initialize());
    w.Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.Form));
    TScene& scene = w.Form.Scene();
    w.Form.SetCurrentNode(scene.Root());

    WhenModal<TNewObjectForm>([](TNewObjectForm* dialog) {
        dialog->ObjTypeCB->setFocus();
        for (int i = 0; i < TNewObjectForm::ModelItem; ++i)
            QTest::keyClick(dialog->ObjTypeCB, Qt::Key_Down);
        EXPECT_EQ(dialog->ObjTypeCB->currentText(), "Model");
        QTest::mouseClick(dialog->OKBt, Qt::LeftButton);
    });
    WhenModal<QFileDialog>([&file](QFileDialog* dialog) {
        EXPECT_TRUE(dialog->nameFilters().first().contains("*.gltf"));
        auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameEdit, nullptr);
        nameEdit->setText(QString::fromStdString(file.string()));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    QTest::mouseClick(w.Form.AddChildBt, Qt::LeftButton);

    ASSERT_EQ(scene.Root()->Children.size(), 1u);
    auto* model = dynamic_cast<TglModel*>(scene.Root()->Children[0]->Object.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Name, "quad.obj");
    EXPECT_EQ(scene.SelectedObject(), model);
    // Read on a worker; the counts show once the upload is done.
    ASSERT_TRUE(WaitUntil([&] { return PropertyValue(*w.Form.ObjPropertiesVST, "Triangles") == "3"; }));
    EXPECT_EQ(PropertyValue(*w.Form.ObjPropertiesVST, "Vertices"), "7");
    EXPECT_EQ(PropertyValue(*w.Form.ObjPropertiesVST, "Sub-meshes"), "2");
    EXPECT_EQ(w.Form.ModelLoader->Pending(), 0);

    // Replaced on disk by rename, twice: the watch holds after each replacement.
    for (int extra = 1; extra <= 2; ++extra) {
        SCOPED_TRACE(extra);
        std::string text = ReadFileBytes(file);
        text += "f 5 6 7\n";
        WriteFileAtomically(file, text);
        ASSERT_TRUE(WaitUntil([&] {
            return PropertyValue(*w.Form.ObjPropertiesVST, "Triangles") == QString::number(3 + extra);
        }));
    }

    // Gone from disk: the stand-in, its reason, one line in the log. Back again, it is not watched (there
    // was nothing to watch), so the Reload button reads it.
    const std::string kept = ReadFileBytes(file);
    std::filesystem::remove(file);
    ASSERT_TRUE(WaitUntil([&] { return !model->Error.empty(); }));
    EXPECT_EQ(LinesWith(w.Log, "quad.obj"), 1);
    ASSERT_TRUE(WaitUntil([&] { return PropertyValue(*w.Form.ObjPropertiesVST, "Triangles") == "0"; }));
    WriteFileAtomically(file, kept);
    auto* reload = w.Form.ObjPropertiesVST->findChild<QPushButton*>("ReloadModelBt");
    ASSERT_NE(reload, nullptr);
    QTest::mouseClick(reload, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return PropertyValue(*w.Form.ObjPropertiesVST, "Triangles") == "5"; }));
    EXPECT_TRUE(model->Error.empty());
    EXPECT_EQ(LinesWith(w.Log, "quad.obj"), 1);
}
