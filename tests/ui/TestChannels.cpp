// Pictures on a canvas's channels through the real windows: a file dropped on the preview or on a row of
// the Channels group, or chosen with "Image...", shows upright on the canvas; the row's filter, wrap and
// flip reach the drawing; a project keeps the picture in its texture folder; on a scene a dropped picture
// textures the object under it and a dropped model joins the scene.
#include "UiTest.h"
#include "support/DropFiles.h"

#include "gl/uglModel.h"
#include "gl/uglObjects.h"
#include "support/ModelFiles.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/app/uMainForm.h"
#include "ui/app/uProjectCommands.h"
#include "ui/editing/uBufferEditors.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/render/uBuffersPanel.h"
#include "ui/render/uChannelsPanel.h"
#include "ui/render/uModelLoader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace {

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// Channel 0 over the whole canvas, as Shadertoy shows a picture.
constexpr const char* kShowChannel0 = "void mainImage(out vec4 color, in vec2 at) {\n"
                                      "  color = texture(iChannel0, at / iResolution.xy);\n"
                                      "}\n";
// t runs to 2 over the canvas's height: the upper half reads outside the picture, where the wrap rules.
constexpr const char* kStretchChannel0 =
    "void mainImage(out vec4 color, in vec2 at) {\n"
    "  color = texture(iChannel0, vec2(0.5, 2.0 * at.y / iResolution.y));\n"
    "}\n";

struct TChannelsFixture : TRenderWindows {
    TempDir Folder;
    TempDir DataBase;
    TMainForm Main{DataBase.Path()};
    TEditorsForm EditorsForm;
    TBufferEditors Buffers{EditorsForm, &Main};
    TProjectCommands Projects{Main, {&Vertex, &Fragment, &Geometry}, Form};

    TChannelsFixture()
    {
        Form.SetBufferEditors(&Buffers);
        EXPECT_TRUE(Form.Initialize());
        Form.setModal(false);
    }

    // A running canvas drawn by `fragment`.
    void RunCanvas(const char* fragment)
    {
        Form.SetMode(TSceneMode::Canvas);
        Vertex.SetText("");
        Geometry.SetText("");
        Fragment.SetText(fragment);
        // Nothing to save: a project command asks no question.
        Vertex.Modified = Fragment.Modified = Geometry.Modified = false;
        Form.CompileAndRun();
        ASSERT_TRUE(WaitForPanelOnScreen(Form));
    }

    // A picture `height` high: its top half red, its bottom half green.
    QString RedOverGreen(const std::string& name = "red-over-green.png", int height = 16)
    {
        QImage image(4, height, QImage::Format_RGB32);
        image.fill(Qt::green);
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < 4; ++x)
                image.setPixelColor(x, y, Qt::red);
        const QString file = Q(Folder / name);
        EXPECT_TRUE(image.save(file));
        return file;
    }

    QString Broken()
    {
        WriteFileAtomically(Folder / "broken.png", "no picture at all");
        return Q(Folder / "broken.png");
    }

    // The canvas's colour where t (0 at the bottom, 1 at the top of the canvas) is `t`.
    QColor At(double t)
    {
        const QImage frame = Form.GrabFrame();
        const int y = std::clamp(static_cast<int>((1 - t) * frame.height()), 0, frame.height() - 1);
        return frame.pixelColor(frame.width() / 2, y);
    }

    bool LogHas(const QString& part) const
    {
        for (const QString& line : Log.Lines())
            if (line.contains(part))
                return true;
        return false;
    }

    const TChannelInput& Channel(int n)
    {
        return Form.Scene().Buffers.ImageChannels[static_cast<std::size_t>(n)];
    }
    TChannelsPanel& Panel() { return *Form.ChannelsPanel; }
};

