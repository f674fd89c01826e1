// Checking one stage's source while the user types: the source is compiled alone on the current
// context and the errors its compiler reports come back with their lines, for the editor's marks.
// Nothing goes to the log and no GL object outlives the call.
#pragma once

#include <epoxy/gl.h>

#include "core/uLogLine.h"
#include "core/uShaderIncludes.h"

#include <string>
#include <vector>

// The errors of compiling `source` as a shader of `shaderType`, a Shadertoy fragment shader wrapped as
// for the program (empty when it compiled, or when the source is empty). Raises glShaderException when no
// shader can be made (no current context, no shaders in this OpenGL). Its #include files are found through
// `includes`; errors inside them are not the editor's and are left out.
std::vector<TLogLineError> CheckShaderStage(GLenum shaderType, const std::string& source,
                                            const TIncludeSearch& includes = {});
