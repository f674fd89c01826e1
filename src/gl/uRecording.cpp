/*
 * Draws frames one after another and hands each to a sink that writes a PNG per frame or feeds a
 * video writer. Record checks the settings, picks the sink, optionally puts a worker thread with a
 * short queue in front of it, then loops over drawing, writing and reporting progress. Finish ends
 * a successful or stopped run; an exception skips it. The drawing thread and the worker share the
 * queue, the closing flag and the stored error, guarded by one mutex while both run.
 */
#include "gl/uRecording.h"

#include "core/language/uStream.h"
#include "core/uRenderOptions.h"
#include "gl/uVideoWriter.h"

#include <QBuffer>
#include <QImageWriter>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Where the frames go.
class TFrameSink {
public:
    virtual ~TFrameSink() = default;
    virtual void Write(const QImage& image, int frame) = 0;
    // Every frame is written; a video is complete at its name.
    virtual void Finish() = 0;
};

class TPngSink : public TFrameSink {
public:
    explicit TPngSink(const TRecordSettings& settings) : m_settings(settings) {}
    void Write(const QImage& image, int frame) override
    {
        const std::string path = RecordedFile(m_settings, frame);
        try {
            WritePng(image, path);
        } catch (const EShadeforge& error) {
            throw EShadeforge(path + ": " + error.what());
        }
    }
    void Finish() override {}

private:
    // A reference, so the settings must outlive the sink.
    const TRecordSettings& m_settings;
};

class TVideoSink : public TFrameSink {
public:
    explicit TVideoSink(const TRecordSettings& settings)
        : m_writer(settings.Output, settings.Width, settings.Height, settings.Fps)
    {
    }
    // The frame number is ignored, so frames must arrive in order; the overlapped sink keeps it
    // with one worker and a first-in, first-out queue.
    void Write(const QImage& image, int) override { m_writer.Write(image); }
    void Finish() override { m_writer.Finish(); }

private:
    TVideoWriter m_writer;
};

// Hands the frames to a worker thread that writes them while the next one is drawn. At most kQueued
// frames wait, so a slow encoder holds the drawing back instead of filling the memory. A failure of the
// worker comes back to the drawing thread at its next Write or at Finish.
class TOverlappedSink : public TFrameSink {
public:
    explicit TOverlappedSink(TFrameSink& target) : m_target(target), m_worker([this] { Run(); }) {}
    // Frames still queued are written before the worker ends (a video without Finish is dropped anyway).
    ~TOverlappedSink() override { Stop(); }

