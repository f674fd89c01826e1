// Records a span of shader time as a PNG sequence or a video: frame i is drawn at Start + i / Fps on a
// clock that stands still between frames, so the result never depends on the machine's speed. The
// frames come from a callback (the render window's renderer, or the render command's), and each is
// written whole: a stop or a failure leaves whole PNGs, or a finished video of the frames so far.
#pragma once

#include "gl/uShaderInputs.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

struct TRecordSettings {
    double Start = 0; // shader seconds of the first frame
    int Frames = 1;
    double Fps = 30;
    int Width = 800;
    int Height = 450;
    // A PNG name pattern with a frame field (FramePath), or a .mp4 / .webm name (IsVideoName).
    std::string Output;
    // Frames are written on a worker thread while the next one is drawn.
    bool Overlap = true;
};

struct TRecordProgress {
    int Done = 0;
    int Total = 0;
    double SecondsLeft = 0; // from the mean time of the frames so far
};

// Draws frame `frame` at shader time `time` at the settings' size; a null image fails the recording.
using TRecordFrameSource = std::function<QImage(double time, int frame)>;
// Told after every frame; false stops the recording there.
using TRecordProgressHandler = std::function<bool(const TRecordProgress&)>;

struct TRecordResult {
    int Frames = 0;       // frames written
    bool Stopped = false; // the progress handler asked to stop
};

// Records the frames. Raises EShadeforge naming the file and the reason when a frame cannot be drawn
// or written; PNGs written before stay, a video does not appear.
TRecordResult Record(const TRecordSettings& settings, const TRecordFrameSource& source,
                     const TRecordProgressHandler& progress = {});

// The file of frame `frame`: the pattern's frame field filled in, or the video's name.
std::string RecordedFile(const TRecordSettings& settings, int frame);

// Shader inputs on a clock the recording sets. At(time) counts the frame drawn before (u_frame, the
// time step) and puts the clock at `time` for the next one.
class TRecordingInputs {
    std::int64_t m_now = 0; // before Inputs, whose clock reads it from the start
    bool m_drawn = false;

public:
    TRecordingInputs() : Inputs([this] { return m_now; }) {}
    TRecordingInputs(const TRecordingInputs&) = delete; // the clock reads this object
    TRecordingInputs& operator=(const TRecordingInputs&) = delete;
    TShaderInputs& At(double time);

    TShaderInputs Inputs;
};

// The PNG of `image`, written whole or not at all; raises EShadeforge with the reason.
void WritePng(const QImage& image, const std::string& path);
