/*
 * Turns a pasted text that defines mainImage but no main into a complete fragment shader, and
 * lists the inputs such a text may use. Both the test and the wrapper split the text into lines,
 * scan these into tokens and look for definitions at brace depth zero. The wrapper then joins a
 * prelude, the user's lines and a generated main, with "#line" directives in between so that
 * compiler messages keep the user's numbering. The GLSL version is chosen first, because the
 * output variable and the meaning of "#line" both depend on it.
 */
#include "core/uShadertoy.h"

#include "core/language/uSynHighlighterGLSL.h"

namespace {

struct TToken {
    // A copy of its own, so it stays valid when WrapShadertoy blanks a line after the scan.
    std::string Text;
    std::size_t Line; // from 0
    bool Directive;
};

// The text's lines without their line feeds; a carriage return stays and scans as a blank.
std::vector<std::string> Lines(std::string_view source)
{
    // The result is never empty: "a\nb" gives "a" and "b", "a\n" gives "a" and an empty line, and
    // an empty text gives one empty line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = source.find('\n', start);
        lines.emplace_back(source.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

// The tokens that carry meaning: comments and blanks are dropped, a preprocessor line is one token.
// No word lists are needed: only the spelling of words and brackets matters here.
std::vector<TToken> Tokens(const std::vector<std::string>& lines)
{
    TSynHighlighterGLSL scanner;
    std::vector<TToken> tokens;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        scanner.BeginLine(lines[n].c_str(), static_cast<int>(n));
        for (; !scanner.AtLineEnd(); scanner.NextToken()) {
            // A directive being a single token, braces and names inside a #define never reach
            // DefinitionLine as tokens of their own.
            const TtkTokenKind kind = scanner.TokenKind();
            if (kind != TtkTokenKind::Space && kind != TtkTokenKind::Comment)
                tokens.push_back({scanner.TokenText(), n, kind == TtkTokenKind::Directive});
        }
    }
    return tokens;
}

// Where a function of that name is defined at file scope: its name is followed by a parameter list
// and a body. A prototype ends in ";" and a call stands inside a body.
std::optional<std::size_t> DefinitionLine(const std::vector<TToken>& tokens, std::string_view name)
{
    // The depth of open braces; a stray "}" does not take it below zero, so later functions are
    // still seen at file scope.
    int braces = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& text = tokens[i].Text;
        if (text == "{")
            ++braces;
        else if (text == "}" && braces > 0)
            --braces;
        if (braces != 0 || text != name || i + 1 >= tokens.size() || tokens[i + 1].Text != "(")
            continue;
        // Walks to the bracket that closes the parameter list, counting nested ones. For
        // "mainImage(out vec4 c, in vec2 p) {" the count goes 1, 0 and the next token is "{", so
        // this is a definition. If the list is never closed, j reaches the end and the test below
        // fails.
        int parens = 0;
        std::size_t j = i + 1;
        for (; j < tokens.size(); ++j) {
            if (tokens[j].Text == "(")
                ++parens;
            else if (tokens[j].Text == ")" && --parens == 0)
                break;
        }
        if (j + 1 < tokens.size() && tokens[j + 1].Text == "{")
            return tokens[i].Line;
    }
    return std::nullopt;
}

bool IsVersionDirective(const TToken& token)
{
    if (!token.Directive)
        return false;
    // The search starts behind the "#", since blanks may stand between it and the word: in "#
    // version 300 es" the word is found at index 3.
    const std::size_t word = token.Text.find_first_not_of(" \t", 1);
    return word != std::string::npos && token.Text.compare(word, 7, "version") == 0;
}

// The declarations the site puts before every shader, one a line.
std::string Prelude(int version)
{
    // Must come first in the finished shader, as GLSL allows only blanks and comments before
    // #version.
    std::string prelude = "#version " + std::to_string(version) + "\n";
    // The same limit of 330 decides in WrapShadertoy which variable main writes; the two must
    // change together.
    if (version >= 330)
        prelude += "out vec4 shadeforge_FragColor;\n";
    prelude += "uniform vec3 iResolution;\n"
               "uniform float iTime;\n"
               "uniform float iTimeDelta;\n"
               "uniform float iFrameRate;\n"
               "uniform int iFrame;\n"
               "uniform vec4 iMouse;\n"
               "uniform vec4 iDate;\n"
               "uniform sampler2D iChannel0;\n"
               "uniform sampler2D iChannel1;\n"
               "uniform sampler2D iChannel2;\n"
               "uniform sampler2D iChannel3;\n"
               "uniform vec3 iChannelResolution[4];\n"
               "uniform float iChannelTime[4];\n"
               "uniform float iSampleRate;\n"
               "#define iGlobalTime iTime\n";
    return prelude;
}

} // namespace

