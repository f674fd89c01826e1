/*
 * Checks the completion lists that TglslData builds for one shader stage. The fixture fills a
 * small database by hand, and Build turns it into three parallel vectors: display texts, insert
 * texts and descriptions. An entry is found by its insert text, and its index then leads to the
 * other two, so Build has to run before a lookup. Display texts carry markup commands, which Plain
 * strips where a test is about the words alone.
 */
#include "core/language/uAttributeMarkup.h"
#include "core/language/uNumberFormat.h"
#include "core/language/uglslData.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

// The display text with every markup command taken out.
std::string Plain(const std::string& display)
{
    // Matches a backslash, one of the four command words and a braced argument up to the first
    // closing brace. The spaces around a command stay, so the expected texts below still show the
    // real spacing.
    static const std::regex command(R"(\\(style|color|STYLE|COLOR)\{[^}]*\})");
    return std::regex_replace(display, command, "");
}

class Completion : public ::testing::Test {
protected:
    Completion() : data(dir.Path(), nullptr)
    {
        SetDecimalSeparator('.');
        // Makes string 0, which gl_MaxLights names through its DescriptionNumber.
        data.Strings.NewString();
        data.Strings.SetText(0, "Maximum number of lights.");
        // Out of order, so that sorting shows. The names in each group of this fixture sort alike
        // with and without regard to case, so the tests do not settle which comparison is used.
        data.Keywords.Words = {"uniform", "Attribute", "const"};

        // Returns the new entry so that a caller can set further fields, as the next line does
        // with the description; the list keeps ownership.
        auto constant = [&](const char* name, const char* type, double value) {
            TglslConstant* c = data.Constants.AddNew();
            c->Name = name;
            c->TypeName = type;
            c->Value = value;
            return c;
        };
        constant("gl_MaxLights", "int", 8)->DescriptionNumber = 0;
        // More digits than the display keeps: the expected text is 0.33333.
        constant("third", "float", 0.333333333);
        constant("capital", "Int", 3);
        // A bool constant is stored as a number too; 1 is displayed as true.
        constant("yes", "bool", 1);

        data.Types.AddNew()->Name = "vec4";
        TglslType* light = data.Types.AddNew();
        light->Name = "gl_LightSourceParameters";
        light->IsStruct = true;

        TglslVariable* source = data.Variables.AddNew();
        source->Name = "gl_LightSource";
        source->TypeName = "gl_LightSourceParameters";
        source->Uniform = true;
        source->IsArray = true;
        // The size is text, so it can name a constant, and it appears unchanged between the
        // brackets.
        source->ArraySize = "gl_MaxLights";
        TglslVariable* vertexOnly = data.Variables.AddNew();
        vertexOnly->Name = "gl_Vertex";
        vertexOnly->TypeName = "vec4";
        // Stages is a bit set in which 1 is the vertex stage, so a fragment list must leave this
        // variable out.
        vertexOnly->Stages = 1;

        TglslFunction* tex = data.Functions.AddNew();
        tex->Name = "texture2D";
        TglslOverload* o = tex->Items.AddNew();
        o->ReturnType = "vec4";
        for (auto [type, name, optional] :
             {std::tuple{"sampler2D", "sampler", false}, std::tuple{"vec2", "coord", false},
              std::tuple{"float", "bias", true}}) {
            TglslParameter* p = o->Items.AddNew();
            p->TypeName = type;
            p->Name = name;
            p->Optional = optional;
        }
        // Has no overload at all, yet must still give an entry, shown as void with empty
        // parentheses.
        data.Functions.AddNew()->Name = "EmitVertex";
        TglslFunction* modf = data.Functions.AddNew();
        modf->Name = "modf";
        TglslOverload* m = modf->Items.AddNew();
        m->ReturnType = "float";
        // The type stays empty, which the display text shows as void.
        m->Items.AddNew()->Name = "x";
        TglslParameter* i = m->Items.AddNew();
        i->Name = "i";
        i->TypeName = "float";
        i->Qualifier = TglslQualifier::Out;
    }

    // ASSERT_EQ leaves only this function when it fails, so the calling test goes on even if the
    // vectors differ in length.
    void Build(TShaderStage stage)
    {
        data.BuildCompletionLists(display, insert, stage, descriptions);
        ASSERT_EQ(display.size(), insert.size());
        ASSERT_EQ(display.size(), descriptions.size());
    }
    // Gives the first entry of that name. A name that is not listed yields a marker text instead
    // of a failure, which lets the stage test check for absence.
    std::string PlainOf(const std::string& name) const
    {
        for (std::size_t i = 0; i < insert.size(); ++i)
            if (insert[i] == name)
                return Plain(display[i]);
        return "(missing)";
    }

