/*
 * Checks the path from pasted GLSL declarations to database entries: parsing lines into functions
 * with overloads, expanding generic type names into concrete overloads, and merging the result
 * into a database. The fixture holds the known type names and the list that parsing fills, and its
 * Expand helper runs the first two steps in their required order. Results are compared as short
 * signature texts, so a failure shows the whole set of overloads. Parsing replaces the content of
 * the target list, whereas merging adds to it.
 */
#include "core/language/uDeclarationParser.h"

#include <gtest/gtest.h>

namespace {

// The parsed and expanded overloads of one function, each as «return name(type, out type, ...)».
std::vector<std::string> Signatures(const TglslFunction& function)
{
    // A plain "in" is left out, other qualifiers are written before the type, and an optional
    // parameter stands in brackets. For example, texture2D with an optional bias gives "vec4
    // texture2D(sampler2D, vec2, [float])".
    std::vector<std::string> result;
    for (const auto& overload : function.Items) {
        std::string text = overload->ReturnType + " " + function.Name + "(";
        for (int i = 0; i < overload->Count(); ++i) {
            const TglslParameter& p = *overload->Item(i);
            text += (i ? ", " : "") + std::string(p.Optional ? "[" : "") +
                    (p.Qualifier == TglslQualifier::In ? "" : std::string(QualifierWord(p.Qualifier)) + " ") +
                    p.TypeName + (p.Optional ? "]" : "");
        }
        result.push_back(text + ")");
    }
    return result;
}

// The type list is incomplete on purpose: uimage2D and isampler2DShadow are absent, which the
// prefix cases rely on. The bvec, dvec and mat names are absent too and still appear in
// expansions, because the list is consulted for "g" prefixes and not for the other families.
struct DeclarationParser : ::testing::Test {
    DeclarationParser()
    {
        for (const char* name :
             {"float", "vec2", "vec3", "vec4", "int", "ivec4", "uint", "uvec4", "sampler2D", "isampler2D",
              "usampler2D", "sampler2DShadow", "image2D", "iimage2D"})
            types.AddNew()->Name = name;
    }

    // Parses and expands; fails the test on a parse error.
    TglslFunctionList& Expand(const std::vector<std::string>& lines)
    {
        // The reference returned below is the fixture's own list, so the next call overwrites what
        // an earlier result refers to.
        const TDeclarationParseResult result = ParseDeclarations(lines, functions);
        EXPECT_TRUE(result.Ok()) << "code " << result.Code << " at " << result.Line << ":" << result.Position;
        ExpandGenericTypes(functions, types);
        return functions;
    }

    TglslTypeList types;
    TglslFunctionList functions;
};

} // namespace

