/*
 * Turns the driver's GLSL version text into a number and wraps Shadertoy fragment shaders for that
 * version, passing other sources through.
 */
#include <epoxy/gl.h>

#include "gl/uShadertoySource.h"

#include "core/uShadertoy.h"

int DriverGlslVersion()
{
    // "4.50 (Compatibility Profile) Mesa ...", or "1.20" on an old driver; OpenGL 1.x names none.
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    if (!text)
        return 0;
    int major = 0, minor = 0, digits = 0;
    const char* p = text;
    // The bound on major keeps a long run of digits from overflowing.
    for (; *p >= '0' && *p <= '9' && major < 100; ++p)
        major = major * 10 + (*p - '0');
    if (*p++ != '.')
        return 0;
    for (; *p >= '0' && *p <= '9' && digits < 2; ++p, ++digits)
        minor = minor * 10 + (*p - '0');
    // A single digit counts as tens: "4.5" gives 450, as "4.50" does.
    if (digits == 1)
        minor *= 10;
    return major * 100 + minor;
}

TStageSource StageSource(GLenum shaderType, const std::string& source)
{
    if (shaderType == GL_FRAGMENT_SHADER)
        if (std::optional<TShadertoyWrap> wrap = WrapShadertoy(source, DriverGlslVersion()))
            return {std::move(wrap->Source), wrap->Version};
    return {source, 0};
}
