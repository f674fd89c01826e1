// Feeds arbitrary bytes to the project reader: the header, the render window's block with its scene
// objects and the texture names. Reading must fail with an EShadeforge or give a whole project, never
// crash, hang or allocate more than the input allows. Images are not loaded: names stay names.
#include "gl/uProjectFile.h"
#include "support/HeadlessGL.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {
std::unique_ptr<THeadlessGL> g_gl;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_gl = std::make_unique<THeadlessGL>();
    std::atexit([] { g_gl.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const TProjectData project = ReadProjectData(stream);
        // A project read whole writes its objects back.
        TMemoryStream written;
        for (const TRenderBlockNode& node : project.Render.Nodes)
            if (node.Object)
                node.Object->WriteToStream(written);
    } catch (const EShadeforge&) {
        // the orderly outcome for damaged data
    }
    return 0;
}
