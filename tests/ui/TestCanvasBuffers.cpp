// A canvas's buffers through the real windows: the Passes group adds buffers with editors of their own,
// Run and the live rebuild compile them, an error in one keeps its last good program and marks its
// editor, Restart time clears them, and a project keeps them.
#include "UiTest.h"

#include "gl/uProjectFile.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/app/uMainForm.h"
#include "ui/app/uProjectCommands.h"
#include "ui/editing/uBufferEditors.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/render/uBuffersPanel.h"
#include "ui/render/uLivePreview.h"
#include "ui/render/uRecordDialog.h"
#include "ui/render/uRenderPanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// A adds 1/255 to its last frame on channel 0; the image shows channel 0.
constexpr const char* kCounter = "void mainImage(out vec4 color, in vec2 at) {\n"
                                 "  color = texture(iChannel0, at / iResolution.xy) + vec4(1.0 / 255.0);\n"
                                 "}\n";
constexpr const char* kCopyOfA = "void mainImage(out vec4 color, in vec2 at) {\n"
                                 "  color = texture(iChannel0, at / iResolution.xy);\n"
                                 "}\n";

struct TBuffersFixture : TRenderWindows {
    TempDir Folder;
    TempDir DataBase;
    TMainForm Main{DataBase.Path()};
    TEditorsForm EditorsForm;
    TBufferEditors Buffers{EditorsForm, &Main};
    TProjectCommands Projects{Main, {&Vertex, &Fragment, &Geometry}, Form};

    TBuffersFixture()
    {
        Form.SetBufferEditors(&Buffers);
        EXPECT_TRUE(Form.Initialize());
        Form.SetMode(TSceneMode::Canvas);
        Vertex.SetText("");
        Geometry.SetText("");
        Fragment.SetText(
            "uniform sampler2D iChannel0; uniform vec2 u_resolution;\n"
            "void main() { gl_FragColor = texture2D(iChannel0, gl_FragCoord.xy / u_resolution); }\n");
        for (TBasicEditorForm* editor :
             {static_cast<TBasicEditorForm*>(&Vertex), static_cast<TBasicEditorForm*>(&Fragment),
              static_cast<TBasicEditorForm*>(&Geometry)})
            editor->Modified = false;
    }

    TBasicEditorForm& BufferEditor(int index) { return *Buffers.Editor(index); }

    // Adds two buffers with the button: A counts, B copies A; the image shows B.
    void AddCounterAndCopy()
    {
        TBuffersPanel& panel = *Form.BuffersPanel;
        // The buttons take clicks on the screen.
        Form.setModal(false);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
        const QRect addPlace = panel.AddBufferBt->geometry();
        QTest::mouseClick(panel.AddBufferBt, Qt::LeftButton);
        // On the screen the new buffer's template compiles at once.
        EXPECT_NE(Form.Scene().Buffers.Program(0), nullptr);
        QTest::qWait(50); // the layout settles
        // The button stays where it was: a second click at the same place adds another buffer.
        EXPECT_EQ(panel.AddBufferBt->geometry(), addPlace);
        QTest::mouseClick(panel.AddBufferBt, Qt::LeftButton);
        ASSERT_EQ(Buffers.Count(), 2);
        BufferEditor(0).SetText(kCounter);
        BufferEditor(1).SetText(kCopyOfA);
        BufferEditor(0).Modified = BufferEditor(1).Modified = false;
        // B's channel 0 reads A, chosen in the Passes group as a user would.
        panel.SetPass(1);
        panel.SourceCBs[0]->setCurrentIndex(panel.SourceCBs[0]->findText("Buffer A"));
        panel.SetPass(-1);
        panel.SourceCBs[0]->setCurrentIndex(panel.SourceCBs[0]->findText("Buffer B"));
    }

    int ShownRed()
    {
        const QImage frame = Form.GrabFrame();
        return frame.isNull() ? -1 : frame.pixelColor(frame.width() / 2, frame.height() / 2).red();
    }
};

