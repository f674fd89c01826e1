// The shader project file: the three source paths, the render window's block and the texture names,
// read whole before a project replaces anything.
#pragma once

#include "gl/uRenderBlock.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kProjectMagic = "Shadeforge-Shader-Project";
// 101 adds the settings block after the textures; a file of 100 reads as before. 102 adds a canvas's
// buffer list (the "buffers" setting); older files have no buffers. 103 may hold models (kind 104) in the
// scene tree, each naming its mesh file relative to the project (in its "models" folder); an older
// program cannot read their records, older files hold none.
constexpr std::int32_t kProjectVersion = 103;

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
    // Name and value pairs of later additions (the preview's mode, the values of the shader's own
    // uniforms), empty before version 101 or when the data ends before them. A reader takes the names it
    // knows and passes over the rest, so files of newer programs still open.
    std::vector<std::pair<std::string, std::string>> Settings;
};

// The value of a setting, or `fallback` when the file has none of that name.
std::string ProjectSetting(const TProjectData& data, std::string_view name, std::string_view fallback = {});

// Raises EProjectFormat for another magic and EShadeforge for data that is not whole. Needs a current GL
// context for the scene objects.
TProjectData ReadProjectData(TStream& stream);
// The magic, the version and the three source paths; the blocks follow.
void WriteProjectHeader(TStream& stream, const std::array<std::string, 3>& sourcePaths);
// The settings block, after the texture block.
void WriteProjectSettings(TStream& stream, const std::vector<std::pair<std::string, std::string>>& settings);