// The expected order matters as well as the content, because overload names are numbered by
// position.
TEST_F(DeclarationParser, ExpandsTheGenericFamilies)
{
    struct Case {
        const char* declaration;
        std::vector<std::string> expected;
    };
    // Families that belong together advance in step: genType with genIType gives 4 overloads, not
    // 16. Unrelated ones multiply: GENTYPE has 4 rows and vec has 6, so f gets 24, with the return
    // type changing slowest. The bvec column repeats its three sizes to pair with vec and dvec, so
    // combining it with ivec lists each form twice, and expansion keeps these duplicates. Family
    // names match in either case, as GENTYPE shows.
    const Case cases[] = {
        {"genType abs(genType x)",
         {"float abs(float)", "vec2 abs(vec2)", "vec3 abs(vec3)", "vec4 abs(vec4)"}},
        {"float length(genType x)",
         {"float length(float)", "float length(vec2)", "float length(vec3)", "float length(vec4)"}},
        {"genType clamp(genType x, float minVal, float maxVal)",
         {"float clamp(float, float, float)", "vec2 clamp(vec2, float, float)",
          "vec3 clamp(vec3, float, float)", "vec4 clamp(vec4, float, float)"}},
        {"void modf(genType x, out genType i)",
         {"void modf(float, out float)", "void modf(vec2, out vec2)", "void modf(vec3, out vec3)",
          "void modf(vec4, out vec4)"}},
        {"bvec lessThan(vec x, vec y)",
         {"bvec2 lessThan(vec2, vec2)", "bvec3 lessThan(vec3, vec3)", "bvec4 lessThan(vec4, vec4)",
          "bvec2 lessThan(dvec2, dvec2)", "bvec3 lessThan(dvec3, dvec3)", "bvec4 lessThan(dvec4, dvec4)"}},
        {"bvec lessThan(ivec x, ivec y)",
         {"bvec2 lessThan(ivec2, ivec2)", "bvec3 lessThan(ivec3, ivec3)", "bvec4 lessThan(ivec4, ivec4)",
          "bvec2 lessThan(ivec2, ivec2)", "bvec3 lessThan(ivec3, ivec3)", "bvec4 lessThan(ivec4, ivec4)"}},
        {"mat matrixCompMult(mat x, mat y)",
         {"mat2 matrixCompMult(mat2, mat2)", "mat2x3 matrixCompMult(mat2x3, mat2x3)",
          "mat2x4 matrixCompMult(mat2x4, mat2x4)", "mat3x2 matrixCompMult(mat3x2, mat3x2)",
          "mat3 matrixCompMult(mat3, mat3)", "mat3x4 matrixCompMult(mat3x4, mat3x4)",
          "mat4x2 matrixCompMult(mat4x2, mat4x2)", "mat4x3 matrixCompMult(mat4x3, mat4x3)",
          "mat4 matrixCompMult(mat4, mat4)"}},
        // Several families in one overload expand in all combinations; mixed rows share the column.
        {"genType ldexp(genType x, genIType e)",
         {"float ldexp(float, int)", "vec2 ldexp(vec2, ivec2)", "vec3 ldexp(vec3, ivec3)",
          "vec4 ldexp(vec4, ivec4)"}},
        {"GENTYPE f(vec v)",
         {"float f(vec2)",  "float f(vec3)", "float f(vec4)", "float f(dvec2)", "float f(dvec3)",
          "float f(dvec4)", "vec2 f(vec2)",  "vec2 f(vec3)",  "vec2 f(vec4)",   "vec2 f(dvec2)",
          "vec2 f(dvec3)",  "vec2 f(dvec4)", "vec3 f(vec2)",  "vec3 f(vec3)",   "vec3 f(vec4)",
          "vec3 f(dvec2)",  "vec3 f(dvec3)", "vec3 f(dvec4)", "vec4 f(vec2)",   "vec4 f(vec3)",
          "vec4 f(vec4)",   "vec4 f(dvec2)", "vec4 f(dvec3)", "vec4 f(dvec4)"}},
        // Prefix generics: plain, "i" and "u" variants, for every prefixed type at once.
        {"gvec4 texture(gsampler2D sampler, vec2 P [, float bias])",
         {"vec4 texture(sampler2D, vec2, [float])", "ivec4 texture(isampler2D, vec2, [float])",
          "uvec4 texture(usampler2D, vec2, [float])"}},
        // A prefixed type whose "i"/"u" name is unknown: those variants are dropped.
        {"float texture(gsampler2DShadow s, vec3 P)", {"float texture(sampler2DShadow, vec3)"}},
        {"gvec4 imageLoad(gimage2D image, ivec2 P)",
         {"vec4 imageLoad(image2D, ivec2)", "ivec4 imageLoad(iimage2D, ivec2)"}},
        // Not generic: case kept, "g" before an unknown name kept.
        {"Vec4 f(gfoo a, Mat4 b)", {"Vec4 f(gfoo, Mat4)"}},
        {"void EmitVertex()", {"void EmitVertex()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        TglslFunctionList& result = Expand({c.declaration});
        ASSERT_EQ(result.Count(), 1);
        EXPECT_EQ(Signatures(*result.Item(0)), c.expected);
        // Expansion replaces one overload by several, so the names have to be numbered anew from
        // "00".
        for (int i = 0; i < result.Item(0)->Count(); ++i)
            EXPECT_EQ(result.Item(0)->Item(i)->Name, OverloadName(i));
    }
}

TEST_F(DeclarationParser, KeepsNamesQualifiersAndOptionalParameters)
{
    // Leading spaces, the semicolon and any text after the closing parenthesis are ignored, and
    // qualifiers are recognised in capitals too.
    TglslFunctionList& result = Expand({"  vec4 texture2D(sampler2D sampler, vec2 coord [, float bias]);",
                                        "void frexp(in float x, OUT int e, inout float y) trailing text"});
    ASSERT_EQ(result.Count(), 2);
    // The declaration is rebuilt from the parsed parts, with the optional parameter's comma inside
    // the bracket, so it equals the input without its indent and semicolon.
    EXPECT_EQ(result.Item(0)->Declaration(), "vec4 texture2D(sampler2D sampler, vec2 coord [, float bias])");
    const TglslOverload& frexp = *result.Item(1)->Item(0);
    ASSERT_EQ(frexp.Count(), 3);
    EXPECT_EQ(frexp.Item(0)->Qualifier, TglslQualifier::In);
    EXPECT_EQ(frexp.Item(1)->Qualifier, TglslQualifier::Out);
    EXPECT_EQ(frexp.Item(1)->Name, "e");
    EXPECT_EQ(frexp.Item(2)->Qualifier, TglslQualifier::InOut);
    EXPECT_FALSE(frexp.Item(2)->Optional);
}

// The second sign line does not follow the first directly, so functions are matched by name over
// the whole list. Four overloads from genType and one for int make 5, numbered in one run.
TEST_F(DeclarationParser, LinesOfOneNameShareAFunctionAndOverloadsAreRenamedAfterExpansion)
{
    TglslFunctionList& result =
        Expand({"genType sign(genType x)", "float other(float x)", "int sign(int x)"});
    ASSERT_EQ(result.Count(), 2);
    const TglslFunction& sign = *result.Item(0);
    ASSERT_EQ(sign.Count(), 5);
    EXPECT_EQ(sign.Item(4)->ReturnType, "int");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sign.Item(i)->Name, OverloadName(i));
}

// A "\r" is what remains of a Windows line break when text is split at "\n"; it counts as blank,
// like spaces and tabs.
TEST_F(DeclarationParser, BlankLinesAtTheEndAreNoError)
{
    // As pasted from a file: the text ends in a line break, perhaps with more blank lines after it.
    for (const std::vector<std::string>& lines : std::vector<std::vector<std::string>>{
             {"genType abs(genType x)", "float other(float x)", ""},
             {"genType abs(genType x)", "float other(float x)\r", "", " \t", "\r"},
         }) {
        TglslFunctionList& result = Expand(lines);
        ASSERT_EQ(result.Count(), 2);
        EXPECT_EQ(result.Item(0)->Count(), 4);
        EXPECT_EQ(result.Item(1)->Count(), 1);
    }
}

// Lines count from 0 and positions from 1. In "vec4 f(vec2 a, [float b])" the bracket without its
// leading comma is the 16th character, so the position is 16.
TEST_F(DeclarationParser, ReportsErrorsWithLineAndPositionAndKeepsNothing)
{
    struct Case {
        std::vector<std::string> lines;
        int code, line, position;
    };
    // An error at the end of the text points one past the last character: "vec4" has 4 characters
    // and reports 5. A blank line between declarations is an error at that line, even if more
    // blank lines end the text, and so is input that is blank throughout. An empty parameter list
    // has to be written "()", since "( )" and "(void)" are rejected.
    const Case cases[] = {
        {{"vec4 f(vec2 a, [float b])"}, 2, 0, 16},
        {{"vec4 f(float a [, float b], float c)"}, 3, 0, 27},
        {{"void EmitVertex( )"}, 2, 0, 18},
        {{"void f(void)"}, 2, 0, 12},
        {{"vec4 2D(float x)"}, 1, 0, 6},
        {{"vec4 f(float x"}, 3, 0, 15},
        {{"vec4 f float x)"}, 3, 0, 8},
        {{"vec4 f(float a float b)"}, 4, 0, 16},
        {{"vec4 f(float 1a)"}, 1, 0, 14},
        {{"vec4 f(float a,)"}, 2, 0, 16},
        {{"vec4"}, 2, 0, 5},
        {{"genType abs(genType x)", "", "genType sign(genType x)"}, 2, 1, 1},
        {{"genType abs(genType x)", "", "genType sign(genType x)", ""}, 2, 1, 1},
        {{""}, 2, 0, 1},
        {{" ", ""}, 2, 0, 2},
        {{"float a(float x)", "float b(float x", "float c(float x)"}, 3, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        // A stale entry shows that a failed parse empties the list, including declarations that
        // were read correctly before the error.
        functions.AddNew()->Name = "left over";
        const TDeclarationParseResult result = ParseDeclarations(c.lines, functions);
        EXPECT_EQ(result.Code, c.code);
        EXPECT_EQ(result.Line, c.line);
        EXPECT_EQ(result.Position, c.position);
        EXPECT_EQ(functions.Count(), 0);
    }
    // Codes 1 to 4 map to string numbers by adding 96; a code outside the table gives -1.
    EXPECT_EQ(DeclarationErrorStringNumber(1), 97);
    EXPECT_EQ(DeclarationErrorStringNumber(4), 100);
    EXPECT_EQ(DeclarationErrorStringNumber(5), -1);
}

// Merging is not idempotent: a second merge of the same list adds its overloads again.
TEST_F(DeclarationParser, MergeAppendsToExistingFunctionsEveryTime)
{
    TglslFunctionList database;
    TglslFunction* existing = database.AddNew();
    existing->Name = "abs";
    existing->Stages = 2;
    existing->DescriptionNumber = 7;
    existing->Items.AddNew()->Name = "00";

    Expand({"genType abs(genType x)", "void EmitVertex()"});
    MergeIntoDatabase(functions, database);
    MergeIntoDatabase(functions, database); // OK pressed twice for the same input

    ASSERT_EQ(database.Count(), 2);
    const TglslFunction& abs = *database.Item(0);
    // The existing function keeps its own stages and description; the merge touches its overloads.
    EXPECT_EQ(abs.Stages, 2);
    EXPECT_EQ(abs.DescriptionNumber, 7);
    // One existing overload plus two merges of 4 make 9. Index 8 is therefore the last form of the
    // second merge, vec4.
    ASSERT_EQ(abs.Count(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(abs.Item(i)->Name, OverloadName(i));
    EXPECT_EQ(abs.Item(8)->ReturnType, "vec4");
    EXPECT_EQ(abs.Item(8)->Item(0)->Name, "x");

    const TglslFunction& emit = *database.Item(1);
    EXPECT_EQ(emit.Name, "EmitVertex");
    // A function new to the database gets every stage and no description, marked by -1. Here the
    // first merge creates it and the second adds another overload.
    EXPECT_EQ(emit.Stages, AllShaderStages);
    EXPECT_EQ(emit.DescriptionNumber, -1);
    EXPECT_EQ(emit.Count(), 2);
    // The merged overloads are copies: the parsed list can go away.
    functions.Clear();
    // Index 0 is the overload that was there before, so index 1 is the first merged one, float.
    // Reading it after the clear would fail if the merge had shared the objects.
    EXPECT_EQ(abs.Item(1)->Item(0)->TypeName, "float");
}
