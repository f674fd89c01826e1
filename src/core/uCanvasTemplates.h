// The shaders a new canvas, Shadertoy shader or 3D scene starts with. A canvas: a vertex shader that
// hands the quad's corners and texture coordinates through, and a fragment shader that moves at once, so
// Run shows something alive.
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

// A new Shadertoy shader: the site's own first shader, so the picture moves at once, and a picture given
// to iChannel0 (dropped on the preview) shows through it.
inline constexpr const char* kShadertoyTemplate = R"(void mainImage(out vec4 fragColor, in vec2 fragCoord)
{
    vec2 uv = fragCoord / iResolution.xy;
    vec3 col = 0.5 + 0.5 * cos(iTime + uv.xyx + vec3(0, 2, 4));
    // A picture on iChannel0 (drop one on the preview) shows through the colours.
    if (iChannelResolution[0].x > 0.0)
        col = mix(texture(iChannel0, uv).rgb, col, 0.2);
    fragColor = vec4(col, 1.0);
}
)";

// A new 3D scene's pair: Blinn-Phong in the core profile, reading the scene's attributes, matrices and
// first light by their names, turning the object and circling the light so the picture moves.
inline constexpr const char* kSceneVertexTemplate = R"(#version 330 core
in vec3 a_position;
in vec3 a_normal;
in vec4 a_color;              // the object's colour

uniform mat4 u_modelMatrix;
uniform mat4 u_viewMatrix;
uniform mat4 u_projectionMatrix;
uniform float u_time;         // seconds since Run

out vec3 worldPosition;
out vec3 worldNormal;
out vec4 colour;

void main()
{
    // A slow turn about the vertical axis.
    float a = 0.4 * u_time;
    mat4 turn = mat4(cos(a), 0.0, -sin(a), 0.0,
                     0.0, 1.0, 0.0, 0.0,
                     sin(a), 0.0, cos(a), 0.0,
                     0.0, 0.0, 0.0, 1.0);
    mat4 model = turn * u_modelMatrix;
    vec4 world = model * vec4(a_position, 1.0);
    worldPosition = world.xyz;
    worldNormal = mat3(transpose(inverse(model))) * a_normal;
    colour = a_color;
    gl_Position = u_projectionMatrix * u_viewMatrix * world;
}
)";

inline constexpr const char* kSceneFragmentTemplate = R"(#version 330 core
in vec3 worldPosition;
in vec3 worldNormal;
in vec4 colour;

uniform vec3 u_cameraPosition; // world space
uniform vec4 u_lightPosition;  // world space; w = 0 for a direction
uniform vec3 u_lightColor;
uniform float u_time;

out vec4 fragColor;

void main()
{
    // The light circles the scene slowly, the other way round.
    float a = -0.5 * u_time;
    mat3 orbit = mat3(cos(a), 0.0, -sin(a),
                      0.0, 1.0, 0.0,
                      sin(a), 0.0, cos(a));
    vec3 light = orbit * u_lightPosition.xyz;
    vec3 n = normalize(worldNormal);
    vec3 l = normalize(u_lightPosition.w == 0.0 ? light : light - worldPosition);
    vec3 v = normalize(u_cameraPosition - worldPosition);
    vec3 h = normalize(l + v);
    float diffuse = max(dot(n, l), 0.0);
    float specular = diffuse > 0.0 ? pow(max(dot(n, h), 0.0), 48.0) : 0.0;
    vec3 base = colour.rgb;
    vec3 lit = base * (0.12 + 0.88 * diffuse) * u_lightColor + 0.5 * specular * u_lightColor;
    fragColor = vec4(pow(lit, vec3(1.0 / 2.2)), colour.a);
}
)";
