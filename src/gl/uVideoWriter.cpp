#include "gl/uVideoWriter.h"

#include "core/uRenderOptions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// Raises EVideoWriter for a negative FFmpeg result, with what was being done and FFmpeg's reason.
void Check(int result, const std::string& doing)
{
    if (result >= 0)
        return;
    char reason[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, reason, sizeof reason);
    throw EVideoWriter(doing + ": " + reason);
}

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The pixel layout FFmpeg calls the QImage format by, or none where the image must be converted first.
AVPixelFormat PixelFormatOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return AV_PIX_FMT_RGB32; // 0xAARRGGBB words in the host's byte order, as QImage keeps them
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return AV_PIX_FMT_RGBA;
    case QImage::Format_RGB888:
        return AV_PIX_FMT_RGB24;
    case QImage::Format_BGR888:
        return AV_PIX_FMT_BGR24;
    case QImage::Format_Grayscale8:
        return AV_PIX_FMT_GRAY8;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// Encoder settings: near-transparent quality at a speed that keeps up with drawing.
void SetEncoderOptions(const std::string& codec, AVDictionary** options)
{
    if (codec == "libx264") {
        av_dict_set(options, "preset", "veryfast", 0);
        av_dict_set(options, "crf", "18", 0);
    } else {
        // libvpx's default is its slowest search; constant quality needs a bit rate of 0.
        av_dict_set(options, "deadline", "good", 0);
        av_dict_set(options, "cpu-used", "4", 0);
        av_dict_set(options, "row-mt", "1", 0);
        av_dict_set(options, "crf", "30", 0);
        av_dict_set(options, "b", "0", 0);
    }
}

} // namespace

struct TVideoWriter::TState {
    std::filesystem::path Path, Temp;
    int Width = 0, Height = 0;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVStream* Stream = nullptr; // owned by Format
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    SwsContext* Scaler = nullptr;
    int Frames = 0;
    bool Finished = false;

    ~TState()
    {
        sws_freeContext(Scaler);
        av_packet_free(&Packet);
        av_frame_free(&Frame);
        avcodec_free_context(&Codec);
        if (Format) {
            avio_closep(&Format->pb);
            avformat_free_context(Format);
        }
        if (!Finished && !Temp.empty()) {
            std::error_code ignored; // nothing to report from a destructor; the name is ours alone
            std::filesystem::remove(Temp, ignored);
        }
    }

    std::string Name() const { return Path.string(); }

