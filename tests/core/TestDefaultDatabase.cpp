// Reads the default database and language file that the build put next to the executable.
#include "core/language/uglslData.h"
#include "support/TempDir.h"

#include <cctype>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>

namespace {

// All tests of the suite share one loaded database, which spares reading the files for each test.
// The completion tests refresh and build lists on this shared object, so no test should rely on
// the order of entries with different names.
struct DefaultDatabase : ::testing::Test {
    static void SetUpTestSuite()
    {
        // The null reporter means that a failed load shows no message here; it surfaces as wrong
        // counts in the tests.
        data = new TglslData(SHADEFORGE_GENERATED_DIR, nullptr);
        data->LoadDatabase();
        // The texts have to be loaded separately, after the database, or the descriptions would be
        // empty.
        data->Strings.LoadLanguage("english.lang");
    }
    static void TearDownTestSuite()
    {
        delete data; // never saved: the generated files stay as they are
        data = nullptr;
    }
    static TglslData* data;
};
TglslData* DefaultDatabase::data = nullptr;

// The entry of a name that a stage sees; entries of one name have disjoint stages.
template <class List> auto* EntryFor(const List& list, std::string_view name, TShaderStage stage)
{
    // A linear search that returns the first match. Find looks by name alone and cannot tell the
    // vertex entry of texture2D from its fragment entry. The list keeps ownership of the returned
    // object.
    for (const auto& entry : list)
        if (entry->Name == name && HasStage(entry->Stages, stage))
            return entry.get();
    // Both return statements must deduce the same pointer type, so the null pointer is cast to the
    // type that Item returns.
    return static_cast<decltype(list.Item(0))>(nullptr);
}

// Looking at the last parameter is enough, because the declaration grammar lets nothing follow an
// optional one. The count is tested first since an overload such as EmitVertex() has no last
// parameter.
bool HasOptional(const TglslOverload& overload)
{
    return overload.Count() > 0 && overload.Item(overload.Count() - 1)->Optional;
}

// The overload's parameter types without the optional ones.
std::string RequiredSignature(const TglslOverload& overload)
{
    // For "vec4 texture2D(sampler2D sampler, vec2 coord [, float bias])" the result is
    // "vec4(sampler2D,vec2,)". The function name and parameter names are left out, so forms can be
    // compared between two entries.
    std::string signature = overload.ReturnType + "(";
    for (const auto& parameter : overload.Items)
        if (!parameter->Optional)
            signature += parameter->TypeName + ",";
    return signature + ")";
}

int OverloadCount(const TglslData& data)
{
    int count = 0;
    for (const auto& function : data.Functions)
        count += function->Count();
    return count;
}

} // namespace

TEST_F(DefaultDatabase, HoldsTheWholeCatalogue)
{
    // Printing the real sizes shows how far they lie above the lower bounds checked below.
    std::cout << "functions " << data->Functions.Count() << ", overloads " << OverloadCount(*data)
              << ", types " << data->Types.Count() << ", variables " << data->Variables.Count()
              << ", constants " << data->Constants.Count() << ", keywords " << data->Keywords.Count()
              << ", strings " << data->Strings.Count() << "\n";
    // Functions and directives are checked exactly, so adding or removing one means changing this
    // test. The other lists have lower bounds and may grow freely.
    EXPECT_EQ(data->Functions.Count(), 211);
    EXPECT_GE(OverloadCount(*data), 1500);
    EXPECT_GE(data->Types.Count(), 120);
    EXPECT_GE(data->Variables.Count(), 80);
    EXPECT_GE(data->Constants.Count(), 70);
    EXPECT_GE(data->Keywords.Count(), 100);
    EXPECT_EQ(data->Directives.Count(), 13);
    EXPECT_EQ(data->GetString(0), "English");
    // String numbers 0 to 165 must all have text. The program refers to strings by number, so a
    // gap would show up as an empty label.
    for (std::int32_t number = 0; number < 166; ++number)
        EXPECT_NE(data->GetString(number), "") << "string " << number;
    // String 114 needs at least two "|" signs. If the first search fails, npos + 1 wraps to 0, the
    // second search starts over and fails too, and the check still reports the error.
    EXPECT_NE(data->GetString(114).find('|', data->GetString(114).find('|') + 1), std::string::npos);
}

