// The language files of the language folder, with the caption each one gives itself (its first line),
// for the language menu.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TLanguageFile {
    std::string FileName; // without folder
    std::string Caption;  // the file's first line, or the file name when it has no lines
};

// Every entry of `langDir` whose extension in lower case is ".lang", sorted by file name (bytes);
// an empty list when the folder is missing.
std::vector<TLanguageFile> ListLanguageFiles(const std::filesystem::path& langDir);

// The text of string `number` in a language file (the line of that index, "#13#10" standing for a line
// break), or empty when the file cannot be read or has no such line. For the few messages shown before
// the string table exists.
std::string LanguageFileText(const std::filesystem::path& file, std::int32_t number);
