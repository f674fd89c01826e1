// Start-up figures of the real program on the X server of DISPLAY (Xvfb): the time from starting the
// executable until its editor windows are on the screen, and its resident memory once it idles there.
// The program reports that its windows are up through its trace file (SHADEFORGE_TRACE_FILE).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

// A copy of the program with its data, so that what it writes never touches the build's copies.
struct TProgramCopy {
    QTemporaryDir folder;
    QTemporaryDir runtime;
    QString program;

    TProgramCopy()
    {
        const QString built = SHADEFORGE_EXECUTABLE;
        const QString source = QFileInfo(built).absolutePath();
        program = folder.filePath("shadeforge");
        QFile::copy(built, program);
        for (const char* sub : {"data", "lang"}) {
            QDir().mkpath(folder.filePath(sub));
            const QDir from(source + "/" + sub);
            for (const QString& name : from.entryList(QDir::Files))
                QFile::copy(from.filePath(name), folder.filePath(QString(sub) + "/" + name));
        }
        QDir().mkpath(folder.filePath("data/icons"));
        const QDir icons(source + "/data/icons");
        for (const QString& name : icons.entryList(QDir::Files))
            QFile::copy(icons.filePath(name), folder.filePath("data/icons/" + name));
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

long ResidentKilobytes(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void BM_StartToEditorsVisible(benchmark::State& state)
{
    TProgramCopy copy;
    const QString trace = copy.folder.filePath("trace.txt");
    long idleKilobytes = 0;
    for (auto _ : state) {
        QFile::remove(trace);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", copy.runtime.path());
        environment.insert("SHADEFORGE_TRACE_FILE", trace);
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        process.start(copy.program, {});
        while (!QFile::exists(trace) && clock.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        if (!QFile::exists(trace)) {
            state.SkipWithError("the program did not show its windows");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        idleKilobytes = ResidentKilobytes(process.processId());
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    state.counters["idle_rss_mb"] = idleKilobytes / 1024.0;
}
BENCHMARK(BM_StartToEditorsVisible)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