TEST_F(DefaultDatabase, EveryElementHasADescriptionAndKnownTypes)
{
    // Takes the common base class, so one lambda serves types, members, variables, constants and
    // functions.
    auto described = [&](const TglslBasicObj& element) {
        EXPECT_NE(data->GetString(element.DescriptionNumber), "") << element.Name;
    };
    // Types are linked by name and not by pointer, so a misspelled type would otherwise go
    // unnoticed until somebody looks it up.
    auto known = [&](const std::string& type, const std::string& where) {
        EXPECT_NE(data->Types.Find(type), nullptr) << type << " in " << where;
    };
    for (const auto& type : data->Types) {
        described(*type);
        for (const auto& member : type->Items) {
            described(*member);
            known(member->TypeName, type->Name);
        }
    }
    for (const auto& variable : data->Variables) {
        described(*variable);
        known(variable->TypeName, variable->Name);
        // An array may leave its size open, which is skipped. A given size has to be the name of a
        // constant, as with gl_FragData and gl_MaxDrawBuffers; a literal number would fail here.
        if (variable->IsArray && !variable->ArraySize.empty()) {
            EXPECT_NE(data->Constants.Find(variable->ArraySize), nullptr) << variable->Name;
        }
    }
    for (const auto& constant : data->Constants)
        described(*constant);
    // The description belongs to the function, and overloads are checked for their types alone. No
    // type is exempt, so void needs an entry as a return type as well.
    for (const auto& function : data->Functions) {
        described(*function);
        for (const auto& overload : function->Items) {
            known(overload->ReturnType, function->Name);
            for (const auto& parameter : overload->Items)
                known(parameter->TypeName, function->Name);
        }
    }
}

TEST_F(DefaultDatabase, SampleEntries)
{
    // The stage is given because texture2D has two entries, and the optional bias belongs to the
    // fragment one.
    const TglslFunction* texture2D = EntryFor(data->Functions, "texture2D", ssFragment);
    ASSERT_NE(texture2D, nullptr);
    ASSERT_EQ(texture2D->Count(), 1);
    EXPECT_EQ(texture2D->Declaration(), "vec4 texture2D(sampler2D sampler, vec2 coord [, float bias])");

    // Prefix generics expanded into float, int and unsigned samplers, in that order.
    const TglslFunction* texture = EntryFor(data->Functions, "texture", ssFragment);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Item(0)->DisplayText(), "00: vec4 - sampler1D sampler, float P [, float bias]");
    EXPECT_EQ(texture->Item(1)->DisplayText(), "01: ivec4 - isampler1D sampler, float P [, float bias]");
    EXPECT_EQ(texture->Item(2)->DisplayText(), "02: uvec4 - usampler1D sampler, float P [, float bias]");
    // Overlapping generic forms are given once: vec/dvec 6, ivec 3, uvec 3.
    EXPECT_EQ(data->Functions.Find("lessThan")->Count(), 12);
    // The masks are 4 for the geometry stage and 2 for the fragment stage.
    EXPECT_EQ(data->Functions.Find("EmitVertex")->Stages, 4);
    EXPECT_EQ(data->Functions.Find("dFdx")->Stages, 2);
    EXPECT_EQ(data->Functions.Find("modf")->Item(0)->Item(1)->Qualifier, TglslQualifier::Out);

    const TglslType* light = data->Types.Find("gl_LightSourceParameters");
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->IsStruct);
    // A set makes the comparison independent of member order, while a missing, extra or wrongly
    // typed member still fails it.
    std::set<std::string> members;
    for (const auto& member : light->Items)
        members.insert(member->TypeName + " " + member->Name);
    EXPECT_EQ(members,
              (std::set<std::string>{"vec4 ambient", "vec4 diffuse", "vec4 specular", "vec4 position",
                                     "vec4 halfVector", "vec3 spotDirection", "float spotExponent",
                                     "float spotCutoff", "float spotCosCutoff", "float constantAttenuation",
                                     "float linearAttenuation", "float quadraticAttenuation"}));

    const TglslVariable* lights = data->Variables.Find("gl_LightSource");
    ASSERT_NE(lights, nullptr);
    // The first 65 characters end right after "in", so whatever the display text adds behind the
    // qualifier is not fixed by this test.
    EXPECT_EQ(lights->DisplayText(data->Strings).substr(0, 65),
              "gl_LightSource[gl_MaxLights] (gl_LightSourceParameters uniform in");
    EXPECT_EQ(data->Constants.Find("gl_MaxLights")->Value, 8);
    EXPECT_EQ(data->Constants.Find("gl_MaxDrawBuffers")->Value, 8);
    EXPECT_EQ(data->Variables.Find("gl_FragData")->ArraySize, "gl_MaxDrawBuffers");
    EXPECT_EQ(data->Variables.Find("gl_FragColor")->Stages, 2);
    EXPECT_EQ(data->Variables.Find("gl_FragColor")->Qualifier, TglslQualifier::Out);
}

