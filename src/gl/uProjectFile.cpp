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
    return data;
}

void WriteProjectHeader(TStream& stream, const std::array<std::string, 3>& sourcePaths)
{
    WriteString(kProjectMagic, stream);
    WriteInt(kProjectVersion, stream);
    for (const std::string& path : sourcePaths)
        WriteString(path, stream);
}
