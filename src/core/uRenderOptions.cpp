/*
 * Turns the arguments of a render into a checked TRenderOptions or throws ERenderOptions with a
 * message for the user. The arguments are read left to right and each value is checked by itself;
 * what depends on several of them, such as the frame count, the default output name and the rules
 * for video and image names, is settled after the loop. One pattern walker serves both the check
 * of the output name and its expansion into a path per frame, so the two cannot disagree about
 * what a field is.
 */
#include "core/uRenderOptions.h"

#include "core/uCommandLine.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

namespace {

// A whole string as a number; nothing for junk, trailing characters or values out of range.
template <class T> std::optional<T> ParseNumber(std::string_view text)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    // from_chars also reads "inf" and "nan" as floating-point numbers, and these would slip
    // through range checks or spoil later sums.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;
    return value;
}

// Only the path's end is lowered, so suffix has to be given in lower case; "A.PNG" then matches
// ".png".
bool EndsWith(std::string_view path, std::string_view suffix)
{
    if (path.size() < suffix.size())
        return false;
    std::string tail(path.substr(path.size() - suffix.size()));
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == suffix;
}

bool EndsWithPng(std::string_view path)
{
    return EndsWith(path, ".png");
}

// Valid turns false at a "%" that begins no known sequence. Fields is only counted here; how many
// are acceptable is up to the caller.
struct TFieldScan {
    int Fields = 0;
    bool Valid = true;
};

// Walks the pattern's "%" sequences; `onField(width)` for each frame field, `onText(text)` for the rest.
template <class Field, class Text>
TFieldScan ScanPattern(std::string_view pattern, Field onField, Text onText)
{
    TFieldScan scan;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            onText(pattern.substr(i, 1));
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            onText("%");
            // Stepping over the second sign keeps it from starting a sequence of its own: "%%d"
            // gives the text "%d" and no field.
            ++i;
        } else if (i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            ++scan.Fields;
            onField(0);
            ++i;
        } else if (i + 3 < pattern.size() && pattern[i + 1] == '0' && pattern[i + 2] >= '1' &&
                   pattern[i + 2] <= '9' && pattern[i + 3] == 'd') {
            // The width is one digit from 1 to 9 after a zero, so "%04d" matches, while "%4d" and
            // "%012d" do not.
            ++scan.Fields;
            onField(pattern[i + 2] - '0');
            i += 3;
        } else {
            // The sign is kept as text and the walk goes on with the next character, so the
            // pattern is still covered to its end.
            scan.Valid = false;
            onText("%");
        }
    }
    return scan;
}

} // namespace

bool HasFrameField(std::string_view pattern)
{
    const TFieldScan scan = ScanPattern(
        pattern, [](int) {}, [](std::string_view) {});
    return scan.Valid && scan.Fields == 1;
}

std::string FramePath(std::string_view pattern, int frame)
{
    // The result of the scan is ignored here, so a malformed "%" simply stays in the path;
    // checking the pattern is left to the caller.
    std::string path;
    ScanPattern(
        pattern,
        [&](int width) {
            std::string digits = std::to_string(frame);
            // The width is a minimum: with "%04d" frame 7 gives "0007", and frame 12345 keeps its
            // five digits.
            if (static_cast<int>(digits.size()) < width)
                digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
            path += digits;
        },
        [&](std::string_view text) { path += text; });
    return path;
}

int FramesOfDuration(double seconds, double fps)
{
    // Rounding to the nearest count absorbs small errors of the product: 1 second at 29.97 gives
    // 30 frames.
    const double frames = std::round(seconds * fps);
    // Written as a negated range so that NaN, which fails both comparisons, gives 0 too. The test
    // has to precede the cast, as converting a double beyond int's range is undefined.
    if (!(frames >= 1 && frames <= kMaxRenderFrames))
        return 0;
    return static_cast<int>(frames);
}

