/*
 * Checks the text markup built from highlighter attributes and the conversion of bracketed tags in
 * descriptions into that markup. A tag value such as "type" selects an attribute of the
 * highlighter by name, the attribute's markup replaces the opening tag, and ResetMarkup takes the
 * place of the closing one. Expected strings are composed with AttributeMarkup, so the first test,
 * which spells the markup out, is what the conversion tests rest on.
 */
#include "core/language/uAttributeMarkup.h"
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uUtils.h"

#include <gtest/gtest.h>

TEST(Markup, AttributeMarkupInBothForms)
{
    TSynHighlighterGLSL highlighter;
    TSynHighlighterAttributes attribute("Test", nullptr);
    attribute.SetStyle(fsBold);
    attribute.SetForeground(32768);
    // Each style is written out whether on or off, so the markup does not depend on what was
    // active before it. The upper-case form also differs in order, with the colour ahead of the
    // styles.
    EXPECT_EQ(AttributeMarkup(attribute), "\\style{+B}\\style{-I}\\style{-U}\\style{-S}\\color{32768}");
    EXPECT_EQ(AttributeMarkupUpper(attribute), "\\COLOR{32768}\\STYLE{+B}\\STYLE{-I}\\STYLE{-U}\\STYLE{-S}");
    attribute.SetStyle(fsItalic | fsUnderline | fsStrikeOut);
    EXPECT_EQ(AttributeMarkup(attribute), "\\style{-B}\\style{+I}\\style{+U}\\style{+S}\\color{32768}");
    EXPECT_EQ(StyleMarkup('U', true), "\\style{+U}");
    EXPECT_EQ(ResetMarkup, "\\style{-B}\\style{-I}\\style{-U}\\style{-S}\\color{0}");
}

TEST(Markup, PadLeft)
{
    EXPECT_EQ(PadLeft("vec4", ' ', 5), " vec4");
    EXPECT_EQ(PadLeft("float", ' ', 5), "float");
    EXPECT_EQ(PadLeft("", ' ', 5), "     ");
    // The width is a minimum: a text longer than 5 characters comes back whole.
    EXPECT_EQ(PadLeft("sampler2D", ' ', 5), "sampler2D");
}

TEST(Markup, AttributeByNameMapsLowerCasedValues)
{
    TSynHighlighterGLSL h;
    // The attributes are compared by address, so two with equal colours cannot be mixed up.
    // "directive" and the empty value both fall back to the identifier attribute.
    const std::pair<const char*, TSynHighlighterAttributes*> cases[] = {
        {"comment", &h.CommentAttri()}, {"NUMBER", &h.NumberAttri()}, {"var", &h.VarAttri()},
        {"Func", &h.FuncAttri()},       {"const", &h.ConstAttri()},   {"type", &h.TypeAttri()},
        {"keyword", &h.QualiAttri()},   {"symbol", &h.SymbolAttri()}, {"directive", &h.IdentifierAttri()},
        {"", &h.IdentifierAttri()},
    };
    for (const auto& [value, attribute] : cases)
        EXPECT_EQ(&AttributeByName(h, value), attribute) << value;
}

// One highlighter serves both the conversion and the expected markup, so the tests hold whatever
// colours it starts with.
class DescriptionTags : public ::testing::Test {
protected:
    // The text is taken by value because ConvertDescriptionTags edits its argument in place.
    std::string Convert(std::string text)
    {
        ConvertDescriptionTags(text, highlighter);
        return text;
    }
    std::string M(const TSynHighlighterAttributes& a) { return AttributeMarkup(a); }

    TSynHighlighterGLSL highlighter;
};

TEST_F(DescriptionTags, ReplacesAPairAndPutsTheResetBehindAFollowingBlank)
{
    // The blank behind [/t] moves ahead of the reset, giving "vec4 ", the reset and then "of".
    EXPECT_EQ(Convert("Returns [t=type]vec4[/t] of the sampler"),
              "Returns " + M(highlighter.TypeAttri()) + "vec4 " + ResetMarkup + "of the sampler");
}

TEST_F(DescriptionTags, ClosingTagAtTheEndGetsTheResetAppended)
{
    EXPECT_EQ(Convert("see [x=func]abs[/x]"), "see " + M(highlighter.FuncAttri()) + "abs" + ResetMarkup);
}

TEST_F(DescriptionTags, ValueIsLowerCasedButNamesCompareWithCase)
{
    EXPECT_EQ(Convert("[x=Type]a[/x]"), M(highlighter.TypeAttri()) + "a" + ResetMarkup);
    EXPECT_EQ(Convert("[X=type]a[/x]"), "[X=type]a[/x]");
    // An opening tag needs a closing tag of the same name; otherwise both stay in the text.
    EXPECT_EQ(Convert("[x=type]a[/y]"), "[x=type]a[/y]");
}

TEST_F(DescriptionTags, UnknownValueUsesTheIdentifierAttribute)
{
    EXPECT_EQ(Convert("[x=unknown]a[/x]"), M(highlighter.IdentifierAttri()) + "a" + ResetMarkup);
}

TEST_F(DescriptionTags, SeveralPairsInOneText)
{
    // The first closing tag is followed by a blank, which goes before the reset. The second is
    // followed by a full stop, so its reset comes first.
    EXPECT_EQ(Convert("[a=var]x[/a] and [b=const]y[/b]."), M(highlighter.VarAttri()) + "x " + ResetMarkup +
                                                               "and " + M(highlighter.ConstAttri()) + "y" +
                                                               ResetMarkup + ".");
}

TEST_F(DescriptionTags, StrayClosingTagAfterAReplacedPairStaysAsItIs)
{
    EXPECT_EQ(Convert("[x=type]a[/x]b c[/x] d"),
              M(highlighter.TypeAttri()) + "a" + ResetMarkup + "b c[/x] d");
}

TEST_F(DescriptionTags, UnpairedOrUnfinishedTagsAreLeftAlone)
{
    // Several of these end in the middle of a tag, so the scan must also cope with the text
    // running out after a bracket, a slash or a value.
    for (const char* text : {"[x=type]abc", "abc[/x]", "[x=type]a[/x", "[", "a[", "[]", "[/]", "[x=type"})
        EXPECT_EQ(Convert(text), text);
}

TEST_F(DescriptionTags, ExtraEqualsSignsAreDropped)
{
    // "[x=ty=pe]" names the value "type"; "=" inside a closing tag is dropped, so "[/=x]" closes "x".
    EXPECT_EQ(Convert("[x=ty=pe]a[/=x]"), M(highlighter.TypeAttri()) + "a" + ResetMarkup);
}
