// #include in the windows: a double click on the log line of an included file's error opens that file
// at the line, the editor keeps the marks of its own lines, and a live run rebuilds when an included
// file changes on disk.
#include "UiTest.h"
#include "ui/app/uLogEditorLink.h"

#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/editing/uBufferEditors.h"
#include "ui/editing/uEditorsForm.h"
#include "ui/editing/uIncludeViewers.h"
#include "ui/render/uIncludeWatcher.h"
#include "ui/render/uLivePreview.h"
#include "ui/render/uRenderPanel.h"

#include <QCheckBox>
#include <QListWidget>
#include <QMainWindow>
#include <QSaveFile>

#include <fstream>

namespace {

const char* kVertex = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";

struct TIncludeFixture : TRenderWindows {
    TempDir Dir;
    QMainWindow Main;
    TEditorsForm EditorsForm;
    TBufferEditors Buffers{EditorsForm, &Main};
    TIncludeViewers Includes{&Main};

    TIncludeFixture()
    {
        LinkLogToEditors(Log, {&Vertex, &Fragment, &Geometry}, nullptr);
        LinkLogToOtherEditors(Log, {&Vertex, &Fragment, &Geometry}, Buffers, Includes);
        EXPECT_TRUE(Form.Initialize());
        Vertex.SetText(kVertex);
        Geometry.SetText("");
    }
    // Written whole under a temporary name and renamed into place, as editors save.
    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((Dir / name).parent_path());
        QSaveFile file(QString::fromStdString((Dir / name).string()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
        ASSERT_TRUE(file.commit());
    }
    // The fragment editor holding main.frag from the folder.
    void OpenFragment(const std::string& text)
    {
        Write("main.frag", text);
        Fragment.LoadSourceFile(QString::fromStdString((Dir / "main.frag").string()));
    }
};

} // namespace

TEST(ShaderIncludes, ADoubleClickOnAnIncludedFilesErrorOpensItAtTheLine)
{
    TIncludeFixture f;
    f.Write("lib/common.glsl",
            "// shared\nfloat shared1() { return 1.0; }\nfloat shared2() { return missingA; }\n");
    f.OpenFragment(
        "#version 110\n#include \"lib/common.glsl\"\n\nvoid main() { gl_FragColor = vec4(missingB); }\n");
    f.Form.CompileProgram();

    // The editor marks its own line only; line 3 of the included file is not line 3 of the editor.
    EXPECT_TRUE(HasMarkOn(f.Fragment, 4));
    EXPECT_FALSE(HasMarkOn(f.Fragment, 3));
    const QList<QListWidgetItem*> lines =
        f.Log.LogLB->findItems("[frag] lib/common.glsl:3(", Qt::MatchContains);
    ASSERT_FALSE(lines.isEmpty()) << f.Log.Lines().join('\n').toStdString();
    EXPECT_TRUE(lines.first()->text().contains("missingA"));

    f.Log.resize(900, 300);
    ASSERT_TRUE(ShowActive(f.Log));
    QListWidget& list = *f.Log.LogLB;
    list.scrollToItem(lines.first());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(lines.first()).center());
    ASSERT_EQ(f.Includes.Viewers().size(), 1u);
    TIncludeViewerForm& viewer = *f.Includes.Viewers().front();
    EXPECT_EQ(viewer.FileName, QString::fromStdString((f.Dir / "lib" / "common.glsl").string()));
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_EQ(viewer.SynEdit->CaretLine(), 3);
    EXPECT_TRUE(viewer.SynEdit->isReadOnly());
    EXPECT_EQ(viewer.StatusBar->PanelText(2), "Read only");
    // The fragment editor's text and file are untouched.
    EXPECT_TRUE(f.Fragment.Text().contains("#include \"lib/common.glsl\""));

