// Editor figures on large shaders, each against its floor measured in the same run: a bare QPlainTextEdit
// whose plain QSyntaxHighlighter runs the same scanner over every changed line (so it colours a whole file
// when it opens). Measured: one key press typed at line 25,000 of a 50,000-line shader with the repaint
// that follows; Page Down from the first line to the last; opening a 200,000-line shader up to the first
// paint; the heap one open 50,000-line shader holds. Run it under xvfb-run -a.
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uglslData.h"
#include "support/DefaultDatabase.h"
#include "support/TempDir.h"
#include "ui/editing/uFragmentShaderEditorForm.h"
#include "ui/editing/uGlslSyntaxHighlighter.h"
#include "ui/editing/uSynCompletion.h"
#include "ui/editing/uSynEdit.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

// Functions with comments, directives, swizzles and numbers, as a large hand-written shader has them.
const QString& LargeShader(int lines)
{
    static std::map<int, QString> texts;
    QString& result = texts[lines];
    if (!result.isEmpty())
        return result;
    constexpr int LinesPerBlock = 16;
    for (int i = 0; i < lines / LinesPerBlock; ++i) {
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
}

// The floor's highlighter: the program's scanner in a plain QSyntaxHighlighter, one format per token.
class TFloorHighlighter : public QSyntaxHighlighter {
public:
    explicit TFloorHighlighter(QTextDocument* document)
        : QSyntaxHighlighter(document), m_scanner(GetGlslData().Highlighter())
    {
        for (std::size_t kind = 0; kind < m_formats.size(); ++kind)
            if (const auto* attribute = m_scanner.AttributeOfKind(static_cast<TtkTokenKind>(kind)))
                m_formats[kind] = TGlslSyntaxHighlighter::FormatOf(*attribute);
    }

protected:
    void highlightBlock(const QString& text) override
    {
        const QByteArray line = text.toLatin1();
        m_scanner.SetLineState(static_cast<std::uint8_t>(std::max(0, previousBlockState())));
        for (m_scanner.BeginLine(line.constData()); !m_scanner.AtLineEnd(); m_scanner.NextToken()) {
            const QTextCharFormat& format = m_formats[static_cast<std::size_t>(m_scanner.TokenKind())];
            if (!format.isEmpty())
                setFormat(m_scanner.TokenStart(), m_scanner.TokenLength(), format);
        }
        setCurrentBlockState(m_scanner.LineState());
    }

private:
    TSynHighlighterGLSL& m_scanner;
    std::array<QTextCharFormat, 12> m_formats;
};

struct TOpenEditor {
    std::unique_ptr<QPlainTextEdit> editor;
    std::unique_ptr<QObject> highlighter;
};

// Shows `editor` with `text` and paints it once, as a window shows a file it opened.
void ShowText(QPlainTextEdit& editor, const QString& text)
{
    editor.setPlainText(text);
    editor.resize(1000, 800);
    editor.show();
    QCoreApplication::processEvents();
    editor.repaint();
}

TOpenEditor OpenInEditor(const QString& text)
{
    TOpenEditor open;
    open.editor = std::make_unique<TSynEdit>();
    open.highlighter =
        std::make_unique<TGlslSyntaxHighlighter>(GetGlslData().Highlighter(), open.editor->document());
    ShowText(*open.editor, text);
    return open;
}

// The same font, wrapping and tab stops as the editor, so both lay out the same lines.
TOpenEditor OpenInFloor(const QString& text)
{
    TOpenEditor open;
    open.editor = std::make_unique<QPlainTextEdit>();
    open.editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    open.editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    open.editor->setTabStopDistance(TSynEdit::TabWidth * open.editor->fontMetrics().horizontalAdvance(u' '));
    open.highlighter = std::make_unique<TFloorHighlighter>(open.editor->document());
    ShowText(*open.editor, text);
    return open;
}

using TOpener = TOpenEditor (*)(const QString&);
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Heap in use, small blocks and mapped ones.
double HeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void SendKey(QWidget& target, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&target, &press);
    QApplication::sendEvent(&target, &release);
}

// Opening up to the first paint; the heap the open editor holds. Closing is not part of opening: the
// editor goes outside the measured time.
void OpenShader(benchmark::State& state, TOpener open, int lines)
{
    const QString& text = LargeShader(lines);
    std::vector<double> milliseconds, megabytes;
    for (auto _ : state) {
        malloc_trim(0);
        const double heapBefore = HeapMegabytes();
        const auto start = Clock::now();
        TOpenEditor opened = open(text);
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
        megabytes.push_back(HeapMegabytes() - heapBefore);
        benchmark::DoNotOptimize(opened.editor.get());
    }
    state.counters["median_ms"] = Median(milliseconds);
    state.counters["heap_mb"] = Median(megabytes);
}

