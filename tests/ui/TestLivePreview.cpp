// Live preview on the real driver: Run beside the editors, rebuilding after a pause in typing, the last
// good program kept with its banner, the edited stage checked alone while no live run is on, and the
// shader inputs u_time, u_resolution and u_mouse.
#include "UiTest.h"
#include "ui/app/uLogEditorLink.h"

#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/editing/uSynEdit.h"
#include "ui/render/uLivePreview.h"
#include "ui/render/uRenderPanel.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

namespace {

const char* kVertex = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";
// The colour sits on a line of its own so a test can type over its digits.
const char* kRedFragment = "#version 110\n"
                           "void main() {\n"
                           "  gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n"
                           "}\n";

struct TLiveFixture : TRenderWindows {
    TempDir Dir;
    std::unique_ptr<TLivePreview> Live;

    TLiveFixture()
    {
        LinkLogToEditors(Log, {&Vertex, &Fragment, &Geometry}, nullptr);
        EXPECT_TRUE(Form.Initialize());
        Live = std::make_unique<TLivePreview>(
            Form, std::array<TBasicEditorForm*, 3>{&Vertex, &Fragment, &Geometry}, SettingsFile());
        Form.MakeCurrent();
        // A cube at the origin fills the middle of the panel with the fragment shader's colour.
        Form.AddObjectNode(Form.Scene().Root(), std::make_unique<TglCube>());
        Form.EnableShaderCB->setChecked(true);
        Vertex.SetText(kVertex);
        Fragment.SetText(kRedFragment);
        Geometry.SetText("");
    }

    QString SettingsFile() const { return QString::fromStdString((Dir / "live.ini").string()); }

    // The live run on the screen, drawing.
    bool RunLive()
    {
        Live->SetEnabled(true);
        Live->Run();
        return Form.isVisible() && WaitForPanelOnScreen(Form);
    }

    // A pixel below the centre of the next frame, clear of the axis lines drawn from the origin.
    QColor CentrePixel()
    {
        const QImage frame = Form.GrabFrame();
        if (frame.isNull())
            return {};
        return frame.pixelColor(frame.width() / 2, frame.height() / 2 + 20);
    }

    bool CentreIs(const QColor& colour)
    {
        const QColor pixel = CentrePixel();
        return std::abs(pixel.red() - colour.red()) <= 6 && std::abs(pixel.green() - colour.green()) <= 6 &&
               std::abs(pixel.blue() - colour.blue()) <= 6;
    }

    int CompileBlocks() const { return static_cast<int>(Log.Lines().filter("start compiling...").size()); }

    // Puts the caret on a line before the first `text` and presses the keys there.
    static void TypeAt(TBasicEditorForm& editor, int line, const QString& before, const QString& keys)
    {
        editor.SynEdit->SetCaret(line, editor.SynEdit->LineText(line).indexOf(before) + 1);
        QTest::keyClicks(editor.SynEdit, keys);
    }
    static void DeleteAt(TBasicEditorForm& editor, int line, const QString& before, int count)
    {
        editor.SynEdit->SetCaret(line, editor.SynEdit->LineText(line).indexOf(before) + 1);
        for (int i = 0; i < count; ++i)
            QTest::keyClick(editor.SynEdit, Qt::Key_Delete);
    }
};

} // namespace

