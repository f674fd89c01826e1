// What FFmpeg's own probe (ffprobe) reads from a video file: the first video stream's codec, size and
// decoded frame count, and the container's duration. Valid is false when ffprobe fails or is missing.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <filesystem>
#include <string>

struct TVideoProbe {
    bool Valid = false;
    std::string Codec, PixelFormat, Error;
    int Width = 0, Height = 0, Frames = 0;
    double Duration = 0; // seconds
};

inline TVideoProbe ProbeVideo(const std::filesystem::path& file)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,pix_fmt,width,height,nb_read_frames:format=duration", "-of",
                            "json", QString::fromStdString(file.string())});
    TVideoProbe result;
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        result.Error = probe.readAllStandardError().toStdString() + probe.errorString().toStdString();
        return result;
    }
    const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
    const QJsonArray streams = root["streams"].toArray();
    if (streams.isEmpty()) {
        result.Error = "no video stream";
        return result;
    }
    const QJsonObject stream = streams.first().toObject();
    result.Valid = true;
    result.Codec = stream["codec_name"].toString().toStdString();
    result.PixelFormat = stream["pix_fmt"].toString().toStdString();
    result.Width = stream["width"].toInt();
    result.Height = stream["height"].toInt();
    result.Frames = stream["nb_read_frames"].toString().toInt();
    result.Duration = root["format"].toObject()["duration"].toString().toDouble();
    return result;
}
