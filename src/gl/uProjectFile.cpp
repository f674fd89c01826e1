/*
 * Loads a shader project from a stream into one structure and writes its header and settings.
 * Reading runs in fixed order through magic, version, source paths, render block, texture names
 * and settings, so a writer has to keep that order. The version decides how far reading goes, and
 * callers check it before using the rest.
 */
#include "gl/uProjectFile.h"

#include "core/language/uUtils.h"
#include "gl/uglTextureList.h"

TProjectData ReadProjectData(TStream& stream)
{
    TProjectData data;
    if (ReadString(stream) != kProjectMagic)
        throw EProjectFormat("ReadProject - not a shader project");
    data.Version = ReadInt(stream);
    if (data.Version < 100)
        return data;
    for (std::string& path : data.SourcePaths)
        path = ReadString(stream);
    data.Render = ReadRenderBlock(stream);
    data.TextureNames = TglTextureList::ReadTextureNames(stream);
    // The block is an addition: a file that ends before it has no settings.
    if (data.Version < 101 || stream.Remaining() == 0)
        return data;
    // With 20 bytes left a count of 2 passes and 3 is refused, before any memory is reserved.
    const std::int32_t count = ReadInt(stream);
    // Each pair takes at least its two 4-byte lengths.
    if (count < 0 || count > stream.Remaining() / 8)
        throw EEndOfStream("ReadProject - setting count exceeds the data (" + std::to_string(count) + ")");
    data.Settings.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // Read in its own statement: C++ leaves the order of function arguments open, so the value
        // could otherwise be read first.
        std::string name = ReadString(stream);
        data.Settings.emplace_back(std::move(name), ReadString(stream));
    }
    return data;
}

std::string ProjectSetting(const TProjectData& data, std::string_view name, std::string_view fallback)
{
    // The first pair wins when a name occurs twice; a stored empty value is returned, not the
    // fallback.
    for (const auto& [key, value] : data.Settings)
        if (key == name)
            return value;
    return std::string(fallback);
}

void WriteProjectHeader(TStream& stream, const std::array<std::string, 3>& sourcePaths)
{
    WriteString(kProjectMagic, stream);
    WriteInt(kProjectVersion, stream);
    for (const std::string& path : sourcePaths)
        WriteString(path, stream);
}

void WriteProjectSettings(TStream& stream, const std::vector<std::pair<std::string, std::string>>& settings)
{
    WriteInt(static_cast<std::int32_t>(settings.size()), stream);
    for (const auto& [name, value] : settings) {
        WriteString(name, stream);
        WriteString(value, stream);
    }
}