TEST(CanvasBuffers, ButtonsAddBuffersWithEditorsAndRunDrawsThemInOrder)
{
    TBuffersFixture f;
    ASSERT_TRUE(f.Form.BuffersPanel->isVisibleTo(&f.Form));
    const int stagePages = f.EditorsForm.PageControl->count();
    f.AddCounterAndCopy();
    ASSERT_EQ(f.EditorsForm.PageControl->count(), stagePages + 2);
    EXPECT_EQ(f.EditorsForm.PageControl->tabText(stagePages), "Buffer A");
    EXPECT_EQ(f.EditorsForm.PageControl->tabText(stagePages + 1), "Buffer B");
    const TCanvasBuffers& buffers = f.Form.Scene().Buffers;
    EXPECT_EQ(buffers.Settings(1).Channels[0].Source, TChannelSource::Buffer);
    EXPECT_EQ(buffers.Settings(1).Channels[0].Index, 0);
    EXPECT_EQ(buffers.ImageChannels[0].Source, TChannelSource::Buffer);
    EXPECT_EQ(buffers.ImageChannels[0].Index, 1);

    f.Form.CompileAndRun();
    ASSERT_TRUE(f.Form.isVisible());
    ASSERT_NE(buffers.Program(0), nullptr);
    ASSERT_NE(buffers.Program(1), nullptr);
    EXPECT_FALSE(f.Form.LiveBannerShown());
    // Frame after frame A counts up; B and the image show it.
    const int first = f.ShownRed();
    const int later = f.ShownRed();
    EXPECT_GT(first, 0);
    EXPECT_GT(later, first);

    // A press on the panel reaches the shaders' iMouse: zw where it went down, positive while it is down.
    const QPoint press(20, f.Form.RenderPanel->height() - 10);
    QTest::mousePress(f.Form.RenderPanel, Qt::LeftButton, {}, press);
    const std::array<float, 4> mouse = f.Form.ShaderInputs.ShadertoyMouse();
    EXPECT_GT(mouse[2], 0);
    EXPECT_NEAR(std::abs(mouse[3]), 10 * f.Form.RenderPanel->devicePixelRatio(), 2); // negative after a frame
    QTest::mouseRelease(f.Form.RenderPanel, Qt::LeftButton, {}, press);

    // Restart time: the buffers start from zero again.
    int before = 0;
    for (int i = 0; i < 8; ++i)
        before = f.ShownRed();
    ASSERT_GE(before, 10);
    // (The click lets the frame timer in once or twice.)
    QTest::mouseClick(f.Form.RestartTimeBt, Qt::LeftButton);
    EXPECT_LE(f.ShownRed(), 3);

    // With the editors floating, the buffers' editors are windows of their own; back on pages after.
    f.Buffers.SetDocked(false);
    EXPECT_EQ(f.EditorsForm.PageControl->count(), stagePages);
    EXPECT_TRUE(f.BufferEditor(1).isWindow());
    f.Buffers.Show(1);
    EXPECT_TRUE(f.BufferEditor(1).isVisible());
    EXPECT_EQ(f.BufferEditor(1).windowTitle(), "Buffer B");
    f.Buffers.SetDocked(true);
    EXPECT_EQ(f.EditorsForm.PageControl->count(), stagePages + 2);

    // Removing A: its editor goes, B becomes A and still reads nothing of the removed one.
    f.Form.BuffersPanel->SetPass(0);
    QTest::mouseClick(f.Form.BuffersPanel->RemoveBufferBt, Qt::LeftButton);
    ASSERT_EQ(f.Buffers.Count(), 1);
    EXPECT_EQ(f.BufferEditor(0).SynEdit->toPlainText(), kCopyOfA);
    EXPECT_EQ(f.EditorsForm.PageControl->tabText(stagePages), "Buffer A");
    EXPECT_EQ(buffers.Settings(0).Channels[0].Source, TChannelSource::None);
    EXPECT_EQ(buffers.ImageChannels[0].Index, 0);
    f.Form.hide();
}