    void Write(const QImage& image, int frame) override
    {
        std::unique_lock lock(m_mutex);
        // An error also ends the wait. The worker is gone by then, so a frame queued after it
        // would never be written.
        m_space.wait(lock, [this] { return m_queue.size() < kQueued || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
        m_queue.push_back({image, frame});
        m_ready.notify_one();
    }

    void Finish() override
    {
        // Joining first drains the queue, so the target is finished only after its last frame, and
        // the error can be read without the lock.
        Stop();
        if (m_error)
            std::rethrow_exception(m_error);
        m_target.Finish();
    }

private:
    static constexpr std::size_t kQueued = 4;
    struct TItem {
        QImage Image;
        int Frame;
    };

    void Stop()
    {
        {
            // Setting the flag under the lock keeps the worker from missing it between its check
            // and its sleep. The lock is released before the join, since the worker needs it to
            // drain the queue.
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_ready.notify_one();
        // Finish and the destructor both come here; the second call finds nothing left to join.
        if (m_worker.joinable())
            m_worker.join();
    }

    void Run()
    {
        for (;;) {
            TItem item;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_closing; });
                // Closing alone does not end the loop: with frames still queued the worker goes on
                // until the queue is empty.
                if (m_queue.empty())
                    return;
                item = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_space.notify_one();
            try {
                // Written without the lock, so the drawing thread can queue frames meanwhile. With
                // four waiting, this one is a fifth held in memory.
                m_target.Write(item.Image, item.Frame);
            } catch (...) {
                // Carried to the drawing thread, which raises it; nothing further is written.
                std::lock_guard lock(m_mutex);
                m_error = std::current_exception();
                m_queue.clear();
                m_space.notify_one();
                return;
            }
        }
    }

    TFrameSink& m_target;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_space;
    std::deque<TItem> m_queue;
    bool m_closing = false;
    std::exception_ptr m_error;
    std::thread m_worker; // last: it starts once everything it uses exists
};

std::unique_ptr<TFrameSink> SinkFor(const TRecordSettings& settings)
{
    if (IsVideoName(settings.Output))
        return std::make_unique<TVideoSink>(settings);
    return std::make_unique<TPngSink>(settings);
}

void CheckSettings(const TRecordSettings& settings)
{
    // Written as a negated comparison so that a NaN rate is refused too.
    if (settings.Frames < 1 || !(settings.Fps > 0) || !std::isfinite(settings.Start) || settings.Width < 1 ||
        settings.Height < 1)
        throw EShadeforge(settings.Output + ": nothing to record at these settings");
    // Without the field each frame would be written over the one before.
    if (!IsVideoName(settings.Output) && settings.Frames > 1 && !HasFrameField(settings.Output))
        throw EShadeforge(settings.Output + ": a sequence of frames needs a frame number field (%04d)");
}

// Frame `frame` from the source; a failure names the file it was meant for.
QImage Draw(const TRecordSettings& settings, const TRecordFrameSource& source, int frame)
{
    const std::string file = RecordedFile(settings, frame);
    QImage image;
    try {
        // The time is computed from the frame number, not summed up, so rounding errors do not
        // build up: at 30 frames per second from 0, frame 45 is drawn at 1.5 s.
        image = source(settings.Start + frame / settings.Fps, frame);
    } catch (const EShadeforge& error) {
        throw EShadeforge(file + ": " + error.what());
    }
    if (image.isNull())
        throw EShadeforge(file + ": frame " + std::to_string(frame + 1) + " could not be drawn");
    return image;
}

} // namespace

std::string RecordedFile(const TRecordSettings& settings, int frame)
{
    return IsVideoName(settings.Output) ? settings.Output : FramePath(settings.Output, frame);
}

TShaderInputs& TRecordingInputs::At(double time)
{
    // The first call has no earlier frame to count. Later calls count it before the clock moves
    // on, while the clock still shows that frame's time.
    if (m_drawn)
        Inputs.FrameDrawn();
    m_drawn = true;
    m_now = static_cast<std::int64_t>(std::llround(time * 1e9));
    return Inputs;
}

void WritePng(const QImage& image, const std::string& path)
{
    // Encoded in memory first, so an encoder failure is raised before the file is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw EShadeforge("the image could not be encoded: " + writer.errorString().toStdString());
    WriteFileAtomically(path, bytes.toStdString());
}

TRecordResult Record(const TRecordSettings& settings, const TRecordFrameSource& source,
                     const TRecordProgressHandler& progress)
{
    CheckSettings(settings);
    const std::unique_ptr<TFrameSink> sink = SinkFor(settings);
    // Declared after the sink it refers to, so it is destroyed first and its worker has ended
    // before the target goes, also when drawing throws.
    std::unique_ptr<TOverlappedSink> overlapped;
    if (settings.Overlap)
        overlapped = std::make_unique<TOverlappedSink>(*sink);
    TFrameSink& out = overlapped ? *overlapped : *sink;

    using TClock = std::chrono::steady_clock;
    const TClock::time_point started = TClock::now();
    TRecordResult result;
    for (int frame = 0; frame < settings.Frames; ++frame) {
        const QImage image = Draw(settings, source, frame);
        out.Write(image, frame);
        result.Frames = frame + 1;
        if (!progress)
            continue;
        // The mean time per frame times the frames left: 10 of 40 done in 5 s gives 0.5 * 30 = 15
        // s.
        const double elapsed = std::chrono::duration<double>(TClock::now() - started).count();
        const int done = frame + 1;
        if (!progress({done, settings.Frames, elapsed / done * (settings.Frames - done)})) {
            // A stop asked for after the last frame cut nothing off and does not count as one.
            result.Stopped = done < settings.Frames;
            break;
        }
    }
    // Reached after a stop as well, which completes a shortened video; a late worker error is
    // raised here.
    out.Finish();
    return result;
}
