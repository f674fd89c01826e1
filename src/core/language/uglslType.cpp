/*
 * Stores the struct flag after the base list's own data, and derives the member lists from that
 * flag and the items, so RefreshMembers has to run again after either changes.
 */
#include "core/language/uglslType.h"

#include "core/language/uAttributeMarkup.h"
#include "core/language/uSynHighlighterGLSL.h"
#include "core/language/uglslStrings.h"

void TglslType::ReadFromStream(TStream& stream)
{
    TglslBasicObjList::ReadFromStream(stream);
    IsStruct = ReadBool(stream);
}

void TglslType::WriteToStream(TStream& stream) const
{
    TglslBasicObjList::WriteToStream(stream);
    WriteBool(IsStruct, stream);
}

std::string TglslType::DisplayText(const TglslStrings& strings) const
{
    return Name + (IsStruct ? "[S]" : "") + DescriptionSuffix(strings);
}

void TglslType::RefreshMembers(const TSynHighlighterGLSL& highlighter, const TglslStrings& strings)
{
    // Cleared before the flag is tested, so a type that stops being a struct keeps no old members.
    MemberNames.clear();
    MemberDisplayItems.clear();
    MemberDescriptions.clear();
    if (!IsStruct)
        return;
    Items.Sort();
    const std::string typeMarkup = AttributeMarkup(highlighter.TypeAttri());
    const std::string nameMarkup = AttributeMarkup(highlighter.IdentifierAttri());
    for (const auto& member : Items) {
        MemberNames.push_back(member->Name);
        MemberDisplayItems.push_back(typeMarkup + PadLeft(member->TypeName, ' ', 5) + " " + nameMarkup +
                                     member->Name);
        // Borrowed from the string table, and null for a number without a text; pushed even then,
        // so that the three lists stay the same length.
        MemberDescriptions.push_back(strings.TextRef(member->DescriptionNumber));
    }
}
