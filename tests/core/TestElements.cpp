/*
 * Checks the elements that describe GLSL variables, constants, functions and types: their
 * defaults, the texts shown for them, their copies and their binary records. The fixture supplies
 * the string table from which display texts take descriptions by number, and sets the decimal
 * separator that constant values are printed with. Functions own overloads and overloads own
 * parameters, so the copy and stream tests go down through nested lists. Record tests write to a
 * memory stream, rewind it and read into a fresh element, then compare fields or exact bytes.
 */
#include "core/language/uAttributeMarkup.h"
#include "core/language/uNumberFormat.h"
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uglslFunction.h"
#include "core/language/uglslStrings.h"
#include "core/language/uglslType.h"

#include <gtest/gtest.h>

namespace {

struct StringTableFixture : ::testing::Test {
    StringTableFixture() : strings("/nonexistent")
    {
        TMemoryStream empty;
        // The entries must exist before a text is set. Number 2 then has a text and number 1 stays
        // without one, and the tests below rely on both.
        for (int i = 0; i < 4; ++i)
            strings.NewString();
        strings.SetText(2, "the colour of the light");
        // The separator belongs to no object and outlives a test, so each test starts by setting
        // it to a point.
        SetDecimalSeparator('.');
    }
    TglslStrings strings;
};

// Writes the source and reads it back into the target. The check for no remaining bytes catches a
// reader that takes fewer fields than the writer put out, even when the fields it did read are
// right.
template <class T> void RoundTrip(const T& source, T& target)
{
    TMemoryStream stream;
    source.WriteToStream(stream);
    // Writing leaves the position at the end, so reading without this step would find nothing.
    stream.SetPosition(0);
    target.ReadFromStream(stream);
    EXPECT_EQ(stream.Remaining(), 0);
}

} // namespace

using Elements = StringTableFixture;

TEST_F(Elements, Defaults)
{
    TglslVariable v;
    EXPECT_EQ(v.Stages, 7);
    EXPECT_EQ(v.Qualifier, TglslQualifier::In);
    EXPECT_FALSE(v.Uniform);
    EXPECT_FALSE(v.IsArray);
    EXPECT_EQ(v.ArraySize, "void");
    EXPECT_EQ(v.TypeName, "void");
    // A description number of -1 stands for no description.
    EXPECT_EQ(v.DescriptionNumber, -1);

    TglslConstant c;
    EXPECT_EQ(c.TypeName, "int");
    EXPECT_EQ(c.Value, 0);
    // The empty name still has its space on either side, hence the two spaces before the equals
    // sign.
    EXPECT_EQ(c.DisplayText(), "int  = 0");

    EXPECT_EQ(TglslOverload().ReturnType, "void");
    EXPECT_EQ(TglslFunction().Stages, 7);
    EXPECT_FALSE(TglslType().IsStruct);
}

TEST_F(Elements, ConstantValueTexts)
{
    struct Case {
        const char* type;
        double value;
        const char* expected;
    };
    // Integers round halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The type is
    // matched without regard to case but printed as written. A double keeps more digits than a
    // float, and trailing zeros are dropped. A bool is false for a value very close to zero and
    // true for 0.5 or -1. Other types, such as vec2, get no value text.
    const Case cases[] = {
        {"int", 2.5, "int c = 2"},
        {"int", 3.5, "int c = 4"},
        {"int", -2.5, "int c = -2"},
        {"INT", 8, "INT c = 8"},
        {"float", 3.14159265, "float c = 3.1416"},
        {"single", 0.5, "single c = 0.5"},
        {"float", 100, "float c = 100"},
        {"double", 0.123456789012, "double c = 0.12345679"},
        {"BOOL", 0.0000000000001, "BOOL c = false"},
        {"bool", 0.5, "bool c = true"},
        {"bool", -1, "bool c = true"},
        {"vec2", 1.5, "vec2 c = "},
    };
    for (const Case& k : cases) {
        TglslConstant c;
        c.Name = "c";
        c.TypeName = k.type;
        c.Value = k.value;
        EXPECT_EQ(c.DisplayText(), k.expected) << k.type << " " << k.value;
    }
}

