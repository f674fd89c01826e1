// Compiles a use of every function overload, variable and constant of the default database with the
// real driver, so the catalogue is checked against a GLSL compiler and not only against our memory.
#include <epoxy/gl.h>

#include "core/language/uglslData.h"
#include "gl/uglShader.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <map>

namespace {

struct CompileResult {
    bool ok = false;
    std::string log;
};

// Compiles through the program's own shader object, as the editor does; the log is the driver's.
CompileResult Compile(GLenum kind, const std::string& source)
{
    CompileResult result;
    TglShaderObject shader(
        kind, [&result](const TglShaderObject*, const std::string& line) { result.log += line + "\n"; });
    shader.Source = source;
    shader.Compile();
    result.ok = shader.Compiled();
    return result;
}

// The stage a use is compiled in; compute stands in for an element of no vertex, fragment or geometry stage.
enum class Stage { Vertex, Fragment, Geometry, Compute };

// Every stage of the set; compute stands in for an element of no vertex, fragment or geometry stage.
std::vector<Stage> StagesOf(TShaderStages stages)
{
    std::vector<Stage> result;
    for (TShaderStage s : {ssVertex, ssFragment, ssGeometry})
        if (HasStage(stages, s))
            result.push_back(static_cast<Stage>(s));
    if (result.empty())
        result.push_back(Stage::Compute);
    return result;
}

// "vfg"-style letters, to tell entries of one name apart in the report.
std::string StageLetters(TShaderStages stages)
{
    std::string letters;
    for (const auto& [stage, letter] : {std::pair{ssVertex, 'v'}, {ssFragment, 'f'}, {ssGeometry, 'g'}})
        if (HasStage(stages, stage))
            letters += letter;
    return letters.empty() ? "-" : letters;
}

GLenum ShaderKind(Stage stage)
{
    switch (stage) {
    case Stage::Vertex:
        return GL_VERTEX_SHADER;
    case Stage::Fragment:
        return GL_FRAGMENT_SHADER;
    case Stage::Geometry:
        return GL_GEOMETRY_SHADER;
    default:
        return GL_COMPUTE_SHADER;
    }
}

// Compiles `globals` and `body` as a shader of the stage, first as GLSL 4.50 compatibility and then,
// for what only older GLSL has, as GLSL 1.20.
CompileResult CompileUse(Stage stage, const std::string& globals, const std::string& body)
{
    static const char* const headers[] = {"#version 450 compatibility\n", "#version 460 compatibility\n",
                                          "#version 120\n"};
    CompileResult first;
    for (const char* header : headers) {
        if (stage != Stage::Vertex && stage != Stage::Fragment && header[10] == '1')
            break;
        std::string source = header;
        if (stage == Stage::Geometry)
            source += "layout(points) in;\nlayout(points, max_vertices = 1) out;\n";
        if (stage == Stage::Compute)
            source += "layout(local_size_x = 1) in;\n";
        const CompileResult result =
            Compile(ShaderKind(stage), source + globals + "void main()\n{\n" + body + "}\n");
        if (result.ok)
            return result;
        if (first.log.empty())
            first = result;
    }
    return first;
}

bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsOpaque(const std::string& type)
{
    for (const char* prefix : {"sampler", "isampler", "usampler", "image", "iimage", "uimage", "atomic_uint"})
        if (StartsWith(type, prefix))
            return true;
    return false;
}

// One parameter as the call's argument: opaque types become uniforms, "inout" ones buffer variables
// (atomic functions need those), the interpolant a shader input, "out" ones locals, and the rest
// constants, so that arguments which must be constant expressions (offsets, components) are.
void DeclareArgument(const TglslFunction& function, int index, const TglslParameter& parameter,
                     std::string& globals, std::string& body)
{
    const std::string& type = parameter.TypeName;
    const std::string name = "p" + std::to_string(index);
    if (IsOpaque(type)) {
        if (StartsWith(type, "atomic_uint"))
            globals += "layout(binding = 0) uniform ";
        else if (StartsWith(type, "image"))
            globals += "layout(r32f) uniform ";
        else if (StartsWith(type, "iimage"))
            globals += "layout(r32i) uniform ";
        else if (StartsWith(type, "uimage"))
            globals += "layout(r32ui) uniform ";
        else
            globals += "uniform ";
        globals += type + " " + name + ";\n";
    } else if (parameter.Qualifier == TglslQualifier::InOut) {
        globals += "buffer Block" + name + " { " + type + " " + name + "; };\n";
    } else if (index == 0 && StartsWith(function.Name, "interpolateAt")) {
        globals += "in " + type + " " + name + ";\n";
    } else if (parameter.Qualifier == TglslQualifier::Out) {
        body += "    " + type + " " + name + ";\n";
    } else {
        body += "    const " + type + " " + name + " = " + type + "(0);\n";
    }
}

CompileResult CompileCall(const TglslFunction& function, const TglslOverload& overload, Stage stage,
                          bool withOptional)
{
    std::string globals, body, arguments;
    for (int i = 0; i < overload.Count(); ++i) {
        const TglslParameter& parameter = *overload.Item(i);
        if (parameter.Optional && !withOptional)
            break;
        DeclareArgument(function, i, parameter, globals, body);
        arguments += (i ? ", p" : "p") + std::to_string(i);
    }
    const std::string call = function.Name + "(" + arguments + ");\n";
    body +=
        overload.ReturnType == "void" ? "    " + call : "    " + overload.ReturnType + " result = " + call;
    return CompileUse(stage, globals, body);
}

// The driver's first error line; the log starts with the shader object's own messages.
std::string FirstError(const std::string& log)
{
    std::size_t start = log.find("error");
    start = start == std::string::npos ? 0 : log.rfind('\n', start) + 1;
    return log.substr(start, log.find('\n', start) - start);
}

struct Tally {
    int total = 0;
    std::map<std::string, std::string> failures; // entry -> the driver's first message line

