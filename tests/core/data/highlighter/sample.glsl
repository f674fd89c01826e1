#version 400 compatibility
#define SCALE 2.0 /* a comment here opens nothing
#extension GL_ARB_gpu_shader_fp64 : enable

/* A block comment
   over three lines, with numbers 1.0 and words vec4 that stay comment
   until here */ uniform sampler2D Texture0;
/**/ varying vec2 TexCoord; /*/ still open
*/
layout(location = 0) out vec4 color;
const int count = gl_MaxLights;   // a line comment /* opens nothing

struct Light { vec3 position; float power; };

float literals()
{
    int decimal = 42, octal = 017, hex = 0x1F, HEX = 0XdeadBEEF;
    uint u1 = 42u, u2 = 017U, u3 = 0x1Fu;
    float f1 = 1.0, f2 = 1., f3 = .5, f4 = 1e-3, f5 = 1E+3, f6 = 2.0E+10f, f7 = .5e2F;
    double d1 = 1.0lf, d2 = 3e2LF, d3 = 09.5;
    float bad = 1e + 1.2.3 + 0x + 1f + 1.5u + 1..2;
    return f1 * f2 - f3 / f4 + -f5 % 2;
}

void main(void)
{
    vec4 c = texture2D(Texture0, TexCoord) * gl_LightSource[0].ambient;
    c.rgb = mix(c.xyz, vec3(0.5), 0.25) + normalize(c.xyz).x;
    if (c.a <= 0.0 && !(c.r >= 1.0) || c.g != 2.0) discard;
    int m = ~1 ^ 2 | 3 & 4 << 1; m *= m[0]{1}?2:3;
    gl_FragColor = c.x > 0.5 ? c : vec4(0.0);   # not a directive at the start, yet one from here
	bool b = true; // a tab starts this line
}
