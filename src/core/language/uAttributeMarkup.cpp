/*
 * Turns highlighter attributes into inline markup and rewrites tagged descriptions with it.
 * ConvertDescriptionTags scans a text once, finds the attribute for a matched pair through
 * AttributeByName, puts its AttributeMarkup in place of the opening tag and ResetMarkup at the
 * closing one. The text is edited in place, so the scan position is recomputed after a
 * replacement.
 */
#include "core/language/uAttributeMarkup.h"

#include "core/language/uUtils.h"

std::string AttributeMarkup(const TSynHighlighterAttributes& attribute)
{
    return StyleMarkup('B', attribute.HasStyle(fsBold)) + StyleMarkup('I', attribute.HasStyle(fsItalic)) +
           StyleMarkup('U', attribute.HasStyle(fsUnderline)) +
           StyleMarkup('S', attribute.HasStyle(fsStrikeOut)) + "\\color{" +
           std::to_string(attribute.Foreground()) + "}";
}

// Writes the colour first, then all four styles with a sign: bold alone gives
// \STYLE{+B}\STYLE{-I}\STYLE{-U}\STYLE{-S} after the colour.
std::string AttributeMarkupUpper(const TSynHighlighterAttributes& attribute)
{
    auto style = [&](char letter, TFontStyle s) {
        return std::string("\\STYLE{") + (attribute.HasStyle(s) ? '+' : '-') + letter + "}";
    };
    return "\\COLOR{" + std::to_string(attribute.Foreground()) + "}" + style('B', fsBold) +
           style('I', fsItalic) + style('U', fsUnderline) + style('S', fsStrikeOut);
}

// Case does not matter. An unknown or empty value falls back to the identifier attribute, so the
// lookup cannot fail.
TSynHighlighterAttributes& AttributeByName(const TSynHighlighterGLSL& highlighter, std::string_view value)
{
    const std::string name = LowerCase(value);
    if (name == "comment")
        return highlighter.CommentAttri();
    if (name == "number")
        return highlighter.NumberAttri();
    if (name == "var")
        return highlighter.VarAttri();
    if (name == "func")
        return highlighter.FuncAttri();
    if (name == "const")
        return highlighter.ConstAttri();
    if (name == "type")
        return highlighter.TypeAttri();
    if (name == "keyword")
        return highlighter.QualiAttri();
    if (name == "symbol")
        return highlighter.SymbolAttri();
    return highlighter.IdentifierAttri();
}

void ConvertDescriptionTags(std::string& text, const TSynHighlighterGLSL& highlighter)
{
    // Zero-based positions of the last opening and closing tag seen; -1 until one is complete.
    long openStart = -1, openEnd = -1, closeStart = -1, closeEnd = -1;
    std::string openName, openValue, closeName;

    long p = 0;
    while (p < static_cast<long>(text.size())) {
        // A "[" in the last position cannot start a tag; skipping it also keeps text[p + 1] below
        // within the text.
        if (text[p] != '[' || p == static_cast<long>(text.size()) - 1) {
            ++p;
            continue;
        }
        const bool closing = text[p + 1] == '/';
        bool collectingValue = false;
        if (closing) {
            closeStart = p;
            closeName.clear();
            p += 2;
        } else {
            // A new opening tag replaces the remembered one, so of two nested pairs only the inner
            // one is converted.
            openStart = p;
            openName.clear();
            openValue.clear();
            p += 1;
        }
        bool complete = false;
        for (; p < static_cast<long>(text.size()); ++p) {
            const char c = text[p];
            if (c == ']') {
                (closing ? closeEnd : openEnd) = p;
                complete = true;
                ++p;
                break;
            }
            if (c == '=') {
                if (!closing)
                    collectingValue = true;
                continue;
            }
            if (closing)
                closeName += c;
            else
                (collectingValue ? openValue : openName) += c;
        }

        // A closing tag with another name changes nothing and leaves the opening tag remembered
        // for a later match. Names are compared with case.
        const bool pairs = complete && closing && openStart != -1 && openEnd != -1 && openStart <= openEnd &&
                           openEnd <= closeStart && closeStart <= closeEnd && openName == closeName;
        if (pairs) {
            // The closing tag is edited first, because changes there leave openStart and openEnd
            // valid.
            text.erase(closeStart, closeEnd - closeStart + 1);
            const bool blankFollows = closeStart < static_cast<long>(text.size()) && text[closeStart] == ' ';
            // The reset goes behind a following blank: "[b=type]x[/b] y" becomes the markup, "x ",
            // the reset and "y".
            text.insert(closeStart + (blankFollows ? 1 : 0), ResetMarkup);
            const std::string markup = AttributeMarkup(AttributeByName(highlighter, openValue));
            const long openLength = openEnd - openStart + 1;
            text.erase(openStart, openLength);
            text.insert(openStart, markup);
            p = closeStart - openLength + static_cast<long>(markup.size()) +
                static_cast<long>(ResetMarkup.size());
            // The pair is used up: a later closing tag needs an opening tag of its own.
            openStart = openEnd = -1;
            openName.clear();
            openValue.clear();
        }
        ++p; // the character after a tag is never the start of the next one
    }
}