TEST(CanvasBuffers, AnErrorInBufferBKeepsItsLastGoodProgramAndMarksItsEditor)
{
    TBuffersFixture f;
    TLivePreview live(f.Form, {&f.Vertex, &f.Fragment, &f.Geometry}, Q(f.Folder / "live.ini"));
    QObject::connect(&f.Buffers, &TBufferEditors::TextEdited, &live, &TLivePreview::BufferEdited);
    f.AddCounterAndCopy();
    live.SetEnabled(true);
    live.Run();
    ASSERT_TRUE(f.Form.isVisible());
    const TglShaderProgram* goodB = f.Form.Scene().Buffers.Program(1);
    ASSERT_NE(goodB, nullptr);

    f.BufferEditor(1).SetText("void mainImage(out vec4 color, in vec2 at) {\n  color = undeclared;\n}\n");
    live.QuietTimeOver();
    EXPECT_EQ(f.Form.Scene().Buffers.Program(1), goodB);
    EXPECT_TRUE(HasMarkOn(f.BufferEditor(1), 2));
    EXPECT_TRUE(f.BufferEditor(0).SynEdit->ErrorMarks().empty());
    EXPECT_TRUE(f.Fragment.SynEdit->ErrorMarks().empty());
    ASSERT_TRUE(f.Form.LiveBannerShown());
    EXPECT_TRUE(f.Form.LiveBanner->text().contains("Buffer B")) << f.Form.LiveBanner->text().toStdString();
    EXPECT_GT(f.ShownRed(), 0); // the last good B still draws
    // Its log line leads to B's editor at the line.
    f.BufferEditor(1).SynEdit->moveCursor(QTextCursor::Start);
    f.Log.ShowOtherLine = [&f](const QString& line) { f.Buffers.ShowLogLine(line); };
    const QList<QListWidgetItem*> lines = f.Log.LogLB->findItems("[buffer B] 0:2", Qt::MatchContains);
    ASSERT_FALSE(lines.isEmpty());
    f.Log.LogLB->setCurrentItem(lines.first());
    f.Log.JumpToError();
    EXPECT_EQ(f.BufferEditor(1).SynEdit->textCursor().blockNumber(), 1);
    EXPECT_FALSE(f.Buffers.ShowLogLine("[buffer E] 0:2(3): error: x"));

    // Mended: the new program is used, the marks and the banner go.
    f.BufferEditor(1).SetText(kCopyOfA);
    live.QuietTimeOver();
    EXPECT_NE(f.Form.Scene().Buffers.Program(1), goodB);
    EXPECT_TRUE(f.BufferEditor(1).SynEdit->ErrorMarks().empty());
    EXPECT_FALSE(f.Form.LiveBannerShown());
    f.Form.hide();

    // With the window closed, a buffer's edit is checked alone and marked, as a stage's is.
    f.BufferEditor(0).SetText("void mainImage(out vec4 color, in vec2 at) {\n  color = nope;\n}\n");
    live.QuietTimeOver();
    EXPECT_TRUE(HasMarkOn(f.BufferEditor(0), 2));
    EXPECT_TRUE(f.BufferEditor(1).SynEdit->ErrorMarks().empty());
}

TEST(CanvasBuffers, AProjectKeepsItsBuffersAndAnOlderOneHasNone)
{
    TBuffersFixture f;
    f.AddCounterAndCopy();
    TCanvasBuffers& buffers = f.Form.Scene().Buffers;
    buffers.Settings(0).Format = TBufferFormat::RGBA32F;
    buffers.Settings(1).Width = 64;
    buffers.Settings(1).Height = 32;
    ASSERT_TRUE(f.BufferEditor(1).SaveSourceFile(Q(f.Folder / "copy.frag"), true));
    const std::vector<TBufferSettings> saved = {buffers.Settings(0), buffers.Settings(1)};
    const TChannelInputs image = buffers.ImageChannels;

    // A never saved goes beside the project, named after it.
    const auto project = f.Folder / "wave.spr";
    ASSERT_TRUE(f.Projects.WriteProject(Q(project), false));
    EXPECT_EQ(f.BufferEditor(0).FileName, Q(f.Folder / "wave-buffer-a.frag"));
    std::string written = ReadFileBytes(f.Folder / "wave-buffer-a.frag");
    std::erase(written, '\r');
    EXPECT_EQ(written, kCounter);

    f.Projects.NewProject();
    EXPECT_EQ(f.Buffers.Count(), 0);
    EXPECT_EQ(buffers.Count(), 0);
    ASSERT_TRUE(f.Projects.ReadProject(Q(project)));
    ASSERT_EQ(f.Buffers.Count(), 2);
    ASSERT_EQ(buffers.Count(), 2);
    EXPECT_EQ(f.BufferEditor(0).SynEdit->toPlainText(), kCounter);
    EXPECT_EQ(f.BufferEditor(1).FileName, Q(f.Folder / "copy.frag"));
    EXPECT_FALSE(f.BufferEditor(0).Modified);
    for (int i = 0; i < 2; ++i) {
        TBufferSettings expected = saved[static_cast<std::size_t>(i)];
        expected.File = f.BufferEditor(i).FileName.toStdString();
        EXPECT_EQ(buffers.Settings(i), expected);
    }
    EXPECT_EQ(buffers.ImageChannels, image);
    EXPECT_EQ(f.Form.BuffersPanel->PassCB->count(), 3);

    // A project of the version before buffers opens without any.
    TMemoryStream stream;
    WriteString(kProjectMagic, stream);
    WriteInt(101, stream);
    for (int i = 0; i < 3; ++i)
        WriteString("", stream);
    f.Form.WriteToStream(stream);
    f.Form.TextureList().WriteTextureBlock(stream, (f.Folder / "texture").string() + "/");
    WriteProjectSettings(stream, {{"mode", "canvas"}});
    WriteFileAtomically(f.Folder / "old.spr", stream.Bytes());
    ASSERT_TRUE(f.Projects.ReadProject(Q(f.Folder / "old.spr")));
    EXPECT_EQ(f.Buffers.Count(), 0);
    EXPECT_EQ(buffers.Count(), 0);
    EXPECT_EQ(buffers.ImageChannels, DefaultChannels());
}