void BM_OpenLargeShader(benchmark::State& state)
{
    OpenShader(state, OpenInEditor, 50000);
}
BENCHMARK(BM_OpenLargeShader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_OpenLargeShaderFloor(benchmark::State& state)
{
    OpenShader(state, OpenInFloor, 50000);
}
BENCHMARK(BM_OpenLargeShaderFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_OpenHugeShader(benchmark::State& state)
{
    OpenShader(state, OpenInEditor, 200000);
}
BENCHMARK(BM_OpenHugeShader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_OpenHugeShaderFloor(benchmark::State& state)
{
    OpenShader(state, OpenInFloor, 200000);
}
BENCHMARK(BM_OpenHugeShaderFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// One key typed at line 25,000, column 9, with the repaint that follows.
void TypeInLargeShader(benchmark::State& state, TOpener open)
{
    TOpenEditor opened = open(LargeShader(50000));
    QPlainTextEdit& editor = *opened.editor;
    QTextCursor caret(editor.document()->findBlockByNumber(24999));
    caret.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 8);
    editor.setTextCursor(caret);
    editor.ensureCursorVisible();
    editor.setFocus();
    editor.repaint();
    std::vector<double> milliseconds;
    for (auto _ : state) {
        const auto start = Clock::now();
        SendKey(editor, Qt::Key_X, "x");
        editor.repaint();
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
    }
    state.counters["median_ms"] = Median(milliseconds);
    state.counters["typed"] = static_cast<double>(editor.document()->findBlockByNumber(24999).length() - 1);
}

void BM_TypeInLargeShader(benchmark::State& state)
{
    TypeInLargeShader(state, OpenInEditor);
}
BENCHMARK(BM_TypeInLargeShader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_TypeInLargeShaderFloor(benchmark::State& state)
{
    TypeInLargeShader(state, OpenInFloor);
}
BENCHMARK(BM_TypeInLargeShaderFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// Page Down from the first line until the caret stands on the last, each page painted.
void PageThroughLargeShader(benchmark::State& state, TOpener open)
{
    std::vector<double> milliseconds;
    int pages = 0;
    for (auto _ : state) {
        TOpenEditor opened = open(LargeShader(50000));
        QPlainTextEdit& editor = *opened.editor;
        const int lastLine = editor.document()->blockCount() - 1;
        pages = 0;
        const auto start = Clock::now();
        while (editor.textCursor().blockNumber() < lastLine) {
            SendKey(editor, Qt::Key_PageDown, {});
            editor.repaint();
            ++pages;
        }
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        milliseconds.push_back(elapsed.count() * 1000);
    }
    state.counters["median_ms"] = Median(milliseconds);
    state.counters["pages"] = pages;
}

void BM_PageThroughLargeShader(benchmark::State& state)
{
    PageThroughLargeShader(state, OpenInEditor);
}
BENCHMARK(BM_PageThroughLargeShader)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_PageThroughLargeShaderFloor(benchmark::State& state)
{
    PageThroughLargeShader(state, OpenInFloor);
}
BENCHMARK(BM_PageThroughLargeShaderFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Opening a block comment on the first line changes the comment state of the lines down to the next "*/".
void BM_OpenCommentAtTop(benchmark::State& state)
{
    TOpenEditor opened = OpenInEditor(LargeShader(50000));
    TSynEdit& editor = static_cast<TSynEdit&>(*opened.editor);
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
    QApplication application(argc, argv);

    // The default database, copied so that its save at exit never touches the build's copy.
    TempDir base;
    CopyDefaultDatabase(base.Path());
    SetGlslDataLocation(base.Path(), nullptr);
    (void)GetGlslData();
    GetGlslData().Strings.LoadLanguage("english.lang");

    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter({
        {"BM_TypeInLargeShaderFloor", "BM_TypeInLargeShader", 1.5, {}},
        {"BM_PageThroughLargeShaderFloor", "BM_PageThroughLargeShader", 1.5, {}},
        {"BM_OpenHugeShaderFloor", "BM_OpenHugeShader", 1.5, {}},
        {"BM_OpenLargeShaderFloor", "BM_OpenLargeShader", 1.5, {}},
        {"BM_OpenLargeShaderFloor", "BM_OpenLargeShader", 1.2, "heap_mb"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    FreeGlslData();
    return 0;
}