TEST(LivePreview, TypingRecoloursTheRunningPreviewAndAnErrorKeepsTheLastGoodProgram)
{
    TLiveFixture f;
    ASSERT_TRUE(f.RunLive());
    // Beside the editors, not over them: nothing is modal and frames keep coming.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(f.Form.isModal());
    const int framesBefore = f.Form.ShaderInputs.Frame();
    EXPECT_TRUE(WaitUntil([&] { return f.Form.ShaderInputs.Frame() > framesBefore + 2; }));
    EXPECT_TRUE(f.CentreIs(Qt::red)) << f.CentrePixel().name().toStdString();
    const int blocks = f.CompileBlocks();

    // 1.0, 0.0 becomes 0.0, 1.0: green after the quiet time, with no key pressed but the typing.
    f.DeleteAt(f.Fragment, 3, "1.0, 0.0", 1);
    QTest::keyClicks(f.Fragment.SynEdit, "0");
    f.DeleteAt(f.Fragment, 3, "0.0, 0.0, 1.0", 1);
    QTest::keyClicks(f.Fragment.SynEdit, "1");
    EXPECT_TRUE(f.Fragment.Text().contains("vec4(0.0, 1.0, 0.0, 1.0)"));
    EXPECT_EQ(f.CompileBlocks(), blocks); // nothing compiles while typing
    EXPECT_TRUE(WaitUntil([&] { return f.CentreIs(Qt::green); }));
    EXPECT_EQ(f.CompileBlocks(), blocks + 1);
    EXPECT_FALSE(f.Form.LiveBannerShown());

    // A syntax error: the green program keeps running, the banner says so, the line is marked.
    f.TypeAt(f.Fragment, 3, "0.0, 1.0", "*");
    ASSERT_TRUE(WaitUntil([&] { return f.Form.LiveBannerShown(); }));
    EXPECT_TRUE(f.Form.LiveBanner->isVisible());
    EXPECT_FALSE(f.Form.LiveBanner->text().isEmpty());
    // The banner sits above the panel, not under it.
    EXPECT_GE(f.Form.RenderPanelHost->mapTo(&f.Form, QPoint()).y(),
              f.Form.LiveBanner->mapTo(&f.Form, QPoint(0, f.Form.LiveBanner->height())).y());
    EXPECT_TRUE(HasMarkOn(f.Fragment, 3));
    EXPECT_EQ(f.CompileBlocks(), blocks + 2);
    EXPECT_TRUE(f.CentreIs(Qt::green)) << f.CentrePixel().name().toStdString();

    // Fixed: banner and mark go, and the window keeps the live program.
    f.DeleteAt(f.Fragment, 3, "*", 1);
    ASSERT_TRUE(WaitUntil([&] { return !f.Form.LiveBannerShown(); }));
    EXPECT_TRUE(f.Fragment.SynEdit->ErrorMarks().empty());
    EXPECT_EQ(f.Form.RenderPanelHost->y(), 0);
    EXPECT_TRUE(f.CentreIs(Qt::green));

    // Closing the window ends the live run: typing then only checks the stage, the log stays.
    f.Form.close();
    const int linesAfterClose = static_cast<int>(f.Log.Lines().size());
    f.TypeAt(f.Fragment, 3, "0.0, 1.0", "*");
    EXPECT_TRUE(WaitUntil([&] { return HasMarkOn(f.Fragment, 3); }));
    EXPECT_EQ(f.Log.Lines().size(), linesAfterClose);
    EXPECT_FALSE(f.Live->Active());
    EXPECT_TRUE(f.Live->Enabled());
}

TEST(LivePreview, WithTheWindowClosedAnUndeclaredNameIsMarkedAndFixingClearsIt)
{
    TLiveFixture f;
    const QStringList logBefore = f.Log.Lines();
    f.Vertex.SetText("#version 110\nvoid main() {\n  gl_Position = ftransform();\n}\n");
    QTest::qWait(TLivePreview::QuietTime + 100);
    EXPECT_TRUE(f.Vertex.SynEdit->ErrorMarks().empty());

    f.TypeAt(f.Vertex, 3, "ftransform", "undeclaredScale * ");
    EXPECT_TRUE(f.Vertex.SynEdit->ErrorMarks().empty()); // not before the quiet time
    ASSERT_TRUE(WaitUntil([&] { return HasMarkOn(f.Vertex, 3); }));
    EXPECT_TRUE(f.Vertex.SynEdit->ErrorMarkText(3).contains("undeclaredScale"))
        << f.Vertex.SynEdit->ErrorMarkText(3).toStdString();
    EXPECT_TRUE(f.Fragment.SynEdit->ErrorMarks().empty());

    // A text that comes back to the one checked last is not compiled again: the marks taken away
    // here would come back if it were.
    f.Vertex.SynEdit->ClearErrorMarks();
    QTest::keyClick(f.Vertex.SynEdit, Qt::Key_Space);
    QTest::keyClick(f.Vertex.SynEdit, Qt::Key_Backspace);
    QTest::qWait(TLivePreview::QuietTime * 2);
    EXPECT_TRUE(f.Vertex.SynEdit->ErrorMarks().empty());
    QTest::keyClick(f.Vertex.SynEdit, Qt::Key_Space);
    EXPECT_TRUE(WaitUntil([&] { return HasMarkOn(f.Vertex, 3); }));

    f.DeleteAt(f.Vertex, 3, "undeclaredScale * ", static_cast<int>(QString("undeclaredScale * ").size()));
    EXPECT_TRUE(WaitUntil([&] { return f.Vertex.SynEdit->ErrorMarks().empty(); }));
    EXPECT_EQ(f.Log.Lines(), logBefore);
    EXPECT_FALSE(f.Form.isVisible());
}

