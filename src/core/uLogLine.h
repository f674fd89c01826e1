// Reading a compiler error out of one log line: the stage tag the log puts in front of a shader
// object's messages and the position the driver reports, in the forms the common GL drivers write.
#pragma once

#include "core/language/uglslClasses.h"

#include <optional>
#include <string>
#include <string_view>

struct TLogLineError {
    TShaderStage Stage = ssNone;
    int Line = 0;   // from 1
    int Column = 0; // from 1; 0 when the driver gives none
    std::string Message;
};

// The error a log line reports, or nothing. The line needs a stage tag — the first "[" and the first
// "]" after it enclosing "vert", "frag" or "geo", letter case kept — and after it one of
//   ERROR: 0:12: message          (the "source:line" form of most drivers)
//   0:12(5): error: message       (Mesa: source:line(column))
//   0(12) : error C0000: message  (NVIDIA: source(line))
// with a line number above 0. Warnings, link messages and anything before the tag (the time stamp)
// give nothing.
std::optional<TLogLineError> ParseLogLine(std::string_view line);
