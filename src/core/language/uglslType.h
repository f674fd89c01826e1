// A GLSL type; struct types carry their members and the member lists that completion shows after ".".
#pragma once

#include "core/language/uglslClasses.h"

class TSynHighlighterGLSL;

class TglslType : public TglslBasicObjList<TglslStructVar> {
public:
    bool IsStruct = false;

    // Derived by RefreshMembers, never stored; entry i of each belongs to the same member.
    std::vector<std::string> MemberNames;
    std::vector<std::string> MemberDisplayItems;
    std::vector<const std::string*> MemberDescriptions;

    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) const override;
    std::string DisplayText(const TglslStrings& strings) const;
    void RefreshMembers(const TSynHighlighterGLSL& highlighter, const TglslStrings& strings);
};