// Run never blocks: with Live off the preview shows beside the editors too, and they take keys while
// it draws.
TEST(LivePreview, LiveOffRunShowsThePreviewAndTheEditorsStillTakeKeys)
{
    TLiveFixture f;
    f.Live->SetEnabled(false);
    f.Live->Run();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(f.Form.isVisible());
    EXPECT_FALSE(f.Form.isModal());
    EXPECT_FALSE(f.Live->Active());
    const int framesBefore = f.Form.ShaderInputs.Frame();
    EXPECT_TRUE(WaitUntil([&] { return f.Form.ShaderInputs.Frame() > framesBefore + 2; }));

    f.Fragment.show();
    f.Fragment.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.Fragment));
    f.Fragment.SynEdit->setFocus();
    f.Fragment.SynEdit->SetCaret(1, 1);
    QTest::keyClicks(f.Fragment.SynEdit, "// typed");
    QTest::keyClick(f.Fragment.SynEdit, Qt::Key_Return);
    EXPECT_EQ(f.Fragment.SynEdit->LineText(1), "// typed");
    EXPECT_EQ(f.Fragment.SynEdit->LineText(2), "#version 110");
    EXPECT_TRUE(f.Form.isVisible());
}

// A live run is a window beside the editors: Escape does not end it, and it goes on drawing while a
// file dialog of the program waits for an answer.
TEST(LivePreview, EscapeKeepsALiveRunAndFramesGoOnUnderAFileDialog)
{
    TLiveFixture f;
    ASSERT_TRUE(f.RunLive());
    QTest::keyClick(&f.Form, Qt::Key_Escape);
    EXPECT_TRUE(f.Form.isVisible());

    int framesWhileOpen = -1;
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        const int before = f.Form.ShaderInputs.Frame();
        QTest::qWait(500);
        framesWhileOpen = f.Form.ShaderInputs.Frame() - before;
        dialog->reject();
    });
    QFileDialog dialog(&f.Vertex);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.exec();
    EXPECT_GT(framesWhileOpen, 3);
}

TEST(LivePreview, TheWindowOpensBesideEveryEditorNotOverOne)
{
    TLiveFixture f;
    // xdg-shell gives a Wayland client no say in where its windows go and no word of where they are
    // (each reports itself at the origin): there the compositor places the window, which keeps the size
    // that fits the screen rather than one cut to a gap between positions nobody reported. An editor
    // this wide would leave such a guessed gap narrower than the window.
    const bool wayland = QGuiApplication::platformName().startsWith("wayland");
    f.Vertex.setGeometry(20, 40, 400, 300);
    f.Fragment.setGeometry(440, 40, wayland ? 1100 : 400, 300);
    f.Vertex.show();
    f.Fragment.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Fragment));
    const QSize before = f.Form.size();
    ASSERT_TRUE(f.RunLive());
    if (wayland) {
        const QSize available = f.Form.screen()->availableGeometry().size();
        EXPECT_EQ(f.Form.size(), before.boundedTo(available * 9 / 10).expandedTo(f.Form.minimumSize()));
        return;
    }
    for (const QWidget* editor : {static_cast<QWidget*>(&f.Vertex), static_cast<QWidget*>(&f.Fragment)})
        EXPECT_FALSE(f.Form.frameGeometry().intersects(editor->frameGeometry()))
            << f.Form.frameGeometry().x() << " " << f.Form.frameGeometry().width();
}

