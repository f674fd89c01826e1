// The scanner against the bare cost of classifying each byte, the search for a text's own names, and
// loading, saving and building the completion lists of a database the size of the shipped one.
#include "core/language/uSourceScan.h"
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uglslData.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

// The kind is both the index here and the number the benchmarks hand to AddWord, so the two must
// agree. It must lie between 0 and 4, as the array access is not checked. The lists are built on
// the first call and live until the program ends, so callers may keep the reference.
const std::vector<std::string>& Words(int kind)
{
    static const std::array<std::vector<std::string>, 5> words = [] {
        std::array<std::vector<std::string>, 5> w;
        w[wkVariables] = {"gl_Position", "gl_FragColor", "gl_Vertex",
                          "gl_Normal",   "gl_TexCoord",  "gl_FragCoord"};
        w[wkConstants] = {"gl_MaxLights", "gl_MaxTextureUnits", "gl_MaxClipPlanes", "gl_MaxDrawBuffers"};
        w[wkFunctions] = {"texture2D", "normalize", "dot", "mix", "clamp", "reflect", "smoothstep", "abs"};
        w[wkTypes] = {"vec2", "vec3", "vec4", "mat4", "float", "sampler2D", "int", "void"};
        w[wkKeywords] = {"uniform", "varying", "attribute", "const", "return", "if", "else", "for"};
        return w;
    }();
    return words[kind];
}

// 50,000 lines of shader-like text using words of all five lists, with comments, numbers and directives.
const std::vector<std::string>& GeneratedLines()
{
    static const std::vector<std::string> lines = [] {
        // A fixed seed, so repeated runs scan the same text and their figures can be compared.
        std::mt19937 random(42);
        auto pick = [&](int kind) {
            const auto& w = Words(kind);
            return w[random() % w.size()];
        };
        std::vector<std::string> result;
        result.reserve(50000);
        for (int i = 0; i < 50000; ++i) {
            // Of ten lines one is a directive, one starts with a block comment, one is a line
            // comment and seven are declarations, which makes 35,000 declarations in the whole
            // text.
            switch (i % 10) {
            case 0:
                result.push_back("#define VALUE_" + std::to_string(i) + " 1.5");
                break;
            case 1:
                // The comment closes on its own line, so no comment state passes to the next one.
                result.push_back("/* block comment " + std::to_string(i) + " */ " + pick(wkKeywords) + " " +
                                 pick(wkTypes) + " u" + std::to_string(i) + ";");
                break;
            case 2:
                result.push_back("    // line comment about " + pick(wkFunctions));
                break;
            default:
                result.push_back("    " + pick(wkTypes) + " v" + std::to_string(i) + " = " +
                                 pick(wkFunctions) + "(" + pick(wkVariables) + ".xyz, " + pick(wkConstants) +
                                 " * 0.25) + vec4(1.0, 2.0);");
            }
        }
        return result;
    }();
    return lines;
}

// Counts the characters the scanners are given, without line ends. It walks the whole text on each
// call, so the benchmarks call it after their timed loop.
std::size_t TotalBytes()
{
    std::size_t n = 0;
    for (const auto& line : GeneratedLines())
        n += line.size();
    return n;
}

void BM_ScanGlsl(benchmark::State& state)
{
    TSynHighlighterGLSL h;
    for (int kind = 0; kind < 5; ++kind)
        for (const auto& word : Words(kind))
            h.AddWord(word, kind);
    const auto& lines = GeneratedLines();
    for (auto _ : state) {
        int tokens = 0;
        // Each pass starts from the same state, whatever the last line of the pass before left
        // behind. Within a pass the lines go in order, because the scanner carries its state from
        // one line to the next.
        h.ResetLineState();
        for (const auto& line : lines) {
            h.BeginLine(line.c_str());
            while (!h.AtLineEnd()) {
                // The kind is read as a highlighter would read it, and the compiler may not drop
                // the read.
                benchmark::DoNotOptimize(h.TokenKind());
                ++tokens;
                h.NextToken();
            }
        }
        benchmark::DoNotOptimize(tokens);
    }
    // Turns the time into bytes per second. The three benchmarks over this text count the same
    // bytes, so their rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes()));
}
BENCHMARK(BM_ScanGlsl)->Unit(benchmark::kMillisecond);

// The names a 50,000-line text declares, found once the typing pauses: against BM_ScanGlsl, what the
// declaration walk adds to the scan.
void BM_FindSourceNames(benchmark::State& state)
{
    // Set up with the same words as in BM_ScanGlsl, so the two differ by the work done on the text
    // and not by the vocabulary.
    TSynHighlighterGLSL h;
    for (int kind = 0; kind < 5; ++kind)
        for (const auto& word : Words(kind))
            h.AddWord(word, kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindSourceNames(h, GeneratedLines()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes()));
}
BENCHMARK(BM_FindSourceNames)->Unit(benchmark::kMillisecond);

