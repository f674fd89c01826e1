// The names a core-profile or ES shader uses to read the scene: the generic attributes every scene object
// feeds at fixed locations, which a program binds before it links.
#pragma once

#include <epoxy/gl.h>

// The generic attributes every scene object feeds, at these fixed locations; a program binds the names
// to them before it links (kSceneAttributeNames).
enum TSceneAttribute : GLuint {
    saPosition = 0, // vec3 (a vec4 reads w = 1)
    saNormal = 1,   // vec3
    saTexCoord = 2, // vec2
    saColor = 3,    // vec4: the object's colour
    saTangent = 4,  // vec4: xyz along increasing s, w the handedness; zero where a mesh has none
    saCount = 5
};
inline constexpr const char* kSceneAttributeNames[saCount] = {"a_position", "a_normal", "a_texcoord",
                                                              "a_color", "a_tangent"};
