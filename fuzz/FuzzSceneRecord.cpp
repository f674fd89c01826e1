// Feeds arbitrary bytes to the record reader of one scene object; the first byte picks the kind (plane,
// cube, sphere, cylinder or light). Reading must fail with an EShadeforge or succeed and build a mesh,
// never crash, hang or allocate more than the input or the mesh limits allow.
#include "gl/uglObjects.h"
#include "support/HeadlessGL.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {
std::unique_ptr<THeadlessGL> g_gl;

std::unique_ptr<TglObject> MakeObject(std::uint8_t selector)
{
    switch (selector % 5) {
    case 0:
        return std::make_unique<TglPlane>();
    case 1:
        return std::make_unique<TglCube>();
    case 2:
        return std::make_unique<TglSphere>();
    case 3:
        return std::make_unique<TglCylinder>();
    default:
        return std::make_unique<TglLightObj>();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_gl = std::make_unique<THeadlessGL>();
    std::atexit([] { g_gl.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::unique_ptr<TglObject> object = MakeObject(data[0]);
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        object->ReadFromStream(stream);
    } catch (const EShadeforge&) {
        // the orderly outcome for damaged data
    }
    TMemoryStream written;
    object->WriteToStream(written);
    return 0;
}
