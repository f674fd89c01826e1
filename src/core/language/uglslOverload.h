// One overload of a built-in function: its parameters and return type.
#pragma once

#include "core/language/uglslClasses.h"

class TglslOverload : public TglslBasicObjList<TglslParameter> {
public:
    std::string ReturnType = "void";

    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) const override;
    // Copies name, description and return type, and replaces the parameters by copies of the source's.
    void Assign(const TglslOverload* source);
    // «00: vec4 - sampler2D sampler, vec2 coord [, float bias]»
    std::string DisplayText() const;
};

// Overloads are named by position: "00", "01", ... (two digits at least).
std::string OverloadName(int index);