TEST(LivePreview, TheChoiceIsRememberedAndFollowsTheWindowsBox)
{
    TLiveFixture f;
    EXPECT_FALSE(f.Live->Enabled());
    bool announced = false;
    QObject::connect(f.Live.get(), &TLivePreview::EnabledChanged, [&](bool on) { announced = on; });
    f.Form.LiveCB->click();
    EXPECT_TRUE(f.Live->Enabled());
    EXPECT_TRUE(announced);
    EXPECT_TRUE(QSettings(f.SettingsFile(), QSettings::IniFormat).value("LivePreview/Enabled").toBool());

    TLivePreview again(f.Form, {&f.Vertex, &f.Fragment, &f.Geometry}, f.SettingsFile());
    EXPECT_TRUE(again.Enabled());
    f.Live->SetEnabled(false);
    EXPECT_FALSE(f.Form.LiveCB->isChecked());
    EXPECT_FALSE(TLivePreview(f.Form, {&f.Vertex, &f.Fragment, &f.Geometry}, f.SettingsFile()).Enabled());
}

TEST(LivePreview, ShaderInputsReachTheProgramThatDeclaresThem)
{
    TLiveFixture f;
    f.Fragment.SetText("#version 110\nuniform float u_time;\n"
                       "void main() { gl_FragColor = vec4(fract(u_time * 0.5), 0.0, 0.0, 1.0); }\n");
    ASSERT_TRUE(f.RunLive());
    const int first = f.CentrePixel().red();
    EXPECT_TRUE(WaitUntil([&] { return std::abs(f.CentrePixel().red() - first) > 8; }));

    QTest::mouseClick(f.Form.PauseTimeBt, Qt::LeftButton);
    EXPECT_TRUE(f.Form.ShaderInputs.Paused());
    const int paused = f.CentrePixel().red();
    QTest::qWait(300);
    EXPECT_EQ(f.CentrePixel().red(), paused);
    QTest::mouseClick(f.Form.RestartTimeBt, Qt::LeftButton);
    EXPECT_LE(f.CentrePixel().red(), 2); // time 0, still paused
    QTest::mouseClick(f.Form.PauseTimeBt, Qt::LeftButton);
    EXPECT_FALSE(f.Form.ShaderInputs.Paused());

    // The panel's size in device pixels, and the pointer from the bottom left.
    f.Fragment.SetText(
        "#version 110\nuniform vec2 u_resolution;\nuniform vec2 u_mouse;\n"
        "void main() { gl_FragColor = vec4(u_resolution / 1024.0, u_mouse.y / 1024.0, 1.0); }\n");
    ASSERT_TRUE(WaitUntil([&] { return f.CentrePixel().green() > 50; })); // the new program is drawn
    const QPoint pointer(30, 40);
    QTest::mouseMove(f.Form.RenderPanel, pointer);
    const int w = f.Form.RenderPanel->PixelWidth(), h = f.Form.RenderPanel->PixelHeight();
    const double ratio = f.Form.RenderPanel->devicePixelRatio();
    const int mouseY = h - static_cast<int>(std::lround(pointer.y() * ratio));
    ASSERT_TRUE(WaitUntil([&] { return f.Form.ShaderInputs.MouseY() == static_cast<float>(mouseY); }));
    const QColor pixel = f.CentrePixel();
    EXPECT_NEAR(pixel.red(), w / 1024.0 * 255, 1.5) << w;
    EXPECT_NEAR(pixel.green(), h / 1024.0 * 255, 1.5) << h;
    EXPECT_NEAR(pixel.blue(), mouseY / 1024.0 * 255, 1.5) << mouseY;
}