TEST_F(Elements, ConstantValueUsesTheLocaleDecimalSeparator)
{
    SetDecimalSeparator(',');
    TglslConstant c;
    c.Name = "x";
    c.TypeName = "float";
    c.Value = 0.25;
    EXPECT_EQ(c.DisplayText(), "float x = 0,25");
    // Put back at once, because the separator would otherwise stay a comma for code that runs
    // after this test.
    SetDecimalSeparator('.');
}

TEST_F(Elements, VariableDisplayTexts)
{
    TglslVariable color;
    color.Name = "gl_FragColor";
    color.TypeName = "vec4";
    color.Qualifier = TglslQualifier::Out;
    // The name comes first, with the type and qualifier in brackets. An array adds its size to the
    // name, and a uniform adds that word before the qualifier.
    EXPECT_EQ(color.DisplayText(strings), "gl_FragColor (vec4 out)");

    TglslVariable light;
    light.Name = "gl_LightSource";
    light.TypeName = "gl_LightSourceParameters";
    light.Uniform = true;
    light.IsArray = true;
    light.ArraySize = "gl_MaxLights";
    EXPECT_EQ(light.DisplayText(strings),
              "gl_LightSource[gl_MaxLights] (gl_LightSourceParameters uniform in)");
    // Only a number whose entry has text appends a dash and the description.
    light.DescriptionNumber = 2;
    EXPECT_EQ(light.DisplayText(strings),
              "gl_LightSource[gl_MaxLights] (gl_LightSourceParameters uniform in) - the colour of the light");
    light.DescriptionNumber = 1; // exists in the table but has no text
    EXPECT_EQ(light.DisplayText(strings),
              "gl_LightSource[gl_MaxLights] (gl_LightSourceParameters uniform in)");
}

TEST_F(Elements, ParameterOverloadTypeAndMemberDisplayTexts)
{
    TglslParameter p;
    p.TypeName = "float";
    p.Name = "x";
    p.Optional = true;
    p.Qualifier = TglslQualifier::Out;
    // Brackets mark the parameter as optional, and the out qualifier is printed. The default
    // qualifier is left out, as the overload below shows.
    EXPECT_EQ(p.DisplayText(), "[out float x]");

    TglslOverload o;
    o.Name = "00";
    o.ReturnType = "vec4";
    const std::tuple<const char*, const char*, bool> params[] = {
        {"sampler2D", "sampler", false}, {"vec2", "coord", false}, {"float", "bias", true}};
    for (const auto& [type, name, optional] : params) {
        TglslParameter* q = o.Items.AddNew();
        q->TypeName = type;
        q->Name = name;
        q->Optional = optional;
    }
    // The comma before an optional parameter moves inside its bracket, so the text still reads
    // correctly when the bracketed part is left out.
    EXPECT_EQ(o.DisplayText(), "00: vec4 - sampler2D sampler, vec2 coord [, float bias]");

    TglslOverload empty;
    empty.Name = "01";
    empty.ReturnType = "float";
    // An overload without parameters prints void in place of the list.
    EXPECT_EQ(empty.DisplayText(), "01: float - void");

    TglslType t;
    t.Name = "gl_LightSourceParameters";
    t.IsStruct = true;
    EXPECT_EQ(t.DisplayText(strings), "gl_LightSourceParameters[S]");

    TglslStructVar member;
    member.Name = "ambient";
    member.TypeName = "vec4";
    EXPECT_EQ(member.DisplayText(strings), "vec4 ambient");
    // With no type name the space after it goes too, so the text does not start with a blank.
    member.TypeName = "";
    EXPECT_EQ(member.DisplayText(strings), "ambient");
}

