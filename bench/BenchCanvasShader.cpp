// The fragment shader both sides of bench_render_cli draw: the new canvas's colours.
extern const char* const kBenchCanvasShader;
const char* const kBenchCanvasShader =
    "uniform float u_time;\n"
    "uniform vec2 u_resolution;\n"
    "void main() {\n"
    "    vec2 uv = gl_FragCoord.xy / u_resolution;\n"
    "    gl_FragColor = vec4(0.5 + 0.5 * cos(u_time + uv.xyx + vec3(0.0, 2.0, 4.0)), 1.0);\n"
    "}\n";
