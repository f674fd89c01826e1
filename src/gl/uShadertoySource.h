// The text a shader stage is compiled from: a pasted Shadertoy fragment shader is wrapped with its
// inputs for the GLSL of the current context's driver; every other text goes to the compiler as it is.
#pragma once

#include <epoxy/gl.h>

#include <string>

// The highest GLSL version the current context offers, as 450 for "4.50"; 0 when it names none.
int DriverGlslVersion();

struct TStageSource {
    std::string Text;
    int WrappedVersion = 0; // the #version of a wrapped Shadertoy shader; 0 when not wrapped
};

// What to compile for `source` as a shader of `shaderType`; needs a current context.
TStageSource StageSource(GLenum shaderType, const std::string& source);