TEST(Channels, APictureDroppedOnThePreviewFillsTheFirstFreeChannelUpright)
{
    TChannelsFixture f;
    f.RunCanvas(kShowChannel0);
    ASSERT_TRUE(f.Panel().isVisibleTo(&f.Form));
    EXPECT_TRUE(f.Form.BuffersPanel->isVisibleTo(&f.Form));
    const QPoint middle(f.Form.RenderPanel->width() / 2, f.Form.RenderPanel->height() / 2);

    ASSERT_TRUE(DropFiles(f.Form.RenderPanel, {f.RedOverGreen()}, middle));
    ASSERT_EQ(f.Channel(0).Source, TChannelSource::Slot);
    const TglTexture* texture = f.Form.TextureList().Texture(f.Channel(0).Index);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->FileName().filename(), "red-over-green.png");
    EXPECT_FALSE(f.Channel(0).Flip);
    EXPECT_EQ(f.At(0.95), QColor(Qt::red));
    EXPECT_EQ(f.At(0.05), QColor(Qt::green));
    // Both groups show it: the row with its file and a thumbnail, the Passes group its slot.
    EXPECT_TRUE(f.Panel().SourceCBs[0]->currentText().contains("red-over-green.png"));
    EXPECT_FALSE(f.Panel().Thumbnails[0]->pixmap().isNull());
    EXPECT_EQ(f.Form.BuffersPanel->SourceCBs[0]->currentData(), f.Panel().SourceCBs[0]->currentData());

    // The next picture goes to the next channel that reads an empty slot.
    ASSERT_TRUE(DropFiles(f.Form.RenderPanel, {f.RedOverGreen("second.png")}, middle));
    EXPECT_EQ(f.Channel(1).Source, TChannelSource::Slot);
    ASSERT_NE(f.Form.TextureList().Texture(f.Channel(1).Index), nullptr);
    EXPECT_EQ(f.Form.TextureList().Texture(f.Channel(1).Index)->FileName().filename(), "second.png");

    // A file that is no picture changes nothing and the log says why.
    const TChannelInputs before = f.Form.Scene().Buffers.ImageChannels;
    const int slotCount = f.Form.TextureList().Count();
    DropFiles(f.Form.RenderPanel, {f.Broken()}, middle);
    EXPECT_EQ(f.Form.Scene().Buffers.ImageChannels, before);
    EXPECT_EQ(f.Form.TextureList().Count(), slotCount);
    EXPECT_TRUE(f.LogHas("broken.png"));

    // A drag of no local file is refused.
    QMimeData text;
    text.setText("just words");
    QDragEnterEvent words(middle, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.Form.RenderPanel, &words);
    EXPECT_FALSE(words.isAccepted());
    f.Form.hide();
}

TEST(Channels, ARowTakesAPictureAndItsFilterWrapAndFlipReachTheDrawing)
{
    TChannelsFixture f;
    f.RunCanvas(kStretchChannel0);
    const QString picture = f.RedOverGreen();
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        // As a user does it: the name typed into the name field, then Open.
        auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameEdit, nullptr);
        nameEdit->setText(picture);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    QTest::mouseClick(f.Panel().ImageBts[0], Qt::LeftButton);
    ASSERT_EQ(f.Channel(0).Source, TChannelSource::Slot);
    ASSERT_NE(f.Form.TextureList().Texture(f.Channel(0).Index), nullptr);
    // t 0.25 is in the picture's bottom half, 0.75 in its top half.
    EXPECT_EQ(f.At(0.125), QColor(Qt::green));
    EXPECT_EQ(f.At(0.375), QColor(Qt::red));

    f.Panel().FlipCBs[0]->click();
    EXPECT_TRUE(f.Channel(0).Flip);
    EXPECT_EQ(f.At(0.125), QColor(Qt::red));
    EXPECT_EQ(f.At(0.375), QColor(Qt::green));
    f.Panel().FlipCBs[0]->click();

    // Above t = 1: clamped to the top row, or the picture again from its bottom.
    f.Panel().WrapCBs[0]->setCurrentIndex(static_cast<int>(TChannelWrap::Clamp));
    EXPECT_EQ(f.At(0.625), QColor(Qt::red));
    f.Panel().WrapCBs[0]->setCurrentIndex(static_cast<int>(TChannelWrap::Repeat));
    EXPECT_EQ(f.At(0.625), QColor(Qt::green));

    // Where the halves meet: blended, or one of them.
    f.Panel().FilterCBs[0]->setCurrentIndex(static_cast<int>(TChannelFilter::Linear));
    const QColor blend = f.At(0.25);
    EXPECT_GT(blend.red(), 64);
    EXPECT_GT(blend.green(), 64);
    f.Panel().FilterCBs[0]->setCurrentIndex(static_cast<int>(TChannelFilter::Nearest));
    const QColor sharp = f.At(0.25);
    EXPECT_TRUE(sharp == QColor(Qt::red) || sharp == QColor(Qt::green)) << sharp.name().toStdString();

    // The Passes group shows the row's choice, and a choice there shows in the row.
    EXPECT_EQ(f.Form.BuffersPanel->FilterCBs[0]->currentIndex(), static_cast<int>(TChannelFilter::Nearest));
    f.Form.BuffersPanel->SourceCBs[0]->setCurrentIndex(0); // Nothing
    EXPECT_EQ(f.Channel(0).Source, TChannelSource::None);
    EXPECT_EQ(f.Panel().SourceCBs[0]->currentIndex(), 0);
    EXPECT_FALSE(f.Panel().FlipCBs[0]->isEnabled());

    // A picture dropped on row 2 fills channel 2.
    ASSERT_TRUE(DropFiles(f.Panel().Rows[2], {f.RedOverGreen("row.png")}, QPoint(5, 5)));
    ASSERT_EQ(f.Channel(2).Source, TChannelSource::Slot);
    EXPECT_EQ(f.Form.TextureList().Texture(f.Channel(2).Index)->FileName().filename(), "row.png");
    f.Form.hide();
}

