// The comment by which a shader author gives a uniform its start value and range, on the line of its
// declaration after the semicolon:
//   uniform float speed; // 0.5 [0, 4]
//   uniform vec3 tint;   // color 1 0.5 0
//   uniform int steps;   // 8 [1, 64]
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TUniformComment {
    // The start value, one number per component, at most four; may be empty.
    std::vector<double> Values;
    // Lowest and highest value of the control, lowest first.
    std::optional<std::pair<double, double>> Range;
    // The word "color" or "colour": the vector is a colour.
    bool Colour = false;
    bool operator==(const TUniformComment&) const = default;
};

// Reads the text of a comment (what follows "//"). Its words are separated by blanks or commas and may
// be, in any order: up to four numbers (decimal, with sign, point and exponent; "true" and "false"
// stand for 1 and 0), one range "[min, max]" (two numbers in brackets, separated by a comma or blanks),
// and the word "color" or "colour" (any letter case). A comment that holds anything else, or nothing,
// is an ordinary comment: nothing is returned. A range given the wrong way round is turned; one whose
// ends are equal is dropped.
std::optional<TUniformComment> ParseUniformComment(std::string_view text);

// The comments of the uniform declarations in a shader text, by uniform name. The comment belongs to
// every name of the declaration whose semicolon ends on its line; a name declared twice keeps its
// first comment. Text in comments and preprocessor lines is no declaration; uniform blocks are left
// out.
std::map<std::string, TUniformComment> FindUniformComments(std::string_view source);
