// A Shadertoy shader pasted into the fragment editor: Run compiles it wrapped and links it with the
// vertex editor's template, its errors jump to the user's lines, the live check marks them, the panel's
// mouse drives iMouse and completion offers the site's inputs.
#include "UiTest.h"
#include "ui/app/uLogEditorLink.h"

#include "gl/uglShader.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/editing/uSynCompletion.h"
#include "ui/editing/uSynEdit.h"
#include "ui/render/uLivePreview.h"
#include "ui/render/uRenderPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>

#include <cmath>

namespace {

const char* kShadertoy = "// pasted\n"
                         "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                         "{\n"
                         "    vec2 uv = fragCoord / iResolution.xy;\n"
                         "    fragColor = vec4(uv, 0.5 + 0.5 * sin(iTime), 1.0) * texture(iChannel0, uv);\n"
                         "}\n";
// The same with an undeclared name on line 3.
const char* kShadertoyWithError = "void mainImage(out vec4 fragColor, in vec2 fragCoord)\n"
                                  "{\n"
                                  "    fragColor = vec4(brightness);\n"
                                  "}\n";

struct TShadertoyFixture : TRenderWindows {
    TShadertoyFixture()
    {
        LinkLogToEditors(Log, {&Vertex, &Fragment, &Geometry}, nullptr);
        EXPECT_TRUE(Form.Initialize());
        Geometry.SetText("");
    }

    // Pastes `text` over the fragment editor's text with the keys a person uses.
    void Paste(const char* text)
    {
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        Fragment.SynEdit->setFocus();
        QTest::keyClick(Fragment.SynEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Fragment.SynEdit, Qt::Key_V, Qt::ControlModifier);
    }

    // Run as the main window does it; true when the render window opened.
    bool Run()
    {
        Form.CompileAndRun();
        const bool shown = Form.isVisible();
        Form.hide();
        return shown;
    }

    QString LogText() const { return Log.Lines().join('\n'); }
};

} // namespace

TEST(Shadertoy, PastedShaderRunsAndItsErrorJumpsToTheUsersLine)
{
    TShadertoyFixture f;
    TempDir folder;
    f.Form.ProjectFileName = [&folder] { return QString::fromStdString((folder / "scene.spr").string()); };
    // The vertex editor keeps the template it starts with, which declares no #version.
    ASSERT_TRUE(f.Vertex.HoldsUntouchedTemplate());
    f.Paste(kShadertoy);
    ASSERT_EQ(f.Fragment.Text().replace("\r\n", "\n"), QString(kShadertoy));
    // Run opens the window only for a program that compiled and linked.
    EXPECT_TRUE(f.Run()) << f.LogText().toStdString();
    EXPECT_EQ(f.Form.ShaderProgram()->Count(), 2);
    EXPECT_TRUE(f.LogText().contains("[frag] Shadertoy shader: compiled with its inputs as GLSL "))
        << f.LogText().toStdString();
    // The program file beside the project keeps the text as the user wrote it.
    ASSERT_TRUE(f.Form.MakeCurrent());
    TglShaderProgram saved;
    saved.LoadFromFile(folder / "Shader.glsl");
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(QString::fromStdString(saved.GetShaderObject(1)->Source).replace("\r\n", "\n"),
              QString(kShadertoy));

    f.Paste(kShadertoyWithError);
    EXPECT_FALSE(f.Run());
    f.Form.ShowLog = nullptr;
    const QStringList lines = f.Log.Lines();
    int errorLine = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains("[frag] ") && lines[i].contains("error") && lines[i].contains("brightness"))
            errorLine = i;
    ASSERT_GE(errorLine, 0) << f.LogText().toStdString();
    f.Fragment.SynEdit->SetCaret(1, 1);
    f.Log.LogLB->setCurrentRow(errorLine);
    f.Log.JumpToError();
    EXPECT_EQ(f.Fragment.SynEdit->textCursor().blockNumber(), 2); // line 3
}

