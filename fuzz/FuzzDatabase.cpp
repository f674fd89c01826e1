// Feeds arbitrary bytes to the language database reader: it must fail cleanly, never crash, hang or
// allocate more than the input can hold.
#include "core/language/uglslData.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TglslData fresh("/nonexistent-shadeforge-fuzz", nullptr);
    TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
        fresh.ReadFrom(stream);
    } catch (const EShadeforge&) {
        // the orderly outcome for damaged data
    }
    fresh.RefreshWordLists(rfAll);
    std::vector<std::string> display, insert;
    std::vector<const std::string*> descriptions;
    fresh.BuildCompletionLists(display, insert, ssFragment, descriptions);
    return 0;
}
