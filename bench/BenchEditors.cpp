// Editor figures on a 50,000-line shader: opening it into a highlighted editor and painting once (against
// the same editor without highlighting), and one key press typed into it with the repaint that follows.
// Lines below the first screen are coloured as they come into view, so opening pays for the comment states
// of all lines but the colours of one screen.
#include "core/language/uglslData.h"
#include "support/DefaultDatabase.h"
#include "support/TempDir.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGlslSyntaxHighlighter.h"
#include "ui/editing/uSynCompletion.h"
#include "ui/editing/uSynEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// Functions with comments, directives, swizzles and numbers, as a large hand-written shader has them.
const QString& LargeShader()
{
    static const QString text = [] {
        QString result;
        constexpr int LinesPerBlock = 16, Blocks = 50000 / LinesPerBlock;
        for (int i = 0; i < Blocks; ++i) {
            const QString n = QString::number(i);
            result += "// ---- lighting helper " + n + " ----\n";
            result += "uniform sampler2D Texture" + QString::number(i % 4) + ";\n";
            result += "varying vec3 normal_" + n + ";\n";
            result += "/* Diffuse and specular terms\n";
            result += "   of light " + n + ", scaled by k */\n";
            result += "vec4 shade_" + n + "(vec3 n, vec3 l, float k)\n";
            result += "{\n";
            result += "    float d = max(dot(normalize(n), l), 0.0) * k;\n";
            result += "    vec4 c = texture2D(Texture0, gl_TexCoord[0].st) * 1.5;\n";
            result += "#ifdef USE_SPECULAR\n";
            result += "    c.rgb += pow(d, 32.0) * gl_LightSource[0].specular.rgb;\n";
            result += "#endif\n";
            result += "    if (d < 0.25 && k >= 1.0)\n";
            result += "        c = mix(c, vec4(0.1, 0.2, 0.3, 1.0), 0.5);\n";
            result += "    return c * d + gl_FrontMaterial.ambient;\n";
            result += "}\n";
        }
        return result;
    }();
    return text;
}

struct TOpenEditor {
    std::unique_ptr<TSynEdit> editor;
    std::unique_ptr<TGlslSyntaxHighlighter> adapter;
};

TOpenEditor Open(bool highlighted)
{
    TOpenEditor open;
    open.editor = std::make_unique<TSynEdit>();
    if (highlighted)
        open.adapter =
            std::make_unique<TGlslSyntaxHighlighter>(GetGlslData().Highlighter(), open.editor->document());
    open.editor->setPlainText(LargeShader());
    open.editor->resize(1000, 800);
    open.editor->show();
    QCoreApplication::processEvents();
    open.editor->repaint();
    return open;
}

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

void OpenLargeShader(benchmark::State& state, bool highlighted)
{
    (void)LargeShader();
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = Clock::now();
        TOpenEditor open = Open(highlighted);
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
        benchmark::DoNotOptimize(open.editor.get());
        // Closing is not part of opening: the editor goes outside the measured time.
    }
    state.counters["median_ms"] = Median(milliseconds);
}

void BM_OpenLargeShaderNoHighlight(benchmark::State& state)
{
    OpenLargeShader(state, false);
}
BENCHMARK(BM_OpenLargeShaderNoHighlight)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_OpenLargeShader(benchmark::State& state)
{
    OpenLargeShader(state, true);
}
BENCHMARK(BM_OpenLargeShader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_TypeInLargeShader(benchmark::State& state)
{
    TOpenEditor open = Open(true);
    TSynEdit& editor = *open.editor;
    editor.SetCaret(25000, 9);
    editor.setFocus();
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(&editor, &press);
        QApplication::sendEvent(&editor, &release);
        editor.repaint();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
    }
    state.counters["median_ms"] = Median(milliseconds);
    state.counters["typed"] = static_cast<double>(editor.LineText(25000).size());
}
BENCHMARK(BM_TypeInLargeShader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void SendKey(QWidget& target, Qt::Key key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QApplication::sendEvent(&target, &release);
}

// Opening a block comment on the first line changes the comment state of the lines down to the next "*/".
void BM_OpenCommentAtTop(benchmark::State& state)
{
    TOpenEditor open = Open(true);
    TSynEdit& editor = *open.editor;
    editor.setFocus();
    std::vector<double> milliseconds;
    for (auto _ : state) {
        editor.SetCaret(1, 1);
        SendKey(editor, Qt::Key_Slash, "/");
        const auto start = Clock::now();
        SendKey(editor, Qt::Key_Asterisk, "*");
        editor.repaint();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
        SendKey(editor, Qt::Key_Backspace, {});
        SendKey(editor, Qt::Key_Backspace, {});
    }
    state.counters["median_ms"] = Median(milliseconds);
}
BENCHMARK(BM_OpenCommentAtTop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The first letter of a word opens the completion popup over the whole catalogue ("g" matches every
// built-in "gl_" name); measured up to the popup painted with its list and description.
void BM_CompletionPopup(benchmark::State& state)
{
    TFragmentShaderEditorForm form(nullptr);
    form.resize(900, 700);
    form.show();
    QCoreApplication::processEvents();
    form.SynEdit->setFocus();
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = Clock::now();
        SendKey(*form.SynEdit, Qt::Key_G, "g");
        form.SynCompletion->repaint();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
        if (!form.SynCompletion->IsOpen())
            state.SkipWithError("the popup did not open");
        SendKey(*form.SynEdit, Qt::Key_Escape, {});
        SendKey(*form.SynEdit, Qt::Key_Backspace, {});
    }
    state.counters["median_ms"] = Median(milliseconds);
    state.counters["shown"] = form.SynCompletion->ShownCount();
}
BENCHMARK(BM_CompletionPopup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // The default database, copied so that its save at exit never touches the build's copy.
    TempDir base;
    CopyDefaultDatabase(base.Path());
    SetGlslDataLocation(base.Path(), nullptr);
    (void)GetGlslData();
    GetGlslData().Strings.LoadLanguage("english.lang");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeGlslData();
    return 0;
}