bool IsVideoName(std::string_view path)
{
    return EndsWith(path, ".mp4") || EndsWith(path, ".webm");
}

std::string DefaultRenderOutput(const TRenderOptions& options)
{
    // The stem drops the directories, so "shaders/fog.frag" gives "fog.png", or "fog_%04d.png" for
    // several frames, relative to the current directory.
    const std::string stem = std::filesystem::path(options.File).stem().string();
    return (stem.empty() ? std::string("render") : stem) + (options.Frames > 1 ? "_%04d.png" : ".png");
}

TRenderOptions ParseRenderOptions(const std::vector<std::string>& args)
{
    TRenderOptions options;
    bool haveFile = false;
    // Frames holds a value even when the option is absent, so only this flag tells whether it was
    // given. The duration is kept aside because --fps may come after it.
    bool haveFrames = false;
    std::optional<double> duration;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves i onto the value, so the loop goes on behind it. The value is taken whatever it
        // looks like, which lets "--time -1" through.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw ERenderOptions(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--size") {
            const std::string& size = value();
            const std::size_t x = size.find_first_of("xX");
            // Without an "x" both sides stay empty and the one test below reports it. In
            // "800x450x2" the height is "450x2", which ParseNumber refuses.
            const auto w =
                x == std::string::npos ? std::nullopt : ParseNumber<int>(std::string_view(size).substr(0, x));
            const auto h = x == std::string::npos ? std::nullopt
                                                  : ParseNumber<int>(std::string_view(size).substr(x + 1));
            if (!w || !h || *w < 1 || *h < 1 || *w > kMaxRenderSide || *h > kMaxRenderSide)
                throw ERenderOptions("--size takes WIDTHxHEIGHT in pixels from 1 to " +
                                     std::to_string(kMaxRenderSide) + ", not \"" + size + "\"");
            options.Width = *w;
            options.Height = *h;
        } else if (arg == "--time") {
            const std::string& text = value();
            const auto time = ParseNumber<double>(text);
            if (!time)
                throw ERenderOptions("--time takes seconds, not \"" + text + "\"");
            options.Time = *time;
        } else if (arg == "--frames") {
            const std::string& text = value();
            const auto frames = ParseNumber<int>(text);
            if (!frames || *frames < 1 || *frames > kMaxRenderFrames)
                throw ERenderOptions("--frames takes a count from 1 to " + std::to_string(kMaxRenderFrames) +
                                     ", not \"" + text + "\"");
            options.Frames = *frames;
            haveFrames = true;
        } else if (arg == "--duration") {
            const std::string& text = value();
            duration = ParseNumber<double>(text);
            if (!duration || *duration <= 0)
                throw ERenderOptions("--duration takes seconds above 0, not \"" + text + "\"");
        } else if (arg == "--fps") {
            const std::string& text = value();
            const auto fps = ParseNumber<double>(text);
            if (!fps || *fps <= 0 || *fps > 10000)
                throw ERenderOptions("--fps takes frames per second above 0, not \"" + text + "\"");
            options.Fps = *fps;
        } else if (arg == "--output" || arg == "-o") {
            options.Output = value();
            // Refused here because an empty Output after the loop means that none was given.
            if (options.Output.empty())
                throw ERenderOptions("--output needs a file name");
        } else if (arg == "--uniform") {
            const std::string& text = value();
            const std::size_t equals = text.find('=');
            // The first "=" ends the name, which may not be empty; the value is not examined here
            // and may itself contain "=".
            if (equals == std::string::npos || equals == 0)
                throw ERenderOptions("--uniform takes name=value, not \"" + text + "\"");
            options.Uniforms.push_back(text);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Options are matched by their whole text, so "--size=800x450" ends up here.
            throw ERenderOptions("unknown option " + arg);
        } else {
            if (haveFile)
                throw ERenderOptions("one FILE only, not also \"" + arg + "\"");
            options.File = arg;
            haveFile = true;
        }
    }
    if (!haveFile)
        throw ERenderOptions("no FILE to render");
    const TFileStage kind = StageOfFile(options.File);
    if (kind != TFileStage::Fragment && kind != TFileStage::Program && kind != TFileStage::Project)
        throw ERenderOptions("FILE must be a .frag, .glsl or .spr file, not \"" + options.File + "\"");
    if (duration && haveFrames)
        throw ERenderOptions("--frames and --duration both give the frame count: use one of them");
    if (duration) {
        // 2.5 seconds at 30 frames per second give 75 frames; 0 stands for both too few and too
        // many.
        options.Frames = FramesOfDuration(*duration, options.Fps);
        if (options.Frames == 0)
            throw ERenderOptions("--duration at this --fps gives no frame or more than " +
                                 std::to_string(kMaxRenderFrames));
    }
    // Has to follow the frame count, as the default name gets a number field only for more than
    // one frame.
    if (options.Output.empty())
        options.Output = DefaultRenderOutput(options);
    if (IsVideoName(options.Output)) {
        if (options.Width % 2 != 0 || options.Height % 2 != 0)
            throw ERenderOptions("a video needs an even width and height, not " +
                                 std::to_string(options.Width) + "x" + std::to_string(options.Height));
        // Leaves before the pattern checks: the frames go into one file, so its name needs no
        // field.
        return options;
    }
    if (!EndsWithPng(options.Output))
        throw ERenderOptions("the output must be a .png, .mp4 or .webm file, not \"" + options.Output + "\"");
    // The callbacks do nothing, as only the counts matter. HasFrameField would not do here,
    // because it demands one field and a single image may have none.
    const TFieldScan scan = ScanPattern(
        options.Output, [](int) {}, [](std::string_view) {});
    if (!scan.Valid || scan.Fields > 1)
        throw ERenderOptions("the output may hold one frame number field (%d or %04d) and %% for a "
                             "percent sign, not \"" +
                             options.Output + "\"");
    // Without a field each frame would get the same path and replace the one before.
    if (options.Frames > 1 && scan.Fields == 0)
        throw ERenderOptions("a sequence of frames needs a frame number field (%04d) in the output name");
    return options;
}

