// A canvas whose red follows x across the frame, whose green is the time's fraction and whose blue is
// the frame count in 255ths: what a frame shows tells its size, time and number.
#pragma once

inline constexpr const char* kAnimatedCanvas = "uniform float u_time;\n"
                                               "uniform vec2 u_resolution;\n"
                                               "uniform int u_frame;\n"
                                               "void main() {\n"
                                               "    gl_FragColor = vec4(gl_FragCoord.x / u_resolution.x, "
                                               "fract(u_time),\n"
                                               "                        float(u_frame) / 255.0, 1.0);\n"
                                               "}\n";