// This is the rule that EntryFor rests on: if two entries of one name shared a stage, the first
// would hide the second.
TEST_F(DefaultDatabase, EntriesOfOneNameHaveDisjointStages)
{
    auto check = [](const auto& list, const char* what) {
        std::map<std::string, TShaderStages> seen;
        for (const auto& entry : list) {
            // The first entry of a name stores its mask. Later ones find that mask and must not
            // overlap it: for texture, 5 and 2 have no common bit and combine to 7, so a third
            // entry in any of these stages would fail.
            const auto [use, added] = seen.try_emplace(entry->Name, entry->Stages);
            if (added)
                continue;
            EXPECT_EQ(use->second & entry->Stages, 0) << what << " " << entry->Name;
            // An empty mask has no bit in common with anything and would pass the check above, so
            // it is ruled out separately.
            EXPECT_NE(entry->Stages, 0) << what << " " << entry->Name;
            use->second |= entry->Stages;
        }
    };
    check(data->Functions, "function");
    check(data->Variables, "variable");
}

TEST_F(DefaultDatabase, CorrectedFacts)
{
    // The double form of refract takes a double ratio of indices.
    int doubleRefracts = 0;
    for (const auto& overload : data->Functions.Find("refract")->Items) {
        // The double forms return double, dvec2, dvec3 or dvec4, which all begin with "d"; none of
        // the float forms does.
        const bool isDouble = overload->ReturnType[0] == 'd';
        doubleRefracts += isDouble;
        EXPECT_EQ(overload->Item(2)->TypeName, isDouble ? "double" : "float") << overload->DisplayText();
    }
    // Without this count the loop would also pass if the double forms were missing altogether.
    EXPECT_EQ(doubleRefracts, 4);

    const TglslVariable* numSamples = data->Variables.Find("gl_NumSamples");
    ASSERT_NE(numSamples, nullptr);
    // The exact mask is compared, so the variable must not be offered in another stage.
    EXPECT_EQ(numSamples->Stages, 1 << ssFragment);
    EXPECT_TRUE(numSamples->Uniform);
    EXPECT_EQ(numSamples->TypeName, "int");
    EXPECT_NE(data->GetString(numSamples->DescriptionNumber), "");

    // Despite the word minimum, the values are compared for equality.
    const std::pair<const char*, double> minima[] = {
        {"gl_MaxCombinedTextureImageUnits", 96},
        {"gl_MaxCombinedImageUniforms", 48},
        {"gl_MaxCombinedShaderOutputResources", 16},
        {"gl_MaxComputeAtomicCounterBuffers", 8},
    };
    for (const auto& [name, minimum] : minima) {
        ASSERT_NE(data->Constants.Find(name), nullptr) << name;
        EXPECT_EQ(data->Constants.Find(name)->Value, minimum) << name;
    }

    EXPECT_NE(data->Types.Find("atomic_uint"), nullptr);
    // IndexOf gives a negative number for a word that is not in the list.
    EXPECT_LT(data->Keywords.IndexOf("atomic_uint"), 0);
    // Keywords and types are coloured differently, so a word in both lists would have no single
    // kind.
    for (const std::string& keyword : data->Keywords.Words)
        EXPECT_EQ(data->Types.Find(keyword), nullptr) << keyword << " is a keyword and a type";

    // Takes a pointer to any kind of element and reads its text. The pointer is not tested, so a
    // name missing from the database crashes here instead of failing a check.
    auto description = [&](const auto* element) { return data->GetString(element->DescriptionNumber); };
    EXPECT_NE(description(data->Functions.Find("barrier")).find("GLSL 4.00"), std::string::npos);
    EXPECT_EQ(description(data->Functions.Find("barrier")).find("1.50"), std::string::npos);
    for (const char* noise : {"noise1", "noise2", "noise3", "noise4"}) {
        const std::string text = description(data->Functions.Find(noise));
        EXPECT_NE(text.find("Since GLSL 4.40"), std::string::npos) << noise;
        // The text carries display markup, and the search string includes the tags because
        // GetString returns them as stored.
        EXPECT_NE(text.find("[x=number]0.0[/x]."), std::string::npos) << noise;
    }
    EXPECT_EQ(description(data->Variables.Find("gl_DepthRange")).find("(compatibility profile)"),
              std::string::npos);
}

