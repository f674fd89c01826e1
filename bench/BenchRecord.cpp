// Recording 1280x720 of an animated canvas to MP4 (and, for comparison, to PNGs), against the same frames
// drawn into memory only (the floor), with the writing on a worker thread and in turn with the drawing.
// Figures: frames per second and the ratios. Mesa's surfaceless EGL platform; no display needed.
#include <epoxy/gl.h>

#include "RatioReporter.h"

#include "gl/uFrameRenderer.h"
#include "gl/uHeadlessContext.h"
#include "gl/uRecording.h"
#include "gl/uScene.h"
#include "gl/uglShader.h"
#include "gl/uglTextureList.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>

// Each benchmark produces the same 60 frames: one only renders them into images, the others hand
// the same kind of frame source to Record. main makes the GL context first, then the canvas, and
// publishes it through g_canvas, which the benchmark functions read without a check, so the
// pointer must be set before RunSpecifiedBenchmarks. The reporter then divides each recording time
// by the drawing time.
extern const char* const kBenchCanvasShader;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 60;

// The canvas and its program, made once with the context current.
struct TCanvas {
    // Must stay above Scene, whose initialiser takes it: members are built in this order and
    // destroyed in reverse, so the list outlives the scene.
    TglTextureList Textures;
    TScene Scene{Textures};
    std::unique_ptr<TglShaderProgram> Program = std::make_unique<TglShaderProgram>();
    TFrameRenderer Renderer;
    QTemporaryDir Folder;

    TCanvas()
    {
        Scene.Mode = TSceneMode::Canvas;
        auto fragment = std::make_unique<TglShaderObject>(GL_FRAGMENT_SHADER);
        fragment->Source = kBenchCanvasShader;
        Program->Add(std::move(fragment));
        Program->Link();
    }

    // The returned function keeps this and a reference to inputs, so the canvas and the inputs
    // must both outlive its last call. It ignores the frame number and works from the time alone.
    TRecordFrameSource Source(TRecordingInputs& inputs)
    {
        return [this, &inputs](double time, int) {
            return Renderer.RenderImage(Scene, Program.get(), &inputs.At(time), kWidth, kHeight);
        };
    }
};

TCanvas* g_canvas = nullptr;

void SetFps(benchmark::State& state)
{
    // kIsRate divides the total by the elapsed time: 3 iterations give 180 frames, so a run of 6
    // seconds shows 30 fps.
    state.counters["fps"] =
        benchmark::Counter(kFrames * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DrawToMemory(benchmark::State& state)
{
    for (auto _ : state) {
        TRecordingInputs inputs;
        const TRecordFrameSource source = g_canvas->Source(inputs);
        // The times are those of a 60 fps recording: frame 30 is drawn at 0.5 s. DoNotOptimize
        // keeps the otherwise unused image alive for the compiler.
        for (int frame = 0; frame < kFrames; ++frame)
            benchmark::DoNotOptimize(source(frame / 60.0, frame));
    }
    SetFps(state);
}

void RecordFrames(benchmark::State& state, bool overlap, const char* output = "bench.mp4")
{
    TRecordSettings settings;
    settings.Frames = kFrames;
    settings.Fps = 60;
    settings.Width = kWidth;
    settings.Height = kHeight;
    settings.Output = g_canvas->Folder.filePath(output).toStdString();
    settings.Overlap = overlap;
    for (auto _ : state) {
        // Built anew inside the timed loop, as in BM_DrawToMemory, so both sides of a ratio pay
        // for it.
        TRecordingInputs inputs;
        Record(settings, g_canvas->Source(inputs));
    }
    SetFps(state);
}

void BM_RecordMp4Overlapped(benchmark::State& state)
{
    RecordFrames(state, true);
}
void BM_RecordMp4InTurn(benchmark::State& state)
{
    RecordFrames(state, false);
}
void BM_RecordPngOverlapped(benchmark::State& state)
{
    RecordFrames(state, true, "bench_%04d.png");
}
void BM_RecordPngInTurn(benchmark::State& state)
{
    RecordFrames(state, false, "bench_%04d.png");
}
// Real time matters once a worker thread writes: the CPU time of the calling thread would leave
// that work out.
BENCHMARK(BM_DrawToMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RecordMp4Overlapped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RecordMp4InTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RecordPngOverlapped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RecordPngInTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char* argv[])
{
    THeadlessContext context;
    if (!context.Create()) {
        std::cerr << "bench_record: no OpenGL: " << context.Error() << '\n';
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    {
        // The inner block destroys the canvas while the context it was made with still exists.
        TCanvas canvas;
        if (!canvas.Program->Linked()) {
            std::cerr << "bench_record: the canvas shader did not link\n";
            return 1;
        }
        g_canvas = &canvas;
        TRatioReporter reporter({{"BM_DrawToMemory", "BM_RecordMp4Overlapped", 2.0, {}},
                                 {"BM_DrawToMemory", "BM_RecordMp4InTurn", 2.0, {}},
                                 {"BM_DrawToMemory", "BM_RecordPngOverlapped", 2.0, {}},
                                 {"BM_DrawToMemory", "BM_RecordPngInTurn", 2.0, {}}});
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_canvas = nullptr;
    }
    return 0;
}
