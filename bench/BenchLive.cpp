// Live preview on the X server of DISPLAY (run it under xvfb-run): from a one-character change in a
// 200-line fragment shader to the first frame drawn with the rebuilt program. The quiet time the
// preview waits after the last key is left out: the measured span starts when it has passed. Mesa's
// shader cache is switched off, so every rebuild compiles for real.
#include "core/language/uglslData.h"
#include "gl/uglObjects.h"
#include "support/DefaultDatabase.h"
#include "support/RenderWindows.h"
#include "support/TempDir.h"
#include "ui/editing/uSynEdit.h"
#include "ui/render/uLivePreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

// A fragment shader of 200 lines: a chain of small functions feeding the colour, with one digit
// (`kDigitLine`, column `kDigitColumn`) that the benchmark changes.
QString LongFragmentShader()
{
    QString text = "#version 110\n";
    int lines = 1;
    int functions = 0;
    while (lines < 188) {
        text += QString("float step%1(float x) {\n"
                        "  float y = x * 0.5 + %2.0;\n"
                        "  return fract(y * y);\n"
                        "}\n")
                    .arg(functions)
                    .arg(functions % 7);
        lines += 4;
        ++functions;
    }
    text += "void main() {\n  float v = 0.1;\n";
    lines += 2;
    for (int i = 0; i < functions && lines < 198; i += 4, ++lines)
        text += QString("  v = step%1(v);\n").arg(i);
    text += "  gl_FragColor = vec4(v, 0.5, 0.0, 1.0);\n}\n";
    return text;
}

struct TBench : TRenderWindows {
    TempDir Dir;
    std::unique_ptr<TLivePreview> Live;
    int Line = 0;
    int Column = 0;
    int Value = 0;

    TBench()
    {
        if (!Form.Initialize() || !Form.ContextReady)
            throw std::runtime_error("no render context");
        Live = std::make_unique<TLivePreview>(Form,
                                              std::array<TBasicEditorForm*, 3>{&Vertex, &Fragment, &Geometry},
                                              QString::fromStdString((Dir / "live.ini").string()));
        Form.MakeCurrent();
        Form.AddObjectNode(Form.Scene().Root(), std::make_unique<TglCube>());
        Form.EnableShaderCB->setChecked(true);
        Vertex.SetText("#version 110\nvoid main() { gl_Position = ftransform(); }\n");
        Fragment.SetText(LongFragmentShader());
        if (Fragment.SynEdit->LineCount() < 200)
            throw std::runtime_error("the shader is shorter than 200 lines");
        // The digit in "0.5" of the colour line.
        Line = Fragment.SynEdit->LineCount() - 2;
        Column = Fragment.SynEdit->LineText(Line).indexOf("0.5") + 3;
        Live->SetEnabled(true);
        Live->Run();
        if (!Form.isVisible() || !QTest::qWaitForWindowExposed(&Form))
            throw std::runtime_error("the live window did not show");
        Form.RenderFrame();
    }

    // One key: the digit after "0." becomes the next one, a new source every time.
    void TypeOneCharacter()
    {
        Value = (Value + 1) % 10;
        TSynEdit* editor = Fragment.SynEdit;
        editor->SetCaret(Line, Column);
        QTextCursor cursor = editor->textCursor();
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        QTest::keyClick(editor, static_cast<char>('0' + Value));
    }
};

std::unique_ptr<TBench> g_bench;

void BM_EditToFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        g_bench->TypeOneCharacter();
        state.ResumeTiming();
        g_bench->Live->QuietTimeOver();
        g_bench->Form.RenderFrame();
        glFinish();
    }
    if (g_bench->Form.LiveBannerShown())
        state.SkipWithError("the changed shader did not build");
}
BENCHMARK(BM_EditToFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    QApplication application(argc, argv);
    // The default database, copied so that its save at exit never touches the build's copy.
    TempDir base;
    CopyDefaultDatabase(base.Path());
    SetGlslDataLocation(base.Path(), nullptr);
    (void)GetGlslData();
    g_bench = std::make_unique<TBench>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bench.reset();
    FreeGlslData();
    return 0;
}