std::string RenderUsage()
{
    // The defaults are written out by hand and not taken from TRenderOptions, so a changed default
    // or a new option has to be entered here as well.
    return "Usage: shadeforge [[-o] FILE]\n"
           "       shadeforge render [options] FILE\n"
           "\n"
           "Without \"render\": starts the editor and opens FILE, a .vert, .frag, .geo (.geom), .glsl or "
           ".spr file.\n"
           "\n"
           "render draws FILE without a window and writes PNG images or a video. FILE is a fragment\n"
           "shader (.frag, drawn on a canvas; Shadertoy shaders with mainImage work as they are), a\n"
           "shader program file (.glsl, drawn on a canvas) or a project (.spr, drawn as it was saved).\n"
           "  --size WxH          image size in pixels (default 800x450; even sides for a video)\n"
           "  --time SECONDS      shader time of the first frame (default 0)\n"
           "  --frames N          render a sequence of N frames (default 1)\n"
           "  --duration SECONDS  render a sequence this long at --fps (instead of --frames)\n"
           "  --fps F             frames per second of a sequence (default 30)\n"
           "  --output PATH       the .png to write; a sequence needs a frame field such as\n"
           "                      frame_%04d.png (default: FILE's name with .png); a name ending\n"
           "                      in .mp4 (H.264) or .webm (VP9) writes the frames as one video\n"
           "  --uniform NAME=VALUE  sets a uniform of the shader (repeatable; vectors as 1,0.5,0)\n"
           "\n"
           "Exit status: 0 written, 1 the shader did not compile or link (messages on stderr as\n"
           "FILE:LINE: message) or an image or the video could not be written, 2 bad arguments.\n"
           "  --help              this text\n"
           "  --version           the program's version\n";
}
