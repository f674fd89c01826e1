// `shadeforge render` timed as a user runs it, a new process each time, against bench_egl_quad (the
// floor: a bare EGL program drawing the same shader on the same quad and writing the same PNGs). Figures:
// one 1920x1080 frame, and a 60-frame sequence at 640x360 (also as frames per second). No display needed.
#include "RatioReporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Times whole child processes: an iteration starts either the shadeforge executable or the bare
// EGL program and waits for it to exit. Both sides use one temporary folder for their PNGs, and
// get the same size and frame count, so the reporter in main can divide one time by the other.
extern const char* const kBenchCanvasShader;

namespace {

struct TFolder {
    QTemporaryDir dir;
    QString shader;
    TFolder()
    {
        shader = dir.filePath("canvas.frag");
        // Closed by its destructor when the constructor ends, so the shader is on disk before a
        // child process opens it.
        QFile file(shader);
        file.open(QIODevice::WriteOnly);
        file.write(kBenchCanvasShader);
    }
};

TFolder& Folder()
{
    // Built at the first call and kept until the program exits, so the benchmarks share one folder
    // and the shader is written once.
    static TFolder folder;
    return folder;
}

void RunOrSkip(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait fails on a time-out of five minutes and also when the program could not start. The
    // exit code is looked at last, as it means something only after a normal exit. SkipWithError
    // also ends the caller's loop.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        state.SkipWithError(("failed: " + process.readAllStandardError()).constData());
}

void Shadeforge(benchmark::State& state, int width, int height, int frames)
{
    const QString size = QString("%1x%2").arg(width).arg(height);
    // A sequence needs a numbered pattern for its output, while a single frame goes to a plain
    // file name.
    for (auto _ : state)
        RunOrSkip(state, SHADEFORGE_EXECUTABLE,
                  {"render", "--size", size, "--frames", QString::number(frames), "--fps", "60", "--output",
                   Folder().dir.filePath(frames > 1 ? "cli_%04d.png" : "cli.png"), Folder().shader});
    // The rate includes process start-up, so the one-frame case shows a far lower figure than
    // drawing alone would.
    state.counters["fps"] =
        benchmark::Counter(frames * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Floor(benchmark::State& state, int width, int height, int frames)
{
    for (auto _ : state)
        RunOrSkip(
            state, BENCH_EGL_QUAD,
            {QString::number(width), QString::number(height), QString::number(frames), Folder().dir.path()});
    state.counters["fps"] =
        benchmark::Counter(frames * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FloorFrame1080(benchmark::State& state)
{
    Floor(state, 1920, 1080, 1);
}
void BM_CliFrame1080(benchmark::State& state)
{
    Shadeforge(state, 1920, 1080, 1);
}
void BM_FloorSequence360(benchmark::State& state)
{
    Floor(state, 640, 360, 60);
}
void BM_CliSequence360(benchmark::State& state)
{
    Shadeforge(state, 640, 360, 60);
}
// The work happens in a child process, so the CPU time of this one would say almost nothing.
BENCHMARK(BM_FloorFrame1080)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CliFrame1080)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FloorSequence360)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CliSequence360)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter({{"BM_FloorFrame1080", "BM_CliFrame1080", 1.5, {}},
                             {"BM_FloorSequence360", "BM_CliSequence360", 1.5, {}}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return 0;
}
