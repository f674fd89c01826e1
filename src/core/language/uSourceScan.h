// Reads a shader text with the GLSL scanner for completion and the editor: the names the text declares
// itself, whether a position lies in a comment, and the number literal at a position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TSynHighlighterGLSL;

enum class TSourceNameKind : std::uint8_t { Variable, Function, Struct, Parameter, Macro };

// A name declared in the text. TypeName is the declared type (a function's return type); empty for
// structs and macros.
struct TSourceName {
    std::string Name;
    TSourceNameKind Kind = TSourceNameKind::Variable;
    std::string TypeName;
    bool operator==(const TSourceName&) const = default;
};

// The variables, functions, structs, parameters and #define macros that `lines` declare, each name
// once (its first declaration), sorted by name. Struct members are left out: they are no names of
// their own. The scanner's word lists tell the database's types from other words; its line state is
// used and left changed.
std::vector<TSourceName> FindSourceNames(TSynHighlighterGLSL& scanner, const std::vector<std::string>& lines);

// True when the character at `column` (from 0) of `line` belongs to a comment; `startState` is the
// scanner's line state at the start of the line (inside a block comment or not).
bool InComment(TSynHighlighterGLSL& scanner, std::string_view line, std::uint8_t startState, int column);

// The number literal (4.0, 1e-3, 0x1F, 1.0f, 3u, .5) that holds the character at `column` (from 0) of
// `line`, as {start, length}; length 0 when the character belongs to no number. Numbers inside comments
// and directives count too ("#define SCALE 4.0"); a digit of a name ("vec4") does not.
std::pair<int, int> NumberAt(TSynHighlighterGLSL& scanner, std::string_view line, std::uint8_t startState,
                             int column);