    void Add(const std::string& entry, const CompileResult& result)
    {
        ++total;
        if (!result.ok)
            failures[entry] = FirstError(result.log);
    }

    int Compiled() const { return total - static_cast<int>(failures.size()); }

    // Prints the result and checks it: at least 99% compile, and exactly the known entries fail.
    void Check(const char* what, const std::map<std::string, std::string>& known) const
    {
        std::cout << what << ": " << Compiled() << " of " << total << " compile\n";
        for (const auto& [entry, log] : failures) {
            std::cout << "  " << entry << ": " << log << "\n";
            EXPECT_TRUE(known.count(entry)) << "fails unexpectedly: " << entry << ": " << log;
        }
        for (const auto& [entry, reason] : known)
            EXPECT_TRUE(failures.count(entry)) << "listed as failing but compiles: " << entry;
        EXPECT_LE(failures.size() * 100, static_cast<std::size_t>(total));
    }
};

// What the driver rejects, and why. textureGatherOffsets takes a constant array of four offsets,
// «const ivec2 offsets[4]»; the declaration syntax has no array parameters, so the database holds
// a single ivec2 and the driver finds no matching overload («no matching function for call to
// textureGatherOffsets(sampler2D, vec2, ivec2)»).
const std::map<std::string, std::string> knownFunctionFailures = [] {
    std::map<std::string, std::string> known;
    const char* const overloads[] = {
        "00: vec4 - sampler2D sampler, vec2 P, ivec2 offsets [, int comp]",
        "01: ivec4 - isampler2D sampler, vec2 P, ivec2 offsets [, int comp]",
        "02: uvec4 - usampler2D sampler, vec2 P, ivec2 offsets [, int comp]",
        "03: vec4 - sampler2DArray sampler, vec3 P, ivec2 offsets [, int comp]",
        "04: ivec4 - isampler2DArray sampler, vec3 P, ivec2 offsets [, int comp]",
        "05: uvec4 - usampler2DArray sampler, vec3 P, ivec2 offsets [, int comp]",
        "06: vec4 - sampler2DShadow sampler, vec2 P, float refZ, ivec2 offsets",
        "07: vec4 - sampler2DArrayShadow sampler, vec3 P, float refZ, ivec2 offsets",
        "08: vec4 - sampler2DRect sampler, vec2 P, ivec2 offsets [, int comp]",
        "09: ivec4 - isampler2DRect sampler, vec2 P, ivec2 offsets [, int comp]",
        "10: uvec4 - usampler2DRect sampler, vec2 P, ivec2 offsets [, int comp]",
        "11: vec4 - sampler2DRectShadow sampler, vec2 P, float refZ, ivec2 offsets",
    };
    for (const char* overload : overloads)
        known[std::string("textureGatherOffsets (vfg) ") + overload] =
            "no matching function: offsets is ivec2[4]";
    return known;
}();

TglslData& Database()
{
    static TglslData data(SHADEFORGE_GENERATED_DIR, nullptr);
    static bool loaded = false;
    if (!loaded) {
        data.LoadDatabase();
        loaded = true;
    }
    return data;
}

} // namespace