// The program's order: the main window arranges the editors, the buffers' editors follow its view mode.
TEST(CanvasBuffers, BufferPagesFollowTheMainWindowsViewMode)
{
    TempDir dataBase;
    TMainForm main(dataBase.Path());
    TEditorsForm editorsForm;
    TVertexShaderEditorForm vertex(nullptr);
    TFragmentShaderEditorForm fragment(nullptr);
    TGeometryShaderEditorForm geometry(nullptr);
    TLogForm log;
    main.AttachWindows(&editorsForm, {&vertex, &fragment, &geometry}, &log);
    main.SetEditorViewMode(0);
    TBufferEditors buffers(editorsForm, &main);
    buffers.SetDocked(main.EditorViewMode != 0);
    main.OnEditorViewModeChanged = [&](int mode) { buffers.SetDocked(mode != 0); };
    buffers.Add();
    EXPECT_TRUE(buffers.Editor(0)->isWindow());
    main.SetEditorViewMode(1);
    ASSERT_EQ(editorsForm.PageControl->count(), 4);
    buffers.Add();
    ASSERT_EQ(editorsForm.PageControl->count(), 5);
    EXPECT_EQ(editorsForm.PageControl->tabText(4), "Buffer B");
    main.SetEditorViewMode(2);
    EXPECT_EQ(editorsForm.PageControl->count(), 5);
    main.SetEditorViewMode(0);
    EXPECT_EQ(editorsForm.PageControl->count(), 3);
    EXPECT_TRUE(buffers.Editor(1)->isWindow());
}

// A recording draws the buffers at its own size from zero, frame after frame, while the panel waits: frame
// i of the counter shows i + 1.
TEST(CanvasBuffers, ARecordingCarriesTheBuffersFromFrameToFrame)
{
    TBuffersFixture f;
    f.AddCounterAndCopy();
    f.Form.CompileAndRun();
    ASSERT_TRUE(f.Form.isVisible());
    for (int i = 0; i < 3; ++i)
        f.ShownRed(); // the panel's buffers are well on
    WhenModal<TRecordDialog>([&](TRecordDialog* dialog) {
        dialog->StartEd->setValue(0);
        dialog->DurationEd->setValue(1);
        dialog->FpsEd->setValue(12);
        dialog->WidthEd->setValue(40);
        dialog->HeightEd->setValue(20);
        dialog->FormatCB->setCurrentIndex(TRecordDialog::fmPngSequence);
        dialog->FileEd->setText(Q(f.Folder / "count.png"));
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::mouseClick(f.Form.RecordBt, Qt::LeftButton);
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        const QImage image(
            Q(f.Folder /
              ("count_" + QStringLiteral("%1").arg(frame, 4, 10, QChar('0')).toStdString() + ".png")));
        ASSERT_EQ(image.size(), QSize(40, 20));
        EXPECT_EQ(image.pixelColor(20, 10).red(), frame + 1);
    }
    f.Form.hide();
}

} // namespace
