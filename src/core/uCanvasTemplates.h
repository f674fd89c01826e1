// The shaders a new canvas starts with: a vertex shader that hands the quad's corners and texture
// coordinates through, and a fragment shader that moves at once, so Run shows something alive.
#pragma once

inline constexpr const char* kCanvasVertexTemplate =
    R"(// The canvas is one quad over the whole panel: gl_Vertex is already in clip space
// and the texture coordinate runs from 0 to 1 across it.
void main(void)
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = gl_Vertex;
}
)";

inline constexpr const char* kCanvasFragmentTemplate = R"(uniform float u_time;       // seconds since Run
uniform vec2 u_resolution;  // the panel in pixels
uniform vec2 u_mouse;       // the pointer in pixels, origin bottom left

void main(void)
{
    vec2 uv = gl_FragCoord.xy / u_resolution;
    vec3 colour = 0.5 + 0.5 * cos(u_time + uv.xyx + vec3(0.0, 2.0, 4.0));
    // A soft light where the pointer is.
    float glow = 0.08 / (0.08 + length((gl_FragCoord.xy - u_mouse) / u_resolution.y));
    gl_FragColor = vec4(colour * (0.6 + 0.4 * glow), 1.0);
}
)";
