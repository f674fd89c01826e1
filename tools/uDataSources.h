// Turns the reviewable text sources under data/ into the default language database and the English
// language file, and puts generated files in place without overwriting files a user has changed.
#pragma once

#include "core/language/uglslData.h"

#include <filesystem>

// A bad source line; the message reads «file:line: what is wrong».
class EDataSourceError : public EShadeforge {
public:
    using EShadeforge::EShadeforge;
};

// The interface texts take the numbers below this (166 on are texts added to the original set);
// element descriptions follow them.
constexpr std::int32_t InterfaceStringCount = 200;

// Fills an empty database from the sources in `sourceDirectory`: strings.txt, directives.txt,
// keywords.txt, types.txt, constants.txt, variables.txt and functions.txt.
void ReadDataSources(const std::filesystem::path& sourceDirectory, TglslData& data);

// Writes `<outputDirectory>/data/glslData.dat` and `<outputDirectory>/lang/english.lang` with the
// database's own writers.
void GenerateDefaultFiles(const std::filesystem::path& sourceDirectory,
                          const std::filesystem::path& outputDirectory);

enum class TDeployResult { Written, UpToDate, KeptUserFile };

// Copies a generated file to `target` unless the file there differs from what was last generated
// for it (its hash is kept in a stamp file beside it): then the user's file stays.
TDeployResult DeployGeneratedFile(const std::filesystem::path& generated,
                                  const std::filesystem::path& target);
// The stamp file that remembers what was generated for `target`.
std::filesystem::path StampPath(const std::filesystem::path& target);