TEST_F(Elements, FunctionDeclaration)
{
    TglslFunction f;
    f.Name = "EmitVertex";
    // With no overload to take them from, both the return type and the parameter list fall back to
    // void.
    EXPECT_EQ(f.Declaration(), "void EmitVertex(void)");

    f.Name = "texture2D";
    TglslOverload* o = f.Items.AddNew();
    o->Name = "00";
    o->ReturnType = "vec4";
    for (auto [type, name, optional] :
         {std::tuple{"sampler2D", "sampler", false}, std::tuple{"vec2", "coord", false},
          std::tuple{"float", "bias", true}}) {
        TglslParameter* p = o->Items.AddNew();
        p->TypeName = type;
        p->Name = name;
        p->Optional = optional;
    }
    // The overload supplies the return type and the parameters, but its own name, 00, does not
    // appear.
    EXPECT_EQ(f.Declaration(), "vec4 texture2D(sampler2D sampler, vec2 coord [, float bias])");
}

TEST_F(Elements, FunctionAssignIsDeepAndLeavesStages)
{
    TglslFunction source;
    source.Name = "mix";
    source.DescriptionNumber = 5;
    source.Stages = 2;
    TglslOverload* o = source.Items.AddNew();
    o->Name = "00";
    o->ReturnType = "float";
    o->Items.AddNew()->Name = "x";

    TglslFunction copy;
    copy.Stages = 4;
    copy.Items.AddNew(); // replaced by the copy
    // The item already in the copy is discarded, so the count becomes 1 and not 2. Stages is the
    // one field left alone: the source has 2, the copy keeps its 4.
    copy.Assign(&source);
    ASSERT_EQ(copy.Count(), 1);
    EXPECT_EQ(copy.Name, "mix");
    EXPECT_EQ(copy.DescriptionNumber, 5);
    EXPECT_EQ(copy.Stages, 4);
    EXPECT_EQ(copy.Item(0)->ReturnType, "float");

    // A change two levels down must not reach the source, which proves that parameters are copied
    // as well as overloads.
    copy.Item(0)->Item(0)->Name = "changed";
    EXPECT_EQ(source.Item(0)->Item(0)->Name, "x");
    EXPECT_NE(copy.Item(0), source.Item(0));

    // Assigning null leaves the target as it was instead of clearing it.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Name, "mix");
}

TEST_F(Elements, RecordsRoundTripWithTheirExactLayout)
{
    TglslVariable v;
    v.Name = "gl_Color";
    v.DescriptionNumber = 3;
    v.TypeName = "vec4";
    v.Stages = 1;
    v.Qualifier = TglslQualifier::InOut;
    v.Uniform = true;
    v.IsArray = true;
    v.ArraySize = "4";
    TMemoryStream stream;
    v.WriteToStream(stream);
    // Strings are a four-byte little-endian length followed by their bytes, so gl_Color starts
    // with 8. The description number takes four bytes, then stages, qualifier and the two flags
    // take one each: 12 + 4 + 8 + 4 + 5 = 33. The final "4" is a literal of its own because
    // directly after \0 it would be read as part of the octal escape. The explicit length keeps
    // the zero bytes.
    const std::string expected =
        std::string("\x08\0\0\0gl_Color\x03\0\0\0\x04\0\0\0vec4\x01\x02\x01\x01\x01\0\0\0"
                    "4",
                    33);
    EXPECT_EQ(stream.Bytes(), expected);

    TglslVariable back;
    RoundTrip(v, back);
    EXPECT_EQ(back.Name, "gl_Color");
    EXPECT_EQ(back.Stages, 1);
    EXPECT_EQ(back.Qualifier, TglslQualifier::InOut);
    EXPECT_TRUE(back.Uniform);
    EXPECT_EQ(back.ArraySize, "4");

    TglslConstant c;
    c.Name = "gl_MaxLights";
    c.Value = 8;
    TMemoryStream constantStream;
    c.WriteToStream(constantStream);
    // The value closes the record, so its last eight bytes can be checked without working out
    // where the strings before it end.
    EXPECT_EQ(constantStream.Bytes().substr(constantStream.Bytes().size() - 8),
              std::string("\0\0\0\0\0\0\x20\x40", 8)); // 8.0 as a little-endian double
    TglslConstant c2;
    RoundTrip(c, c2);
    EXPECT_EQ(c2.Value, 8);

    // The fields set here lie on three levels, so a mistake in the nesting order or in a count
    // would shift the ones that follow.
    TglslFunction f;
    f.Name = "f";
    f.Stages = 4;
    TglslOverload* o = f.Items.AddNew();
    o->ReturnType = "vec3";
    TglslParameter* p = o->Items.AddNew();
    p->Name = "i";
    p->Qualifier = TglslQualifier::Out;
    p->Optional = true;
    TglslFunction f2;
    RoundTrip(f, f2);
    ASSERT_EQ(f2.Count(), 1);
    EXPECT_EQ(f2.Stages, 4);
    EXPECT_EQ(f2.Item(0)->ReturnType, "vec3");
    EXPECT_EQ(f2.Item(0)->Item(0)->Qualifier, TglslQualifier::Out);
    EXPECT_TRUE(f2.Item(0)->Item(0)->Optional);

    TglslType t;
    t.Name = "S";
    t.IsStruct = true;
    t.Items.AddNew()->Name = "m";
    TglslType t2;
    RoundTrip(t, t2);
    EXPECT_TRUE(t2.IsStruct);
    ASSERT_EQ(t2.Count(), 1);
    EXPECT_EQ(t2.Item(0)->Name, "m");
}