// Alt and a letter must reach every item of a menu: one accelerator per item, none shared.
TEST_F(DefaultDatabase, MenuItemsHaveTheirOwnAccelerators)
{
    // Each menu is given as the string numbers of its items. An item added to a menu in the
    // program has to be added here too, or its letter is not compared.
    const std::vector<std::pair<const char*, std::vector<std::int32_t>>> menus = {
        {"File", {101, 118, 102, 103, 104, 105, 106, 107}},
        {"Edit", {121, 122, 123, 124, 125, 126, 127, 128, 138}},
        {"View", {88, 132, 133, 192}},
    };
    for (const auto& [menu, numbers] : menus) {
        // The map is created anew for each menu, because the same letter may be used again in
        // another one.
        std::map<char, std::int32_t> owners;
        for (const std::int32_t number : numbers) {
            const std::string text = data->GetString(number);
            const std::size_t mark = text.find('&');
            ASSERT_NE(mark, std::string::npos) << menu << " item " << number << ": " << text;
            // The sign must have a character behind it, or reading the letter below would go past
            // the text.
            ASSERT_LT(mark + 1, text.size());
            EXPECT_EQ(text.find('&', mark + 1), std::string::npos) << text;
            // Letters are compared in lower case, since Alt with "S" and "s" is the same key. The
            // cast to unsigned char is needed because tolower is undefined for negative values.
            const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[mark + 1])));
            // emplace leaves an existing owner in place, so the message can name the item that
            // took the letter first.
            const auto [owner, added] = owners.emplace(letter, number);
            EXPECT_TRUE(added) << menu << ": \"" << text << "\" shares its letter with string "
                               << owner->second;
        }
    }
}

// A bias is allowed in fragment shaders alone, so each of these lookups is split into two entries:
// one for vertex and geometry without the bias, and one for fragment with it.
TEST_F(DefaultDatabase, BiasLookupsAreOfferedInTheFragmentStageOnly)
{
    const char* const names[] = {"texture",   "textureProj",   "textureOffset", "textureProjOffset",
                                 "texture1D", "texture1DProj", "texture2D",     "texture2DProj",
                                 "texture3D", "texture3DProj", "textureCube",   "shadow1D",
                                 "shadow2D",  "shadow1DProj",  "shadow2DProj"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const TglslFunction* vertex = EntryFor(data->Functions, name, ssVertex);
        const TglslFunction* fragment = EntryFor(data->Functions, name, ssFragment);
        ASSERT_NE(vertex, nullptr);
        ASSERT_NE(fragment, nullptr);
        // Comparing the pointers shows that both stages get the same entry, not two equal ones.
        // Its mask is 1 | 4 = 5, which leaves 2 for the fragment entry.
        EXPECT_EQ(EntryFor(data->Functions, name, ssGeometry), vertex);
        EXPECT_EQ(vertex->Stages, (1 << ssVertex) | (1 << ssGeometry));
        EXPECT_EQ(fragment->Stages, 1 << ssFragment);

        std::set<std::string> vertexForms, fragmentForms;
        for (const auto& overload : vertex->Items) {
            EXPECT_FALSE(HasOptional(*overload)) << overload->DisplayText();
            // A fragment form with a bias and a vertex form without one give the same text,
            // because optional parameters are left out. This is what makes the two sets
            // comparable.
            vertexForms.insert(RequiredSignature(*overload));
        }
        // One overload with a bias is enough, since not every sampler type takes one.
        bool hasBias = false;
        for (const auto& overload : fragment->Items) {
            hasBias =
                hasBias || (HasOptional(*overload) && overload->Item(overload->Count() - 1)->Name == "bias");
            fragmentForms.insert(RequiredSignature(*overload));
        }
        EXPECT_TRUE(hasBias);
        // The vertex and geometry stages get every form the fragment stage has, less the bias.
        EXPECT_EQ(vertexForms, fragmentForms);
        // Sets hide repeated forms, so the counts are compared as well.
        EXPECT_EQ(vertex->Count(), fragment->Count());
    }
    // Lookups without a bias stay one entry for all three stages.
    EXPECT_EQ(EntryFor(data->Functions, "textureLod", ssFragment)->Stages, 7);
}

