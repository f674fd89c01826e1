// A file name (or any text) kept on one line of a text file: backslashes and line breaks are written as
// escapes, so the line ends where the value does.
#pragma once

#include <string>
#include <string_view>

std::string EscapeLine(std::string_view text);
// The text EscapeLine was given; a lone backslash at the end stays as it is.
std::string UnescapeLine(std::string_view text);