    // A second jump reuses the window; the editor's own line still goes to the editor.
    viewer.SynEdit->SetCaret(1, 1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(lines.first()).center());
    EXPECT_EQ(f.Includes.Viewers().size(), 1u);
    EXPECT_EQ(viewer.SynEdit->CaretLine(), 3);
    const QList<QListWidgetItem*> own = f.Log.LogLB->findItems("[frag] 0:4(", Qt::MatchContains);
    ASSERT_FALSE(own.isEmpty());
    f.Fragment.SynEdit->SetCaret(1, 1);
    list.scrollToItem(own.first());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(own.first()).center());
    EXPECT_EQ(f.Fragment.SynEdit->CaretLine(), 4);
}

TEST(ShaderIncludes, AMissingIncludeMarksItsLineAndTheProgramDoesNotLink)
{
    TIncludeFixture f;
    f.OpenFragment("#version 110\n\n#include \"gone.glsl\"\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    f.Form.CompileProgram();
    EXPECT_TRUE(HasMarkOn(f.Fragment, 3));
    EXPECT_FALSE(
        f.Log.LogLB->findItems("[frag] 0:3(1): error: #include \"gone.glsl\"", Qt::MatchContains).isEmpty())
        << f.Log.Lines().join('\n').toStdString();
    EXPECT_FALSE(f.Form.ShaderProgram()->Linked());
}

TEST(ShaderIncludes, AChangedIncludedFileRebuildsTheLiveRun)
{
    TIncludeFixture f;
    TLivePreview live(f.Form, {&f.Vertex, &f.Fragment, &f.Geometry},
                      QString::fromStdString((f.Dir / "live.ini").string()));
    f.Form.MakeCurrent();
    f.Form.AddObjectNode(f.Form.Scene().Root(), std::make_unique<TglCube>());
    f.Form.EnableShaderCB->setChecked(true);
    f.Write("colour.glsl", "vec4 Colour() { return vec4(1.0, 0.0, 0.0, 1.0); }\n");
    f.OpenFragment("#version 110\n#include \"colour.glsl\"\nvoid main() { gl_FragColor = Colour(); }\n");
    live.SetEnabled(true);
    live.Run();
    ASSERT_TRUE(f.Form.isVisible() && QTest::qWaitForWindowExposed(&f.Form) &&
                WaitUntil([&] { return f.Form.RenderPanel->isExposed(); }));
    auto centreIs = [&f](const QColor& colour) {
        const QImage frame = f.Form.GrabFrame();
        const QColor pixel =
            frame.isNull() ? QColor() : frame.pixelColor(frame.width() / 2, frame.height() / 2 + 20);
        return std::abs(pixel.red() - colour.red()) <= 6 && std::abs(pixel.green() - colour.green()) <= 6 &&
               std::abs(pixel.blue() - colour.blue()) <= 6;
    };
    EXPECT_TRUE(WaitUntil([&] { return centreIs(Qt::red); }));
    EXPECT_EQ(live.IncludeWatcher()->Files(),
              QStringList{QString::fromStdString((f.Dir / "colour.glsl").string())});

    // Replaced twice by rename: the watch follows the new file each time.
    f.Write("colour.glsl", "vec4 Colour() { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
    EXPECT_TRUE(WaitUntil([&] { return centreIs(Qt::green); }));
    f.Write("colour.glsl", "vec4 Colour() { return vec4(0.0, 0.0, 1.0, 1.0); }\n");
    EXPECT_TRUE(WaitUntil([&] { return centreIs(Qt::blue); }));

    // An include not found yet, in a folder not made yet: making both rebuilds the run.
    f.Fragment.SetText(
        "#version 110\n#include \"lib/later.glsl\"\nvoid main() { gl_FragColor = Later(); }\n");
    live.Run();
    EXPECT_TRUE(WaitUntil([&] { return !live.IncludeWatcher()->Missing().isEmpty(); }));
    f.Write("lib/later.glsl", "vec4 Later() { return vec4(1.0, 0.0, 0.0, 1.0); }\n");
    EXPECT_TRUE(WaitUntil([&] { return centreIs(Qt::red); }));
    EXPECT_TRUE(live.IncludeWatcher()->Missing().isEmpty());
    f.Form.hide();
}
