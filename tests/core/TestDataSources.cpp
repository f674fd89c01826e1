/*
 * Checks the path from the text sources to the files the program loads. ReadDataSources parses a
 * folder of sources into a TglslData, GenerateDefaultFiles turns such a folder into a database and
 * a language file, and DeployGeneratedFile copies a generated file to its target unless the user
 * has changed it there. The tests start from one valid set of sources and replace single files in
 * it. Descriptions are held by number in the database and by text in the string table, so the
 * tests look them up through both.
 */
#include "support/TempDir.h"
#include "uDataSources.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A small set of valid sources; a test replaces one file to break it.
std::map<std::string, std::string> ValidSources()
{
    return {
        {"strings.txt",
         "# texts\n0 | LANGUAGE_NAME | English\n78 | LOAD_ERROR | Error: \n+ | ADDED_TEXT | Added | later\n"
         "112 | FILTER | A (*.a)|*.a\n"},
        {"directives.txt", "version\ndefine\n"},
        {"keywords.txt", "uniform\n"},
        {"types.txt",
         "type void | Nothing.\ntype float | A float.\ntype vec2 | Two floats.\ntype vec3 | Three.\n"
         "type vec4 | Four.\ntype int | An int.\nstruct gl_Light | A light.\n"
         "member vec4 ambient | Ambient part.\nmember float spotExponent | Spot exponent.\n"},
        {"constants.txt", "gl_MaxLights | int | 8 | Light count.\n"},
        {"variables.txt", "gl_LightSource | gl_Light | vf | in | uniform | [gl_MaxLights] | The lights.\n"
                          "gl_in | vec4 | g | in | - | [] | Inputs.\n"},
        {"functions.txt", ": abs | vfg | Absolute value.\ngenType abs(genType x)\n\n# comment\n"
                          ": EmitVertex | g | Emits a vertex.\nvoid EmitVertex()\n"},
    };
}

// The map's keys are the file names. A test that wants other contents changes its copy of the map
// before calling this.
void WriteSources(const TempDir& dir, const std::map<std::string, std::string>& sources)
{
    for (const auto& [name, text] : sources)
        WriteFile(dir / name, text);
}

} // namespace

TEST(DataSources, BuildsTheDatabaseWithDescriptionsAfterTheInterfaceTexts)
{
    TempDir dir;
    WriteSources(dir, ValidSources());
    TglslData data(dir.Path(), nullptr);
    ReadDataSources(dir.Path(), data);

    EXPECT_EQ(data.GetString(0), "English");
    // The space at the end belongs to the text and must survive the parsing.
    EXPECT_EQ(data.GetString(78), "Error: ");
    // Only the first two bars of a line in strings.txt separate fields; later ones are part of the
    // text, as in this file filter.
    EXPECT_EQ(data.GetString(112), "A (*.a)|*.a");
    EXPECT_EQ(data.Directives.Words, (std::vector<std::string>{"version", "define"}));

    const TglslType* light = data.Types.Find("gl_Light");
    ASSERT_NE(light, nullptr);
    EXPECT_TRUE(light->IsStruct);
    ASSERT_EQ(light->Count(), 2);
    EXPECT_EQ(light->Item(1)->TypeName, "float");
    EXPECT_EQ(data.GetString(light->Item(1)->DescriptionNumber), "Spot exponent.");
    // Numbers below InterfaceStringCount are kept for interface texts, so descriptions are
    // numbered from there on.
    EXPECT_GE(light->DescriptionNumber, InterfaceStringCount);

    const TglslVariable* lights = data.Variables.Find("gl_LightSource");
    ASSERT_NE(lights, nullptr);
    // The stage letters are bits: v is 1, f is 2 and g is 4, so vf gives 1 + 2 = 3.
    EXPECT_EQ(lights->Stages, 3);
    EXPECT_TRUE(lights->Uniform);
    EXPECT_TRUE(lights->IsArray);
    EXPECT_EQ(lights->ArraySize, "gl_MaxLights");
    // Empty brackets in the source still mean an array, but one without a stated size.
    EXPECT_EQ(data.Variables.Find("gl_in")->ArraySize, "");

    EXPECT_EQ(data.Constants.Find("gl_MaxLights")->Value, 8);

    // A text added after the numbered range follows every description and is found by its name.
    EXPECT_EQ(data.GetNamedString("ADDED_TEXT", "fallback"), "Added | later");
    EXPECT_EQ(data.GetNamedString("NOT_THERE", "fallback"), "fallback");
    // The last position in the table, not a string number: added texts get their numbers after the
    // descriptions, so this entry comes last.
    const TglslString* added = data.Strings.GetEntry(data.Strings.Count() - 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name, "ADDED_TEXT");
    EXPECT_GT(added->Number, data.Functions.Find("abs")->DescriptionNumber);
    const TglslFunction* abs = data.Functions.Find("abs");
    ASSERT_NE(abs, nullptr);
    // The one genType prototype expands to four overloads, for float, vec2, vec3 and vec4. Their
    // names are the index in two digits, so the fourth is 03.
    EXPECT_EQ(abs->Count(), 4);
    EXPECT_EQ(abs->Item(3)->Name, "03");
    EXPECT_EQ(data.GetString(abs->DescriptionNumber), "Absolute value.");
    EXPECT_EQ(data.Functions.Find("EmitVertex")->Stages, 4);
}

