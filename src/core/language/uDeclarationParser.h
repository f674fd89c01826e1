// The core of the declaration parser window: turns GLSL function prototypes typed as text (one per
// line, with the generic types the GLSL documents use) into functions, expands the generic types
// into concrete overloads, and appends the result to the database's functions.
#pragma once

#include "core/language/uglslLists.h"

#include <cstdint>
#include <string>
#include <vector>

// Where and why parsing stopped; Code 0 means every line parsed.
struct TDeclarationParseResult {
    int Code = 0;     // 1 digit where a word belongs, 2 no word, 3 "(" or ")" missing, 4 "," missing
    int Line = 0;     // 0-based index of the failing line
    int Position = 0; // 1-based position within that line

    bool Ok() const { return Code == 0; }
};

// The string number of an error code's message (97 to 100), or -1 for an unknown code.
std::int32_t DeclarationErrorStringNumber(int code);

// Parses every line into `functions` (cleared first); blank lines at the end are ignored. On the first
// error the list is left empty.
TDeclarationParseResult ParseDeclarations(const std::vector<std::string>& lines,
                                          TglslFunctionList& functions);

// Replaces overloads with generic types by their concrete variants and renames every function's
// overloads "00", "01", ... A "g"-prefixed type is generic when the rest of its name is in `types`.
// An "i" or "u" variant that would name a type missing from `types` is dropped, so expansion ends.
void ExpandGenericTypes(TglslFunctionList& functions, const TglslTypeList& types);

// Appends copies of the parsed overloads to the database function of the same name (created with its
// defaults when missing), named by their position in that function.
void MergeIntoDatabase(const TglslFunctionList& parsed, TglslFunctionList& database);