TEST(Channels, AProjectKeepsADroppedPictureInItsTextureFolder)
{
    TChannelsFixture f;
    f.RunCanvas(kShowChannel0);
    ASSERT_TRUE(f.Fragment.SaveSourceFile(Q(f.Folder / "show.frag"), true));
    const QPoint middle(f.Form.RenderPanel->width() / 2, f.Form.RenderPanel->height() / 2);
    ASSERT_TRUE(DropFiles(f.Form.RenderPanel, {f.RedOverGreen("photo.png")}, middle));
    ASSERT_TRUE(DropFiles(f.Form.RenderPanel, {f.RedOverGreen("other.png")}, middle));
    f.Panel().FlipCBs[1]->click();
    const auto project = f.Folder / "pictures" / "canvas.spr";
    std::filesystem::create_directories(project.parent_path());
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), false));
    EXPECT_TRUE(std::filesystem::is_regular_file(project.parent_path() / "texture" / "photo.png"));

    f.Projects.NewProject();
    EXPECT_EQ(f.Form.TextureList().Count(), 0);
    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    ASSERT_EQ(f.Channel(0).Source, TChannelSource::Slot);
    const TglTexture* texture = f.Form.TextureList().Texture(f.Channel(0).Index);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->FileName().parent_path().lexically_normal(),
              (project.parent_path() / "texture").lexically_normal());
    EXPECT_TRUE(f.Channel(1).Flip);
    EXPECT_FALSE(f.Channel(0).Flip);
    EXPECT_TRUE(f.Panel().SourceCBs[0]->currentText().contains("photo.png"));
    f.Form.CompileAndRun();
    EXPECT_EQ(f.At(0.95), QColor(Qt::red));
    EXPECT_EQ(f.At(0.05), QColor(Qt::green));
    f.Form.hide();
}

TEST(Channels, OnASceneAPictureTexturesTheObjectUnderItAndAModelJoins)
{
    TChannelsFixture f;
    f.Form.SetMode(TSceneMode::Scene);
    f.Form.MakeCurrent();
    TSceneNode* cubeNode = f.Form.AddObjectNode(f.Form.Scene().Root(), std::make_unique<TglCube>());
    auto* cube = static_cast<TglDrawObject*>(cubeNode->Object.get());
    f.Form.show();
    ASSERT_TRUE(WaitForPanelOnScreen(f.Form));
    EXPECT_FALSE(f.Panel().isVisibleTo(&f.Form));
    const QPoint middle(f.Form.RenderPanel->width() / 2, f.Form.RenderPanel->height() / 2);

    ASSERT_TRUE(DropFiles(f.Form.RenderPanel, {f.RedOverGreen()}, middle));
    ASSERT_FALSE(cube->Textures.empty());
    ASSERT_GE(cube->Textures[0], 0);
    ASSERT_NE(f.Form.TextureList().Texture(cube->Textures[0]), nullptr);
    EXPECT_EQ(f.Form.TextureList().Texture(cube->Textures[0])->FileName().filename(), "red-over-green.png");

    // Nothing under the pointer, or no picture: nothing changes, the log says why.
    const std::int32_t textured = cube->Textures[0];
    const int slotCount = f.Form.TextureList().Count();
    DropFiles(f.Form.RenderPanel, {f.Broken()}, middle);
    DropFiles(f.Form.RenderPanel, {f.RedOverGreen("aside.png")}, QPoint(2, 2));
    EXPECT_EQ(cube->Textures[0], textured);
    EXPECT_EQ(f.Form.TextureList().Count(), slotCount);
    EXPECT_TRUE(f.LogHas("broken.png"));
    EXPECT_TRUE(f.LogHas("aside.png"));

    // A model file joins the scene; one that cannot be read leaves it again, logged.
    const int objects = f.Form.Scene().ObjectCount();
    ASSERT_TRUE(DropFiles(f.Form.RenderPanel, {Q(model_files::WriteObj(f.Folder.Path()))}, middle));
    ASSERT_EQ(f.Form.Scene().ObjectCount(), objects + 1);
    const TglModel* model = nullptr;
    for (int index = 1; const TSceneNode* node = f.Form.Scene().NodeAt(index); ++index)
        if (const auto* found = dynamic_cast<const TglModel*>(node->Object.get()))
            model = found;
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return f.Form.ModelLoader->Pending() == 0; }, 20000));
    EXPECT_TRUE(model->Loaded());
    WriteFileAtomically(f.Folder / "broken.stl", "solid broken\n facet normal x\n");
    DropFiles(f.Form.RenderPanel, {Q(f.Folder / "broken.stl")}, middle);
    ASSERT_TRUE(WaitUntil([&] { return f.Form.ModelLoader->Pending() == 0; }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return f.Form.Scene().ObjectCount() == objects + 1; }));
    EXPECT_TRUE(f.LogHas("broken.stl"));
    f.Form.hide();
}

} // namespace
