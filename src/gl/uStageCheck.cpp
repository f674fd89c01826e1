#include <epoxy/gl.h>

#include "gl/uStageCheck.h"

#include "gl/uShadertoySource.h"
#include "gl/uglShader.h"

std::vector<TLogLineError> CheckShaderStage(GLenum shaderType, const std::string& source,
                                            const TIncludeSearch& includes)
{
    if (source.empty())
        return {};
    std::vector<std::string> lines;
    TglShaderObject object(
        shaderType, [&lines](const TglShaderObject*, const std::string& line) { lines.push_back(line); });
    // A Shadertoy shader is checked as F9 compiles it; its #line directives keep the user's lines.
    object.Source = StageSource(shaderType, source).Text;
    object.Includes = includes;
    object.Compile();
    // The lines are read the way the log reads them after a compile, so a mark lands where F9 puts it.
    const std::string tag = ShaderStageTag(shaderType);
    std::vector<TLogLineError> errors;
    for (const std::string& line : lines)
        if (std::optional<TLogLineError> error = ParseLogLine(tag + line))
            errors.push_back(std::move(*error));
    return errors;
}