    // Sends a frame (null: the end) and writes every packet the encoder has ready.
    void Send(const AVFrame* frame)
    {
        const std::string doing = "encoding frame " + std::to_string(Frames + 1) + " of " + Name();
        Check(avcodec_send_frame(Codec, frame), doing);
        for (;;) {
            const int result = avcodec_receive_packet(Codec, Packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            Check(result, doing);
            // Each packet lasts one frame, so the container's duration counts the last frame too.
            if (Packet->duration == 0)
                Packet->duration = 1;
            av_packet_rescale_ts(Packet, Codec->time_base, Stream->time_base);
            Packet->stream_index = Stream->index;
            Check(av_interleaved_write_frame(Format, Packet), "writing " + Name());
        }
    }
};

TVideoWriter::TVideoWriter(const std::filesystem::path& path, int width, int height, double fps)
    : m_state(std::make_unique<TState>())
{
    // Every FFmpeg failure reaches the caller as an exception; the libraries' own chatter on stderr would
    // only break the command line's progress line.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    TState& s = *m_state;
    s.Path = path;
    s.Width = width;
    s.Height = height;
    const std::string extension = Lowercase(path.extension().string());
    if (!IsVideoName(path.string()))
        throw EVideoWriter(s.Name() + ": a video is written as .mp4 or .webm");
    if (width < 2 || height < 2 || width % 2 != 0 || height % 2 != 0)
        throw EVideoWriter(s.Name() + ": a video needs an even width and height, not " +
                           std::to_string(width) + "x" + std::to_string(height));
    if (!(fps > 0 && fps <= 10000))
        throw EVideoWriter(s.Name() + ": the frame rate must be above 0 and at most 10000");
    const std::string codecName = extension == ".mp4" ? "libx264" : "libvpx-vp9";
    const AVCodec* codec = avcodec_find_encoder_by_name(codecName.c_str());
    if (!codec)
        throw EVideoWriter(s.Name() + ": FFmpeg has no " + codecName + " encoder");
    const AVOutputFormat* container = av_guess_format(nullptr, ("x" + extension).c_str(), nullptr);
    if (!container)
        throw EVideoWriter(s.Name() + ": FFmpeg has no " + extension + " muxer");

    // The temporary name hides the extension from FFmpeg, so the container is named, not guessed.
    s.Temp = TempPathBeside(path);
    const std::string preparing = "preparing " + s.Name();
    Check(avformat_alloc_output_context2(&s.Format, container, nullptr, nullptr), preparing);
    s.Stream = avformat_new_stream(s.Format, nullptr);
    s.Codec = avcodec_alloc_context3(codec);
    s.Frame = av_frame_alloc();
    s.Packet = av_packet_alloc();
    if (!s.Stream || !s.Codec || !s.Frame || !s.Packet)
        Check(AVERROR(ENOMEM), preparing);

    const AVRational rate = av_d2q(fps, 100000);
    s.Codec->width = width;
    s.Codec->height = height;
    s.Codec->pix_fmt = AV_PIX_FMT_YUV420P;
    s.Codec->time_base = av_inv_q(rate);
    s.Codec->framerate = rate;
    // swscale converts with the BT.601 matrix into limited range; players must be told so.
    s.Codec->colorspace = AVCOL_SPC_SMPTE170M;
    s.Codec->color_range = AVCOL_RANGE_MPEG;
    if (s.Format->oformat->flags & AVFMT_GLOBALHEADER)
        s.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    SetEncoderOptions(codecName, &options);
    const int opened = avcodec_open2(s.Codec, codec, &options);
    av_dict_free(&options);
    Check(opened, "opening the " + codecName + " encoder for " + s.Name());
    Check(avcodec_parameters_from_context(s.Stream->codecpar, s.Codec), preparing);
    s.Stream->time_base = s.Codec->time_base;
    s.Stream->avg_frame_rate = rate;

    s.Frame->format = s.Codec->pix_fmt;
    s.Frame->width = width;
    s.Frame->height = height;
    Check(av_frame_get_buffer(s.Frame, 0), preparing);

    // Created exclusively first, so no one else's file is ever truncated; "file:" keeps a colon in the
    // name from being read as a protocol.
    const int fd = ::open(s.Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        Check(AVERROR(errno), "creating " + s.Name());
    ::close(fd);
    Check(avio_open(&s.Format->pb, ("file:" + s.Temp.string()).c_str(), AVIO_FLAG_WRITE),
          "creating " + s.Name());
    Check(avformat_write_header(s.Format, nullptr), "writing the header of " + s.Name());
}

TVideoWriter::~TVideoWriter() = default;

int TVideoWriter::FramesWritten() const
{
    return m_state->Frames;
}

void TVideoWriter::Write(const QImage& frame)
{
    TState& s = *m_state;
    if (s.Finished)
        throw EVideoWriter(s.Name() + ": the video is already finished");
    if (frame.width() != s.Width || frame.height() != s.Height)
        throw EVideoWriter(s.Name() + ": a frame of " + std::to_string(frame.width()) + "x" +
                           std::to_string(frame.height()) + " does not fit a video of " +
                           std::to_string(s.Width) + "x" + std::to_string(s.Height));
    QImage converted;
    const QImage* source = &frame;
    AVPixelFormat format = PixelFormatOf(frame.format());
    if (format == AV_PIX_FMT_NONE) {
        converted = frame.convertToFormat(QImage::Format_RGBA8888);
        source = &converted;
        format = AV_PIX_FMT_RGBA;
    }
    s.Scaler = sws_getCachedContext(s.Scaler, s.Width, s.Height, format, s.Width, s.Height,
                                    AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!s.Scaler)
        throw EVideoWriter(s.Name() + ": swscale cannot convert the frames to yuv420p");
    // The encoder may still hold the last frame's buffer.
    Check(av_frame_make_writable(s.Frame),
          "encoding frame " + std::to_string(s.Frames + 1) + " of " + s.Name());
    const std::uint8_t* planes[1] = {source->constBits()};
    const int strides[1] = {static_cast<int>(source->bytesPerLine())};
    sws_scale(s.Scaler, planes, strides, 0, s.Height, s.Frame->data, s.Frame->linesize);
    s.Frame->pts = s.Frames;
    s.Send(s.Frame);
    ++s.Frames;
}

void TVideoWriter::Finish()
{
    TState& s = *m_state;
    if (s.Finished)
        return;
    s.Send(nullptr);
    Check(av_write_trailer(s.Format), "finishing " + s.Name());
    Check(avio_closep(&s.Format->pb), "closing " + s.Temp.string());
    // On the disk before the name points at it, as every other file the program writes.
    const int fd = ::open(s.Temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        Check(AVERROR(error), "writing " + s.Temp.string());
    }
    ::close(fd);
    std::error_code error;
    std::filesystem::rename(s.Temp, s.Path, error);
    if (error)
        throw EVideoWriter("renaming " + s.Temp.string() + " to " + s.Name() + ": " + error.message());
    s.Finished = true;
}