// An entry has a single qualifier, so a variable that is written in one stage and read in another
// needs an entry for each role. gl_TexCoord is an example: out for vertex and geometry, in for
// fragment.
TEST_F(DefaultDatabase, VaryingsCarryTheQualifierOfEachStage)
{
    struct Case {
        const char* name;
        TShaderStage stage;
        // An int instead of the enum leaves room for -1, which no qualifier uses here.
        int qualifier; // -1: not offered in the stage
    };
    constexpr int in = static_cast<int>(TglslQualifier::In);
    constexpr int out = static_cast<int>(TglslQualifier::Out);
    const Case cases[] = {
        {"gl_TexCoord", ssVertex, out},
        {"gl_TexCoord", ssGeometry, out},
        {"gl_TexCoord", ssFragment, in},
        {"gl_FogFragCoord", ssVertex, out},
        {"gl_FogFragCoord", ssFragment, in},
        {"gl_FrontColor", ssGeometry, out},
        {"gl_FrontColor", ssFragment, -1},
        {"gl_BackSecondaryColor", ssVertex, out},
        {"gl_BackSecondaryColor", ssFragment, -1},
        {"gl_Color", ssVertex, in},
        {"gl_Color", ssFragment, in},
        {"gl_SecondaryColor", ssFragment, in},
        {"gl_ClipVertex", ssVertex, out},
        {"gl_ClipVertex", ssFragment, -1},
        {"gl_ClipDistance", ssVertex, out},
        {"gl_ClipDistance", ssFragment, in},
        {"gl_CullDistance", ssGeometry, out},
        {"gl_CullDistance", ssFragment, in},
        {"gl_PrimitiveID", ssGeometry, out},
        {"gl_PrimitiveID", ssFragment, in},
        {"gl_Layer", ssGeometry, out},
        {"gl_Layer", ssFragment, in},
        {"gl_ViewportIndex", ssGeometry, out},
        {"gl_ViewportIndex", ssFragment, in},
        {"gl_Position", ssVertex, out},
        {"gl_Position", ssFragment, -1},
    };
    for (const Case& c : cases) {
        const TglslVariable* variable = EntryFor(data->Variables, c.name, c.stage);
        SCOPED_TRACE(std::string(c.name) + " in stage " + std::to_string(c.stage));
        // For these rows the absence is the expected result: gl_FrontColor reaches the fragment
        // stage as gl_Color and must not be found there under its own name.
        if (c.qualifier < 0) {
            EXPECT_EQ(variable, nullptr);
            continue;
        }
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(static_cast<int>(variable->Qualifier), c.qualifier);
        // A varying differs from vertex to vertex, so the uniform flag must be off.
        EXPECT_FALSE(variable->Uniform);
    }
}

// Works on a copy in a temporary folder, because saving would otherwise change the generated files
// that the other tests read.
TEST_F(DefaultDatabase, TheProgramsOwnSaveChangesNoByte)
{
    // Entries of one name must keep their order through the sorting that completion does.
    TempDir dir;
    const std::filesystem::path generated(SHADEFORGE_GENERATED_DIR);
    for (const char* file : {"data/glslData.dat", "lang/english.lang"}) {
        // The copies keep their relative paths, since TglslData looks for "data" and "lang" below
        // the folder it is given.
        std::filesystem::create_directories((dir / file).parent_path());
        std::filesystem::copy_file(generated / file, dir / file);
    }
    {
        TglslData copy(dir.Path(), nullptr);
        copy.LoadDatabase();
        ASSERT_TRUE(copy.Strings.LoadLanguage("english.lang"));
        // Refreshing and building the lists for each stage does the work of a normal session
        // before the save. A sort that swapped two entries of one name would then show up as
        // different bytes.
        copy.RefreshWordLists(rfAll);
        std::vector<std::string> display, insert;
        std::vector<const std::string*> descriptions;
        for (TShaderStage stage : {ssVertex, ssFragment, ssGeometry, ssNone})
            copy.BuildCompletionLists(display, insert, stage, descriptions);
        ASSERT_TRUE(copy.SaveDatabase());
    }
    // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both files in
    // full.
    for (const char* file : {"data/glslData.dat", "lang/english.lang"})
        EXPECT_TRUE(ReadFileBytes(dir / file) == ReadFileBytes(generated / file)) << file;
}

