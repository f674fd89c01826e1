// The command line of `shadeforge render`: what to draw, at which size and times, and where the images
// go. Parsing never touches a file; the frame names come from a pattern of our own (no printf format).
#pragma once

#include "core/language/uStream.h"

#include <string>
#include <string_view>
#include <vector>

// Arguments the render command cannot use; the message says which and why.
class ERenderOptions : public EShadeforge {
public:
    using EShadeforge::EShadeforge;
};

struct TRenderOptions {
    std::string File; // a .frag (canvas), a .glsl program file or a .spr project
    int Width = 800;  // --size WxH
    int Height = 450;
    double Time = 0;    // --time SECONDS: the shader time of the first frame
    int Frames = 1;     // --frames N, or --duration SECONDS times the rate
    double Fps = 30;    // --fps F: the time step between frames is 1 / F
    std::string Output; // --output PATH (PNG or video); empty: in the working folder, named after File
    std::vector<std::string> Uniforms; // --uniform name=value, in the order given
};

// Frames and sizes beyond these are refused as bad arguments rather than tried.
constexpr int kMaxRenderFrames = 1'000'000;
constexpr int kMaxRenderSide = 16384;

// `args` are the words after "render". Raises ERenderOptions for an unknown option, a missing or bad
// value, a missing FILE or more than one, a FILE not named .frag, .glsl or .spr, an output that is not
// ".png", ".mp4" or ".webm", a PNG sequence (frames > 1) whose output has no frame number field, a video
// of an odd width or height, and --frames with --duration.
TRenderOptions ParseRenderOptions(const std::vector<std::string>& args);

// The output name when none was given: the file's stem with ".png", or "_%04d.png" for a sequence.
std::string DefaultRenderOutput(const TRenderOptions& options);

// Whether `pattern` holds exactly one frame number field: "%d" or "%0Nd" (N from 1 to 9); "%%" is a
// percent sign. Any other "%" makes the pattern invalid (false).
bool HasFrameField(std::string_view pattern);
// The pattern with its frame field replaced by `frame` (zero-padded to N digits for "%0Nd") and "%%"
// by "%". A pattern without a field is returned with only its "%%" replaced.
std::string FramePath(std::string_view pattern, int frame);

// The frame count of `seconds` at `fps`, rounded to the nearest frame; 0 when that is not from 1 to
// kMaxRenderFrames.
int FramesOfDuration(double seconds, double fps);

// Whether `path` names a video the recorder writes: ".mp4" or ".webm", in any case.
bool IsVideoName(std::string_view path);

// The usage text of `shadeforge --help`.
std::string RenderUsage();