    // Must stay before data: members are initialised in the order of declaration, and data takes
    // its path from dir.
    TempDir dir;
    TglslData data;
    std::vector<std::string> display, insert;
    std::vector<const std::string*> descriptions;
};

} // namespace

TEST_F(Completion, FiveGroupsEachSortedByName)
{
    // Left over from an earlier call, as it were. If Build appended to it, display would be one
    // longer than insert and the size check would fail.
    display = {"stale"};
    Build(ssFragment);
    EXPECT_EQ(insert, (std::vector<std::string>{"Attribute", "const", "uniform", "capital", "gl_MaxLights",
                                                "third", "yes", "gl_LightSourceParameters", "vec4",
                                                "gl_LightSource", "EmitVertex", "modf", "texture2D"}));
}

TEST_F(Completion, DisplayTextsOfEveryKind)
{
    Build(ssFragment);
    EXPECT_EQ(PlainOf("gl_MaxLights"), "const int gl_MaxLights = 8");
    EXPECT_EQ(PlainOf("third"), "const float third = 0.33333");
    EXPECT_EQ(PlainOf("capital"), "const Int capital = 3");
    EXPECT_EQ(PlainOf("yes"), "const bool yes = true");
    EXPECT_EQ(PlainOf("gl_LightSourceParameters"), "gl_LightSourceParameters [struct]");
    EXPECT_EQ(PlainOf("gl_LightSource"), "uniform in gl_LightSourceParameters gl_LightSource[gl_MaxLights]");
    // Return types are lined up on the right: float has five letters, so vec4 and void get one
    // space in front and modf gets none. The optional bias is shown without brackets.
    EXPECT_EQ(PlainOf("texture2D"), " vec4 texture2D(sampler2D sampler, vec2 coord, float bias)");
    EXPECT_EQ(PlainOf("EmitVertex"), " void EmitVertex()");
    EXPECT_EQ(PlainOf("modf"), "float modf(void x, out float i)");
}

TEST_F(Completion, MarkupColoursEachPart)
{
    Build(ssFragment);
    // The expected markup is made from the highlighter's own attributes, so the test does not
    // depend on particular colours.
    const TSynHighlighterGLSL& h = data.Highlighter();
    // The name has to be in the list, since find would otherwise give an index one past the last
    // entry.
    const auto at = std::find(insert.begin(), insert.end(), "gl_LightSourceParameters") - insert.begin();
    EXPECT_EQ(display[at], AttributeMarkup(h.TypeAttri()) + "gl_LightSourceParameters" +
                               AttributeMarkup(h.IdentifierAttri()) + " [struct]");
    const auto c = std::find(insert.begin(), insert.end(), "yes") - insert.begin();
    EXPECT_EQ(display[c], AttributeMarkup(h.QualiAttri()) + "const " + AttributeMarkup(h.TypeAttri()) +
                              "bool " + AttributeMarkup(h.ConstAttri()) + "yes" +
                              AttributeMarkup(h.SymbolAttri()) + " = " + AttributeMarkup(h.QualiAttri()) +
                              "true");
}

TEST_F(Completion, StagesFilterVariablesAndFunctions)
{
    Build(ssFragment);
    EXPECT_EQ(PlainOf("gl_Vertex"), "(missing)");
    Build(ssVertex);
    EXPECT_EQ(PlainOf("gl_Vertex"), "in vec4 gl_Vertex");

    // Without a stage no variable or function is offered, not even gl_LightSource, which sets no
    // stages of its own. Keywords, constants and types do not depend on the stage.
    Build(ssNone);
    EXPECT_EQ(insert, (std::vector<std::string>{"Attribute", "const", "uniform", "capital", "gl_MaxLights",
                                                "third", "yes", "gl_LightSourceParameters", "vec4"}));
}

TEST_F(Completion, DescriptionsPointIntoTheStringTable)
{
    Build(ssVertex);
    const auto at = std::find(insert.begin(), insert.end(), "gl_MaxLights") - insert.begin();
    ASSERT_NE(descriptions[at], nullptr);
    EXPECT_EQ(*descriptions[at], "Maximum number of lights.");
    EXPECT_EQ(descriptions[0], nullptr); // keywords have none
}

TEST_F(Completion, SortingStaysInTheDatabase)
{
    Build(ssVertex);
    // Build sorts the database's own lists in place, so an index into Words or Functions taken
    // before the call may mean another entry afterwards.
    EXPECT_EQ(data.Keywords.Words, (std::vector<std::string>{"Attribute", "const", "uniform"}));
    EXPECT_EQ(data.Functions.Item(0)->Name, "EmitVertex");
}
