// Markup in the colours and styles of the highlighter's attributes: what completion items, overload
// lines and descriptions use to look like the code in the editor.
#pragma once

#include "core/language/uSynHighlighterGLSL.h"

#include <string>
#include <string_view>

std::string AttributeMarkup(const TSynHighlighterAttributes& attribute);
std::string AttributeMarkupUpper(const TSynHighlighterAttributes& attribute);
TSynHighlighterAttributes& AttributeByName(const TSynHighlighterGLSL& highlighter, std::string_view value);
// Replaces «[name=value]text[/name]» pairs by markup in the colours of the attribute the value names.
void ConvertDescriptionTags(std::string& text, const TSynHighlighterGLSL& highlighter);
