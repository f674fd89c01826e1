// `shadeforge render`: draws a fragment shader, a shader program file or a project without any window
// and writes PNG images, one or a sequence at a fixed time step, so the result never depends on the
// machine's speed.
#pragma once

#include "core/uRenderOptions.h"

#include <ostream>

// Exit statuses of the command.
enum TRenderStatus : int {
    rsWritten = 0,
    rsFailed = 1,      // the program did not compile or link, no GL context, an image not written
    rsBadArguments = 2 // the options, or a FILE that cannot be read as what its name says
};

// Messages go to `errors`: compiler errors as "FILE:LINE: message", everything else as one line each;
// with `progress`, a sequence also shows "frame N/M" on one line that it rewrites.
int RunRenderCommand(const TRenderOptions& options, std::ostream& errors, bool progress);
