// The default language database and language file as the build generated them, copied under a folder
// of a test or benchmark, so that what the program writes back never touches the build's copies.
#pragma once

#include <filesystem>

inline void CopyDefaultDatabase(const std::filesystem::path& base)
{
    const std::filesystem::path generated = SHADEFORGE_GENERATED_DIR;
    for (const char* file : {"data/glslData.dat", "lang/english.lang"}) {
        std::filesystem::create_directories((base / file).parent_path());
        std::filesystem::copy_file(generated / file, base / file);
    }
}
