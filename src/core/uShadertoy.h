// Fragment shaders pasted from Shadertoy: they define mainImage() instead of main() and use the inputs
// the site declares for them. This unit recognises such a text and wraps it into a complete fragment
// shader whose compiler messages still count the user's own lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True when `source` defines a function mainImage and no function main; comments and preprocessor
// lines do not count.
bool IsShadertoyShader(std::string_view source);

// The GLSL version a wrapped shader asks for, from the highest one the driver offers (450 for "4.50"):
// 330 and later keep texture(), textureLod() and texelFetch() and the bit and matrix functions pasted
// shaders use; 4.30 and later make "buffer" and "shared" keywords, which are plain names on the site.
// Older drivers get 130, the first version with texture().
int ShadertoyGlslVersion(int driverVersion);

// The argument of a "#line" directive after which the compiler of `version` numbers the next line
// `nextLine`: before 3.30 the directive names the line before the next one.
int LineDirectiveFor(int version, int nextLine);

struct TShadertoyWrap {
    std::string Source; // the complete fragment shader for the compiler
    int Version = 0;    // the #version it starts with
};

// The complete fragment shader for a Shadertoy text, or nothing when `source` is none. The user's text
// follows a prelude of input declarations unchanged, but for a leading #version line (the prelude
// has its own), which is left blank so the lines keep their numbers; a main() after it calls
// mainImage with the fragment's position and writes its colour.
std::optional<TShadertoyWrap> WrapShadertoy(std::string_view source, int driverVersion);

// An input the site provides, for completion: its declaration and the named string describing it.
struct TShadertoyInput {
    std::string_view Name;
    std::string_view Type;        // as declared, with its array size ("vec3[4]")
    std::string_view StringName;  // the string table's name of its description
    std::string_view Description; // the English description when the table has none
};
const std::vector<TShadertoyInput>& ShadertoyInputs();