TEST_F(Elements, RecordCutShortRaisesAtTheNextCheckedRead)
{
    TglslFunction f;
    f.Name = "f";
    // One overload with one parameter makes the cuts fall inside nested records too.
    f.Items.AddNew()->Items.AddNew();
    TMemoryStream full;
    f.WriteToStream(full);
    // The bound leaves out the last two lengths: the whole record, and the record short by one
    // byte, which is tried separately below. A record of 30 bytes would be cut at 0 to 28.
    for (std::size_t cut = 0; cut + 1 < full.Bytes().size(); ++cut) {
        TMemoryStream partial(full.Bytes().substr(0, cut));
        TglslFunction g;
        EXPECT_THROW(g.ReadFromStream(partial), EEndOfStream) << "cut at " << cut;
    }
    // Only the final stages byte missing: unchecked, nothing raised, the default stays.
    TMemoryStream almost(full.Bytes().substr(0, full.Bytes().size() - 1));
    TglslFunction g;
    g.ReadFromStream(almost);
    EXPECT_EQ(g.Stages, 7);
}

TEST_F(Elements, RefreshMembersOnlyForStructs)
{
    TSynHighlighterGLSL h;
    TglslType t;
    t.Name = "gl_LightSourceParameters";
    // The members are added out of order so that the sorting is visible. Their description numbers
    // cover no description, an entry with text and an entry without.
    for (auto [name, type, description] : {std::tuple{"spotCutoff", "float", -1},
                                           std::tuple{"ambient", "vec4", 2}, std::tuple{"Zeta", "vec3", 1}}) {
        TglslStructVar* m = t.Items.AddNew();
        m->Name = name;
        m->TypeName = type;
        m->DescriptionNumber = description;
    }
    // While the type is no struct, its members are ignored and all three lists stay empty.
    t.RefreshMembers(h, strings);
    EXPECT_TRUE(t.MemberNames.empty());
    EXPECT_TRUE(t.MemberDisplayItems.empty());
    EXPECT_TRUE(t.MemberDescriptions.empty());

    t.IsStruct = true;
    t.RefreshMembers(h, strings);
    // The order is by character code, so the capital Z comes before the small a.
    EXPECT_EQ(t.MemberNames, (std::vector<std::string>{"Zeta", "ambient", "spotCutoff"}));
    // The three lists run in parallel: index 1 is ambient in the names, the display items and the
    // descriptions.
    EXPECT_EQ(t.MemberDisplayItems[1],
              AttributeMarkup(h.TypeAttri()) + " vec4 " + AttributeMarkup(h.IdentifierAttri()) + "ambient");
    EXPECT_EQ(t.MemberDescriptions[0], nullptr); // number 1 has no text
    ASSERT_NE(t.MemberDescriptions[1], nullptr);
    EXPECT_EQ(*t.MemberDescriptions[1], "the colour of the light");
    EXPECT_EQ(t.MemberDescriptions[2], nullptr);
}