bool IsShadertoyShader(std::string_view source)
{
    const std::vector<TToken> tokens = Tokens(Lines(source));
    return DefinitionLine(tokens, "mainImage") && !DefinitionLine(tokens, "main");
}

int ShadertoyGlslVersion(int driverVersion)
{
    // A driver offering 450 gives 420, one offering 400 keeps 400, and one offering 320 falls back
    // to 130.
    if (driverVersion >= 420)
        return 420;
    return driverVersion >= 330 ? driverVersion : 130;
}

int LineDirectiveFor(int version, int nextLine)
{
    return version >= 330 ? nextLine : nextLine - 1;
}

std::optional<TShadertoyWrap> WrapShadertoy(std::string_view source, int driverVersion)
{
    std::vector<std::string> lines = Lines(source);
    // Scanned before any line is changed; the tokens' line indices stay right afterwards because
    // lines are only blanked, never removed.
    const std::vector<TToken> tokens = Tokens(lines);
    const std::optional<std::size_t> entry = DefinitionLine(tokens, "mainImage");
    if (!entry || DefinitionLine(tokens, "main"))
        return std::nullopt;
    // Only the first thing of a text may be its #version; the prelude's own takes its place.
    if (!tokens.empty() && IsVersionDirective(tokens.front()))
        lines[tokens.front().Line].clear();

    TShadertoyWrap wrap;
    wrap.Version = ShadertoyGlslVersion(driverVersion);
    std::string& text = wrap.Source;
    text = Prelude(wrap.Version);
    text += "#line " + std::to_string(LineDirectiveFor(wrap.Version, 1)) + "\n";
    for (const std::string& line : lines) {
        text += line;
        // The last line gets a line feed too, so the "#line" directive that follows starts on a
        // line of its own.
        text += '\n';
    }
    // A mainImage of the wrong form is reported on the line that defines it.
    text += "#line " + std::to_string(LineDirectiveFor(wrap.Version, static_cast<int>(*entry) + 1)) + "\n";
    text += "void main() { vec4 color = vec4(0.0, 0.0, 0.0, 1.0); mainImage(color, gl_FragCoord.xy); ";
    text += wrap.Version >= 330 ? "shadeforge_FragColor" : "gl_FragColor";
    text += " = color; }\n";
    return wrap;
}

const std::vector<TShadertoyInput>& ShadertoyInputs()
{
    // Built on the first call and shared from then on. Names and types match the declarations in
    // Prelude, with iGlobalTime being a macro there; an input added to one belongs in the other as
    // well. The views point to string literals, so they stay valid for the whole run.
    static const std::vector<TShadertoyInput> inputs = {
        {"iResolution", "vec3", "SHADERTOY_RESOLUTION", "The size of the drawing in pixels; z is 1."},
        {"iTime", "float", "SHADERTOY_TIME", "Seconds since Run."},
        {"iGlobalTime", "float", "SHADERTOY_GLOBAL_TIME", "The old name of iTime."},
        {"iTimeDelta", "float", "SHADERTOY_TIME_DELTA", "Seconds between the last two frames drawn."},
        {"iFrameRate", "float", "SHADERTOY_FRAME_RATE", "Frames a second."},
        {"iFrame", "int", "SHADERTOY_FRAME", "Frames drawn since Run, from 0."},
        {"iMouse", "vec4", "SHADERTOY_MOUSE",
         "Pixels: xy the pointer while a button is down, zw where it was pressed; z is negative after "
         "the release, w only positive in the frame of the press."},
        {"iDate", "vec4", "SHADERTOY_DATE", "Year, month (from 0), day and seconds of the day, local time."},
        {"iChannel0", "sampler2D", "SHADERTOY_CHANNEL0", "The texture of slot 0."},
        {"iChannel1", "sampler2D", "SHADERTOY_CHANNEL1", "The texture of slot 1."},
        {"iChannel2", "sampler2D", "SHADERTOY_CHANNEL2", "The texture of slot 2."},
        {"iChannel3", "sampler2D", "SHADERTOY_CHANNEL3", "The texture of slot 3."},
        {"iChannelResolution", "vec3[4]", "SHADERTOY_CHANNEL_RESOLUTION",
         "The sizes of the textures of slots 0 to 3 in pixels; 0 for an empty slot."},
        {"iChannelTime", "float[4]", "SHADERTOY_CHANNEL_TIME", "Always 0: no channel plays."},
        {"iSampleRate", "float", "SHADERTOY_SAMPLE_RATE", "44100."},
    };
    return inputs;
}
