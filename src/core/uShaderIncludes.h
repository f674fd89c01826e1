// `#include "file"` in shader texts: the text the compiler gets with every include expanded, "#line"
// directives that keep the driver's line numbers true, and the table that turns the driver's source
// numbers back into file names for the log.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a relative include is looked for: beside the including file first, then in the project's folder.
struct TIncludeSearch {
    std::filesystem::path SourceFile;    // the editor's file; empty for an unsaved editor
    std::filesystem::path ProjectFolder; // the loaded project's folder; empty without a project

    std::filesystem::path SourceFolder() const { return SourceFile.parent_path(); }
};

// An included file's lines are numbered from source number x IncludeLineBase, so the line alone tells
// the file: Mesa gives some messages the source number 0 whatever the #line directive said.
constexpr int IncludeLineBase = 1000000;

struct TIncludeLimits {
    int MaxDepth = 32;
    std::size_t MaxSize = 4 * 1024 * 1024; // bytes of the expanded text
};

// The bytes of a file, at most `maxBytes` + 1 of them (more tells the caller it is too large), or nothing
// when it cannot be read.
using TIncludeReader =
    std::function<std::optional<std::string>(const std::filesystem::path& path, std::size_t maxBytes)>;

// Reads a regular file from disk; anything else (a folder, a pipe, a device) reads as nothing.
std::optional<std::string> ReadIncludeFile(const std::filesystem::path& path, std::size_t maxBytes);

enum class TIncludeErrorKind { Malformed, NotFound, Cycle, TooDeep, TooLarge, TooMany, VersionMismatch };

struct TIncludeError {
    TIncludeErrorKind Kind = TIncludeErrorKind::Malformed;
    int Source = 0;      // the source number of the text holding the offending line (0 = the editor's)
    int Line = 0;        // that line, as the driver counts it
    std::string Subject; // the name, the chain or the version the message is about
    int IncludeLine = 0; // the editor's line of the #include the error came through (Line when Source is 0)
    int IncludedSource = 0; // the source number of the file that #include names, when it was found
};

// The error as the log shows it, from the string table when the database is loaded.
std::string IncludeErrorText(const TIncludeError& error);
// What the editor's #include line says when the error lies in a file it includes (named `name`).
std::string IncludedFileErrorText(const std::string& name);

struct TExpandedSource {
    // What the compiler gets; the input unchanged when it includes nothing.
    std::string Text;
    // Files[n - 1] is the file of source number n in the driver's messages.
    std::vector<std::filesystem::path> Files;
    std::optional<TIncludeError> Error;
    // For an include that is not found: where it was looked for, so a watch can see it appear.
    std::vector<std::filesystem::path> Missing;
};

// Expands the `#include "name"` lines of `text` (the editor's text, source number 0), recursively. Each
// included file gets a source number of its own, in the order first met, so "#line N000001 N" before its
// lines and "#line L 0" after them keep the driver's numbers those of the files (see IncludeLineBase).
// Includes inside comments are left alone. Included "#extension" lines move up behind the "#version" line,
// which must stay first; an included "#version" is dropped when it is the text's own and an error otherwise.
TExpandedSource ExpandIncludes(std::string_view text, const TIncludeSearch& search,
                               const TIncludeReader& read = ReadIncludeFile,
                               const TIncludeLimits& limits = {});

// How the log names an included file: relative to the source folder (or the project folder when the
// editor has no file), so it stays short and can be found again from the same folders.
std::string IncludeDisplayName(const std::filesystem::path& file, const TIncludeSearch& search);

// A driver message line about an included file with its position in that file's name and line
// ("1:1000012(5): error: ..." becomes "common.glsl:12(5): error: ..."; also "ERROR: 1:1000012: ..." and
// "1(1000012) : error ..."). The file is the line's million, else the source number. Lines about the
// editor's text or about no source stay as they are.
std::string NameIncludedSource(std::string_view line, const std::vector<std::string>& names);

// A log line about an included file, as NameIncludedSource writes it after a stage tag.
struct TIncludedFileMessage {
    std::string Tag;  // "vert", "frag", "geo", "buffer B"
    std::string Name; // as the log shows it
    int Line = 0;
    int Column = 0; // 0 when the driver gives none
};
// Only lines whose position names a file rather than a number.
std::optional<TIncludedFileMessage> ParseIncludedFileMessage(std::string_view line);
