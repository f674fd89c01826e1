// The shader project file: the three source paths, the render window's block and the texture names,
// read whole before a project replaces anything.
#pragma once

#include "gl/uRenderBlock.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kProjectMagic = "Shadeforge-Shader-Project";
constexpr std::int32_t kProjectVersion = 100;

// The data is no project file (another magic).
class EProjectFormat : public EShadeforge {
public:
    using EShadeforge::EShadeforge;
};

struct TProjectData {
    std::int32_t Version = 0;
    // Vertex, fragment, geometry; empty for an editor without file. Nothing below is read for a version
    // below 100.
    std::array<std::string, 3> SourcePaths;
    TRenderBlock Render;
    // None for a texture block of a version below 100: the slots stay as they are.
    std::optional<std::vector<std::string>> TextureNames;
};

// Raises EProjectFormat for another magic and EShadeforge for data that is not whole. Needs a current GL
// context for the scene objects.
TProjectData ReadProjectData(TStream& stream);
// The magic, the version and the three source paths; the blocks follow.
void WriteProjectHeader(TStream& stream, const std::array<std::string, 3>& sourcePaths);