TEST_F(DefaultDatabase, CompletionOffersTheShaderInputsInEveryStage)
{
    // The word lists are refreshed before completion is built, as in the save test above.
    data->RefreshWordLists(rfAll);
    const std::pair<const char*, const char*> inputs[] = {
        {"u_time", "float"}, {"u_resolution", "vec2"}, {"u_mouse", "vec2"}, {"u_frame", "int"}};
    for (TShaderStage stage : {ssVertex, ssFragment, ssGeometry}) {
        // The lists are new for each stage, so a name found here cannot be left over from the
        // stage before.
        std::vector<std::string> display, insert;
        std::vector<const std::string*> descriptions;
        data->BuildCompletionLists(display, insert, stage, descriptions);
        for (const auto& [name, type] : inputs) {
            SCOPED_TRACE(std::string(name) + " in stage " + std::to_string(stage));
            const auto found = std::find(insert.begin(), insert.end(), name);
            // This must stop the test on failure, because the index computed from an end iterator
            // would lie outside the descriptions.
            ASSERT_NE(found, insert.end());
            // The insert texts and descriptions run in parallel, so one index serves both.
            const std::size_t index = static_cast<std::size_t>(found - insert.begin());
            // An entry may have no description, in which case its pointer is null; it is tested
            // before the text is read.
            ASSERT_NE(descriptions[index], nullptr);
            // The user has to declare these inputs in the shader, so the description must tell
            // how.
            EXPECT_NE(descriptions[index]->find("Declare"), std::string::npos);
            const TglslVariable* variable = EntryFor(data->Variables, name, stage);
            ASSERT_NE(variable, nullptr);
            EXPECT_EQ(variable->TypeName, type);
            EXPECT_TRUE(variable->Uniform);
        }
    }
}

// The names a core-profile shader reads the scene by: the attributes in the vertex stage only, the
// matrices and the light everywhere, each with its type and how to declare it.
TEST_F(DefaultDatabase, CompletionOffersTheSceneNamesWhereTheyExist)
{
    data->RefreshWordLists(rfAll);
    // Stages holds the expected mask: 1 for the attributes, which exist in the vertex stage alone,
    // and 7 for the uniforms, which all three stages can read.
    const struct {
        const char* Name;
        const char* Type;
        TShaderStages Stages;
    } names[] = {{"a_position", "vec3", 1},     {"a_normal", "vec3", 1},
                 {"a_texcoord", "vec2", 1},     {"a_color", "vec4", 1},
                 {"a_tangent", "vec4", 1},      {"u_modelViewProjectionMatrix", "mat4", 7},
                 {"u_normalMatrix", "mat3", 7}, {"u_cameraPosition", "vec3", 7},
                 {"u_lightPosition", "vec3", 7}};
    for (TShaderStage stage : {ssVertex, ssFragment, ssGeometry}) {
        std::vector<std::string> display, insert;
        std::vector<const std::string*> descriptions;
        data->BuildCompletionLists(display, insert, stage, descriptions);
        for (const auto& name : names) {
            SCOPED_TRACE(std::string(name.Name) + " in stage " + std::to_string(stage));
            const auto found = std::find(insert.begin(), insert.end(), name.Name);
            // Being absent is checked as strictly as being present: a_position in the fragment
            // stage would be offered to a shader that cannot read it.
            if (!HasStage(name.Stages, stage)) {
                EXPECT_EQ(found, insert.end());
                continue;
            }
            ASSERT_NE(found, insert.end());
            const std::size_t index = static_cast<std::size_t>(found - insert.begin());
            ASSERT_NE(descriptions[index], nullptr);
            EXPECT_NE(descriptions[index]->find("Declare"), std::string::npos);
            // The type is looked up through the stage-aware search, so it belongs to the same
            // stage as the completion entry just found.
            const TglslVariable* variable = EntryFor(data->Variables, name.Name, stage);
            ASSERT_NE(variable, nullptr);
            EXPECT_EQ(variable->TypeName, name.Type);
        }
    }
}
