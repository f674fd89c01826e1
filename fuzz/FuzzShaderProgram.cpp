// Feeds arbitrary bytes to the shader program file reader: it must fail with glShaderException or load,
// never crash, hang or allocate more than the input can hold.
#include "gl/uglShader.h"
#include "support/HeadlessGL.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {
std::unique_ptr<THeadlessGL> g_gl;
std::unique_ptr<TglShaderProgram> g_program;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_gl = std::make_unique<THeadlessGL>();
    g_program = std::make_unique<TglShaderProgram>();
    std::atexit([] {
        g_program.reset();
        g_gl.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
        g_program->LoadFromStream(&stream);
    } catch (const glShaderException&) {
        // the orderly outcome for damaged data
    }
    // Whatever was read writes back and reads again to the same objects.
    TMemoryStream written;
    g_program->SaveToStream(&written);
    written.SetPosition(0);
    const int count = g_program->Count();
    g_program->LoadFromStream(&written);
    if (g_program->Count() != count)
        __builtin_trap();
    while (glGetError() != GL_NO_ERROR) {
    }
    return 0;
}
