// Encodes frames into a video file with FFmpeg's libraries: ".mp4" as H.264 (libx264), ".webm" as VP9
// (libvpx-vp9), both yuv420p at a constant frame rate. The file is written under a temporary name beside
// it and renamed into place by Finish, so a video at its own name is always complete and playable.
#pragma once

#include "core/language/uStream.h"

#include <QImage>

#include <filesystem>
#include <memory>

// An FFmpeg failure: what was being done, and FFmpeg's own reason.
class EVideoWriter : public EShadeforge {
public:
    using EShadeforge::EShadeforge;
};

class TVideoWriter {
public:
    // Opens the encoder and the temporary file. Both sides must be even (yuv420p halves them for the
    // colour planes); an odd side, a rate outside (0, 10000] or a name not ending in .mp4 or .webm is
    // refused with EVideoWriter, as is every FFmpeg failure.
    TVideoWriter(const std::filesystem::path& path, int width, int height, double fps);
    // Without Finish, the temporary file is removed and nothing appears at the path.
    ~TVideoWriter();
    TVideoWriter(const TVideoWriter&) = delete;
    TVideoWriter& operator=(const TVideoWriter&) = delete;

    // Encodes `frame` (any QImage format, of the video's size) as the next frame.
    void Write(const QImage& frame);
    // Flushes the encoder, writes the trailer and renames the file into place: a file of the frames
    // written so far. Nothing may be written afterwards.
    void Finish();

    int FramesWritten() const;

private:
    struct TState;
    std::unique_ptr<TState> m_state;
};