// Each entry's overloads are compiled in every stage the entry is offered in, so a form that exists in
// one stage only (a lookup with bias, in the fragment stage) must sit in an entry of that stage alone.
TEST(DataCompiles, EveryFunctionOverload)
{
    Tally tally;
    int uses = 0;
    for (const auto& function : Database().Functions) {
        const std::string entry = function->Name + " (" + StageLetters(function->Stages) + ") ";
        for (const auto& overload : function->Items) {
            const bool hasOptional = overload->Count() > 0 && overload->Item(overload->Count() - 1)->Optional;
            CompileResult result{true, {}};
            for (const Stage stage : StagesOf(function->Stages)) {
                ++uses;
                result = CompileCall(*function, *overload, stage, false);
                if (result.ok && hasOptional)
                    result = CompileCall(*function, *overload, stage, true);
                if (!result.ok)
                    break;
            }
            tally.Add(entry + overload->DisplayText(), result);
        }
    }
    std::cout << "function overloads: " << uses << " uses, one per overload and stage of its entry\n";
    EXPECT_GE(tally.total, 1572);
    EXPECT_GE(tally.Compiled(), 1560);
    tally.Check("function overloads", knownFunctionFailures);
}

namespace {

// A use of an expression of a type: read into a local, or, for an output, written.
std::string ReadInto(const std::string& type, const std::string& expression)
{
    return "    " + type + " value = " + expression + ";\n";
}

std::string WriteTo(const std::string& type, const std::string& expression)
{
    return "    " + expression + " = " + type + "(0);\n";
}

// Compiles the first use that works; an element counts as usable when the driver takes one of them.
CompileResult CompileFirstOf(Stage stage, const std::vector<std::string>& bodies)
{
    CompileResult first;
    for (const std::string& body : bodies) {
        CompileResult result = CompileUse(stage, "", body);
        if (result.ok)
            return result;
        if (first.log.empty())
            first = result;
    }
    return first;
}

} // namespace

// Each variable entry is used in every stage it is offered in, the way its qualifier allows there: an
// input or uniform is read, an output written. An entry whose qualifier is wrong for one of its stages
// (an output that stage can only read) fails.
TEST(DataCompiles, EveryVariableAndStructMember)
{
    Tally tally;
    for (const auto& variable : Database().Variables) {
        const std::string access = variable->Name + (variable->IsArray ? "[0]" : "");
        const TglslType* type = Database().Types.Find(variable->TypeName);
        for (const Stage stage : StagesOf(variable->Stages)) {
            const std::string entry =
                variable->Name + " (" +
                StageLetters(static_cast<TShaderStages>(1u << static_cast<int>(stage))) + ")";
            if (type && type->IsStruct) {
                // Each member through the variable; members that are arrays themselves are indexed.
                for (const auto& member : type->Items) {
                    const std::string expression = access + "." + member->Name;
                    tally.Add(entry + "." + member->Name,
                              CompileFirstOf(stage, {ReadInto(member->TypeName, expression),
                                                     ReadInto(member->TypeName, expression + "[0]")}));
                }
                continue;
            }
            const std::string write = WriteTo(variable->TypeName, access);
            const std::string read = ReadInto(variable->TypeName, access);
            // The inputs the program gives (u_time, a_position, ...) are no built-ins: a shader declares
            // them, as uniforms or as vertex attributes.
            const bool declared = variable->Name.rfind("gl_", 0) != 0;
            const std::string globals = declared ? (variable->Uniform ? "uniform " : "in ") +
                                                       variable->TypeName + " " + variable->Name + ";\n"
                                                 : "";
            if (declared) {
                EXPECT_TRUE(variable->Uniform || variable->Stages == TShaderStages(1u << ssVertex))
                    << variable->Name;
            }
            if (variable->Uniform || variable->Qualifier == TglslQualifier::In)
                tally.Add(entry, CompileUse(stage, globals, read));
            else if (variable->Qualifier == TglslQualifier::Out)
                tally.Add(entry, CompileUse(stage, "", write));
            else
                tally.Add(entry, CompileUse(stage, "", read + "    " + access + " = value;\n"));
        }
    }
    EXPECT_GE(tally.total, 100);
    tally.Check("variables and members", {});
}

TEST(DataCompiles, EveryConstantWithItsMinimum)
{
    Tally tally;
    for (const auto& constant : Database().Constants) {
        // The driver's value must meet the minimum: an array of size -1 does not compile.
        // The smallest texel offset is a bound from the other side.
        const bool atMost = constant->Name.find("Min") != std::string::npos;
        const std::string value = std::to_string(static_cast<long long>(constant->Value));
        const std::string body = ReadInto(constant->TypeName, constant->Name) + "    float check[" +
                                 constant->Name + (atMost ? " <= " : " >= ") + value + " ? 1 : -1];\n";
        tally.Add(constant->Name, CompileUse(Stage::Vertex, "", body));
    }
    EXPECT_GE(tally.total, 70);
    tally.Check("constants", {});
}