TEST(DataSources, ABadLineFailsWithFileAndLine)
{
    struct Case {
        const char* file;
        const char* text;
        const char* expected; // «file:line: » and a part of the message
    };
    // Columns and lines count from 1, and blank lines count too. In the first case the closing
    // parenthesis that stands where a name should be is character 24. Overloads are compared
    // without their parameter names: after vec2 and float, the genType line is accepted because it
    // still adds vec3 and vec4, but the float line after it adds nothing and fails. Stages of two
    // entries are compared by their overlap, so vg and fg clash in g. An entry without a prototype
    // is reported at its own first line, not where the next one starts.
    const Case cases[] = {
        {"functions.txt", ": abs | vfg | Abs.\ngenType abs(genType x)\ngenType abs(genType x, )\n",
         "functions.txt:3: column 24: a name is missing"},
        {"functions.txt", ": f | vfg | F.\nvoid f( )\n", "functions.txt:2: column 9"},
        {"functions.txt", ": f | vfg | F.\nvec5 f(float x)\n", "functions.txt:2: unknown type \"vec5\""},
        {"functions.txt", ": f | vfg | F.\nfloat g(float x)\n", "functions.txt:2: the prototype names \"g\""},
        {"functions.txt", ": f | vx | F.\nfloat f(float x)\n", "functions.txt:1: stages are written"},
        {"functions.txt",
         ": f | v | F.\nvec2 f(vec2 x)\nfloat f(float x)\ngenType f(genType y)\nfloat f(float y)\n",
         "functions.txt:5: every overload of this line is given before"},
        {"functions.txt", "float f(float x)\n", "functions.txt:1: a prototype must follow"},
        {"types.txt", "type float | A.\nmember float x | X.\n", "types.txt:2: a member must follow a struct"},
        {"types.txt", "type float | A.\nstruct s | S.\nmember vec9 x | X.\n",
         "types.txt:3: unknown type \"vec9\""},
        {"types.txt", "type float | A.\n\ntype float | B.\n", "types.txt:3: \"float\" is defined twice"},
        {"types.txt", "type float\n", "types.txt:1: expected 2 fields"},
        {"constants.txt", "gl_MaxLights | int | eight | Count.\n",
         "constants.txt:1: \"eight\" is not a number"},
        {"variables.txt", "gl_x | float | v | both | - | - | X.\n", "variables.txt:1: the qualifier"},
        {"variables.txt", "gl_x | float | v | in | - | 4 | X.\n", "variables.txt:1: the array field"},
        {"strings.txt", "0 | A | a\n200 | B | b\n", "strings.txt:2: the string number"},
        {"strings.txt", "0 | A | a\n0 | B | b\n", "strings.txt:2: string number 0 is given twice"},
        {"strings.txt", "+ | A | a\n0 | A | b\n", "strings.txt:2: the name A is given twice"},
        {"strings.txt", "0 | A | a\n+ | A | b\n", "strings.txt:2: the name A is given twice"},
        {"keywords.txt", "uniform\nconst x\n", "keywords.txt:2: expected one word"},
        {"types.txt", "type float | A.\ntype uniform | U.\n",
         "types.txt:2: \"uniform\" is listed in keywords.txt too"},
        // Entries of one name must leave no doubt which one a stage sees.
        {"functions.txt", ": f | vg | F.\nfloat f(float x)\n: f | fg | F.\nfloat f(float x)\n",
         "functions.txt:3: \"f\" is defined twice for the stages \"g\""},
        {"functions.txt", ": f | - | F.\nfloat f(float x)\n: f | - | F.\nfloat f(float x)\n",
         "functions.txt:3: \"f\" is defined twice"},
        {"functions.txt", ": f | v | F.\nfloat f(float x)\n: f | f | F.\n: g | v | G.\nfloat g(float x)\n",
         "functions.txt:3: function \"f\" has no prototype"},
        {"functions.txt", ": gl_in | v | F.\nfloat gl_in(float x)\n",
         "functions.txt:1: \"gl_in\" is defined twice"},
        {"variables.txt", "gl_x | float | vg | out | - | - | X.\ngl_x | float | vfg | in | - | - | X.\n",
         "variables.txt:2: \"gl_x\" is defined twice for the stages \"vg\""},
        {"constants.txt", "gl_MaxLights | int | 8 | A.\ngl_MaxLights | int | 8 | B.\n",
         "constants.txt:2: \"gl_MaxLights\" is defined twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // A new folder and a new database for each case, so that nothing read before an error
        // reaches the next case.
        TempDir dir;
        auto sources = ValidSources();
        // The other files stay valid and take part in the check. The function gl_in clashes with
        // the variable of that name in the untouched variables.txt, although their stages v and g
        // do not overlap: disjoint stages do not help between a function and a variable.
        sources[c.file] = c.text;
        WriteSources(dir, sources);
        TglslData data(dir.Path(), nullptr);
        try {
            ReadDataSources(dir.Path(), data);
            // Reached only when nothing was thrown. It does not end the test, so the remaining
            // cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EDataSourceError& e) {
            // Joining an empty name adds the separator at the end of the folder, so the expected
            // text starts with the full path of the source file.
            const std::string expected = (dir / "").string() + c.expected;
            // Compares only the beginning, so an expected text may stop in the middle of the
            // message. The whole message is printed on a mismatch.
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        }
    }
}

TEST(DataSources, EntriesOfOneNameWithDisjointStagesEachKeepTheirOwn)
{
    TempDir dir;
    auto sources = ValidSources();
    // The two gl_TexCoord entries do not follow each other, so they must be kept apart even with
    // another entry between them. The stages vg and f share no letter, which is what allows the
    // name twice.
    sources["variables.txt"] = "gl_TexCoord | vec4 | vg | out | - | [] | Written.\n"
                               "gl_in | vec4 | g | in | - | [] | Inputs.\n"
                               "gl_TexCoord | vec4 | f | in | - | [] | Read.\n";
    // The shared form without bias is in both entries; the bias form only in the fragment one.
    sources["functions.txt"] = ": tex | vg | Without bias.\nvec4 tex(vec2 P)\nvec4 tex(vec3 P)\n"
                               ": abs | vfg | Absolute value.\ngenType abs(genType x)\n"
                               ": tex | f | With bias.\nvec4 tex(vec2 P [, float bias])\nvec4 tex(vec3 P)\n";
    WriteSources(dir, sources);
    TglslData data(dir.Path(), nullptr);
    ReadDataSources(dir.Path(), data);

    std::vector<const TglslVariable*> texCoords;
    // Walks the list instead of calling Find, which gives a single entry for a name.
    for (const auto& variable : data.Variables)
        if (variable->Name == "gl_TexCoord")
            texCoords.push_back(variable.get());
    ASSERT_EQ(texCoords.size(), 2u);
    // vg is 1 + 4 = 5, and f alone is 2. The qualifier and description must stay with their own
    // stages.
    EXPECT_EQ(texCoords[0]->Stages, 5);
    EXPECT_EQ(texCoords[0]->Qualifier, TglslQualifier::Out);
    EXPECT_EQ(texCoords[1]->Stages, 2);
    EXPECT_EQ(texCoords[1]->Qualifier, TglslQualifier::In);
    EXPECT_EQ(data.GetString(texCoords[1]->DescriptionNumber), "Read.");

    std::vector<const TglslFunction*> tex;
    for (const auto& function : data.Functions)
        if (function->Name == "tex")
            tex.push_back(function.get());
    ASSERT_EQ(tex.size(), 2u);
    EXPECT_EQ(tex[0]->Stages, 5);
    // Two prototypes, two overloads. In the fragment entry the optional bias is a marked parameter
    // of one overload and does not make a second one.
    ASSERT_EQ(tex[0]->Count(), 2);
    EXPECT_EQ(tex[0]->Item(0)->DisplayText(), "00: vec4 - vec2 P");
    EXPECT_EQ(tex[0]->Item(1)->DisplayText(), "01: vec4 - vec3 P");
    EXPECT_EQ(tex[1]->Stages, 2);
    ASSERT_EQ(tex[1]->Count(), 2);
    EXPECT_EQ(tex[1]->Item(0)->DisplayText(), "00: vec4 - vec2 P [, float bias]");
    EXPECT_EQ(tex[1]->Item(1)->DisplayText(), "01: vec4 - vec3 P");
    EXPECT_EQ(data.GetString(tex[0]->DescriptionNumber), "Without bias.");
    EXPECT_EQ(data.GetString(tex[1]->DescriptionNumber), "With bias.");
    // The entry that stood between the two of the same name is unaffected and keeps its four
    // overloads.
    EXPECT_EQ(data.Functions.Find("abs")->Count(), 4);

    // Both entries survive the generated files and the sorting of the program's own save.
    GenerateDefaultFiles(dir.Path(), dir / "out");
    // Starts from an empty database, so whatever is found below has come through the generated
    // files.
    TglslData loaded(dir / "out", nullptr);
    loaded.LoadDatabase();
    // The database holds only description numbers; their texts come from the language file
    // generated in the same run.
    ASSERT_TRUE(loaded.Strings.LoadLanguage("english.lang"));
    std::vector<std::string> descriptions;
    for (const auto& function : loaded.Functions)
        if (function->Name == "tex")
            descriptions.push_back(loaded.GetString(function->DescriptionNumber));
    // The order counts: entries with equal names must keep the order of the sources through the
    // sort.
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Without bias.", "With bias."}));
}

TEST(DataSources, GeneratedFilesReplaceOnlyWhatTheUserLeftAlone)
{
    TempDir dir;
    const std::filesystem::path generated = dir / "generated.dat";
    const std::filesystem::path target = dir / "runtime" / "data" / "glslData.dat";

    WriteFile(generated, "first");
    // The folders of the target do not exist yet, so deploying has to create them.
    EXPECT_EQ(DeployGeneratedFile(generated, target), TDeployResult::Written);
    EXPECT_EQ(ReadFileBytes(target), "first");
    // Target and generated file hold the same bytes, so there is nothing to replace.
    EXPECT_EQ(DeployGeneratedFile(generated, target), TDeployResult::UpToDate);

    WriteFile(generated, "second"); // a rebuild with changed sources
    // The target differs from the new text but still equals what was deployed last. That
    // comparison, not the one with the new file, shows that the user has left it alone.
    EXPECT_EQ(DeployGeneratedFile(generated, target), TDeployResult::Written);
    EXPECT_EQ(ReadFileBytes(target), "second");

    WriteFile(target, "edited by the user");
    WriteFile(generated, "third");
    // Now the target matches neither the new text nor the last deployed one, so it counts as
    // edited and is kept.
    EXPECT_EQ(DeployGeneratedFile(generated, target), TDeployResult::KeptUserFile);
    EXPECT_EQ(ReadFileBytes(target), "edited by the user");

    // A file that was there before anything was generated for it is the user's too.
    const std::filesystem::path foreign = dir / "runtime" / "lang" / "english.lang";
    WriteFile(foreign, "a translation");
    // Nothing was deployed to this path before, so there is no earlier text to compare with, and a
    // differing file is kept.
    EXPECT_EQ(DeployGeneratedFile(generated, foreign), TDeployResult::KeptUserFile);
    EXPECT_EQ(ReadFileBytes(foreign), "a translation");

    // The user puts the generated text back: from then on rebuilds update it again.
    WriteFile(target, "third");
    // "third" was never written here by a deployment, only refused. Finding both files equal must
    // therefore record that text as the deployed one; without this the next call would still take
    // the target for an edited file.
    EXPECT_EQ(DeployGeneratedFile(generated, target), TDeployResult::UpToDate);
    WriteFile(generated, "fourth");
    // Succeeds only because of the previous call: the target equals the recorded "third", so
    // "fourth" may replace it.
    EXPECT_EQ(DeployGeneratedFile(generated, target), TDeployResult::Written);
}

TEST(DataSources, GeneratedFilesAreReadBackByTheDatabase)
{
    TempDir dir;
    WriteSources(dir, ValidSources());
    // Goes through the files on disk, unlike the first test, which looks at the database straight
    // after parsing.
    GenerateDefaultFiles(dir.Path(), dir / "out");
    TglslData data(dir / "out", nullptr);
    data.LoadDatabase();
    ASSERT_TRUE(data.Strings.LoadLanguage("english.lang"));
    // The bar inside the text must survive being written to the language file and read again.
    EXPECT_EQ(data.GetString(112), "A (*.a)|*.a");
    EXPECT_EQ(data.Functions.Find("abs")->Count(), 4);
    // Follows a member's description number from the loaded database into the loaded texts, so it
    // fails if the two files number their strings differently.
    EXPECT_EQ(data.GetString(data.Types.Find("gl_Light")->Item(0)->DescriptionNumber), "Ambient part.");
}