// The floor: one table lookup per byte, nothing else.
void BM_ClassifyBytes(benchmark::State& state)
{
    // Letters and digits are class 1, white space 2 and the rest 3. The table is filled once,
    // before the timed loop.
    static std::array<std::uint8_t, 256> classes = [] {
        std::array<std::uint8_t, 256> c{};
        for (int i = 0; i < 256; ++i)
            c[i] = static_cast<std::uint8_t>(std::isalnum(i) ? 1 : (std::isspace(i) ? 2 : 3));
        return c;
    }();
    const auto& lines = GeneratedLines();
    for (auto _ : state) {
        unsigned sum = 0;
        // The cast keeps the index within 0 to 255 where char is signed. The sum uses each lookup,
        // so the loop cannot be optimised away.
        for (const auto& line : lines)
            for (const char* p = line.c_str(); *p; ++p)
                sum += classes[static_cast<unsigned char>(*p)];
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TotalBytes()));
}
BENCHMARK(BM_ClassifyBytes)->Unit(benchmark::kMillisecond);

// 300 functions with 3,000 overloads in all, plus types, variables, constants and strings.
void FillLargeDatabase(TglslData& data)
{
    // SetText addresses the strings by position, so the database must come in without strings of
    // its own. The description numbers below stay under 600: variables use 0 to 149 and functions
    // 200 to 499.
    for (int i = 0; i < 600; ++i) {
        data.Strings.NewString();
        data.Strings.SetText(i, "Description number " + std::to_string(i) + " with [t=type]vec4[/t] inside.");
    }
    for (int i = 0; i < 60; ++i)
        data.Keywords.Words.push_back("keyword" + std::to_string(i));
    data.Directives.Words = {"define", "undef", "if",     "ifdef",     "ifndef",  "else", "elif",
                             "endif",  "error", "pragma", "extension", "version", "line"};
    for (int i = 0; i < 120; ++i) {
        TglslType* t = data.Types.AddNew();
        t->Name = "type" + std::to_string(i);
        // Every fifteenth type is a struct: types 0, 15 and so on up to 105, eight in all. The
        // member loop tests the flag too, so the other types get no members.
        t->IsStruct = i % 15 == 0;
        for (int m = 0; t->IsStruct && m < 8; ++m) {
            TglslStructVar* member = t->Items.AddNew();
            member->Name = "member" + std::to_string(m);
            member->TypeName = "vec4";
        }
    }
    for (int i = 0; i < 150; ++i) {
        TglslVariable* v = data.Variables.AddNew();
        v->Name = "gl_Variable" + std::to_string(i);
        v->TypeName = "vec4";
        v->DescriptionNumber = i;
    }
    for (int i = 0; i < 300; ++i) {
        TglslFunction* f = data.Functions.AddNew();
        f->Name = "function" + std::to_string(i);
        f->DescriptionNumber = 200 + i;
        // Ten overloads of three parameters for each of 300 functions come to 9,000 parameters.
        for (int o = 0; o < 10; ++o) {
            TglslOverload* overload = f->Items.AddNew();
            overload->Name = OverloadName(o);
            overload->ReturnType = "vec4";
            for (int p = 0; p < 3; ++p) {
                TglslParameter* parameter = overload->Items.AddNew();
                parameter->Name = "p" + std::to_string(p);
                parameter->TypeName = "vec3";
            }
        }
    }
    for (int i = 0; i < 80; ++i) {
        TglslConstant* c = data.Constants.AddNew();
        c->Name = "gl_MaxConstant" + std::to_string(i);
        c->Value = i;
    }
}

// Composes a path without creating the directory, and removes whatever lies there at the end. The
// process id keeps two runs at the same time apart. Declare it before the database that uses it:
// locals are destroyed in reverse order, so the database goes first and the files after it.
struct BenchDirectory {
    BenchDirectory()
        : path(std::filesystem::temp_directory_path() / ("shadeforge-bench-" + std::to_string(::getpid())))
    {
    }
    ~BenchDirectory() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

void BM_LoadSaveDatabase(benchmark::State& state)
{
    BenchDirectory dir;
    {
        // This block fills the files and then drops the database, so the timed loop has nothing
        // but the files to start from.
        TglslData data(dir.path, nullptr);
        FillLargeDatabase(data);
        data.Strings.SaveLanguage("english.lang");
        data.SaveDatabase();
    }
    for (auto _ : state) {
        // A new object for each pass, so loading never meets entries from the pass before. Its
        // construction and destruction are part of the measured time.
        TglslData data(dir.path, nullptr);
        data.LoadDatabase();
        data.Strings.LoadLanguage("english.lang");
        data.RefreshWordLists(rfAll);
        // Saves over the files just read, so the next pass loads what this one wrote.
        if (!data.SaveDatabase())
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_LoadSaveDatabase)->Unit(benchmark::kMillisecond);

// The database is filled once and stays alive through the loop, so the time is that of building
// the lists. The vectors are kept between passes and can reuse their memory. The descriptions are
// pointers to strings, not strings of their own.
void BM_BuildCompletionLists(benchmark::State& state)
{
    BenchDirectory dir;
    TglslData data(dir.path, nullptr);
    FillLargeDatabase(data);
    std::vector<std::string> display, insert;
    std::vector<const std::string*> descriptions;
    for (auto _ : state) {
        data.BuildCompletionLists(display, insert, ssFragment, descriptions);
        benchmark::DoNotOptimize(display.data());
    }
}
BENCHMARK(BM_BuildCompletionLists)->Unit(benchmark::kMillisecond);

} // namespace