TEST(Shadertoy, LiveCheckMarksTheUsersLine)
{
    TShadertoyFixture f;
    TempDir dir;
    TLivePreview live(f.Form, {&f.Vertex, &f.Fragment, &f.Geometry},
                      QString::fromStdString((dir / "live.ini").string()));
    f.Paste(kShadertoyWithError);
    ASSERT_TRUE(WaitUntil([&] { return HasMarkOn(f.Fragment, 3); }));
    for (const TErrorMark& mark : f.Fragment.SynEdit->ErrorMarks())
        EXPECT_EQ(mark.Line, 3);
    f.Paste(kShadertoy);
    EXPECT_TRUE(WaitUntil([&] { return f.Fragment.SynEdit->ErrorMarks().empty(); }));
}

TEST(Shadertoy, PanelPressAndReleaseDriveIMouse)
{
    TShadertoyFixture f;
    f.Form.show();
    f.Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.Form));
    TRenderPanel* panel = f.Form.RenderPanel;
    const qreal ratio = panel->devicePixelRatio();
    const QPoint press(20, 30), drag(50, 40);
    QTest::mousePress(panel, Qt::LeftButton, {}, press);
    std::array<float, 4> mouse = f.Form.ShaderInputs.ShadertoyMouse();
    const float x = static_cast<float>(press.x() * ratio);
    const float y = static_cast<float>(panel->PixelHeight() - press.y() * ratio);
    // w turns negative as soon as the window drew a frame with the press.
    EXPECT_EQ(mouse[0], x);
    EXPECT_EQ(mouse[1], y);
    EXPECT_EQ(mouse[2], x);
    EXPECT_EQ(std::abs(mouse[3]), y);

    QTest::mouseMove(panel, drag);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, drag);
    mouse = f.Form.ShaderInputs.ShadertoyMouse();
    EXPECT_EQ(mouse[0], static_cast<float>(drag.x() * ratio));
    EXPECT_EQ(mouse[1], static_cast<float>(panel->PixelHeight() - drag.y() * ratio));
    EXPECT_EQ(mouse[2], -x); // released
}

TEST(Shadertoy, CompletionOffersTheInputsToAShadertoyText)
{
    TFragmentShaderEditorForm form{nullptr};
    ASSERT_TRUE(ShowActive(form));
    form.SynEdit->setFocus();
    form.SynEdit->setPlainText("void main() {\n}\n");
    form.SynEdit->moveCursor(QTextCursor::End);
    auto shownNames = [&form] {
        QStringList shown;
        for (int i = 0; i < form.SynCompletion->ShownCount(); ++i)
            shown << form.SynCompletion->ShownInsertText(i);
        return shown;
    };
    auto waitForName = [&form](const std::string& name) {
        return WaitUntil([&] {
            for (const TSourceName& source : form.SourceNames())
                if (source.Name == name)
                    return true;
            return false;
        });
    };
    ASSERT_TRUE(waitForName("main"));
    QTest::keyClicks(form.SynEdit, "iM");
    EXPECT_FALSE(shownNames().contains("iMouse"));
    QTest::keyClick(form.SynEdit, Qt::Key_Escape);

    form.SynEdit->setPlainText("void mainImage(out vec4 c, in vec2 p) {\n}\n");
    form.SynEdit->moveCursor(QTextCursor::End);
    ASSERT_TRUE(waitForName("mainImage"));
    QTest::keyClicks(form.SynEdit, "iM");
    ASSERT_TRUE(form.SynCompletion->IsOpen());
    EXPECT_EQ(shownNames().first(), "iMouse");
    EXPECT_EQ(form.SynCompletion->SelectedInsertText(), "iMouse");
    EXPECT_NE(form.DescriptionText().find("where it was pressed"), std::string::npos)
        << form.DescriptionText();
    QTest::keyClick(form.SynEdit, Qt::Key_Return);
    EXPECT_EQ(form.SynEdit->CaretLineText(), "iMouse");
}
