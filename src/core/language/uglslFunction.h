// A built-in function: its overloads and the stages in which it is offered.
#pragma once

#include "core/language/uglslOverload.h"

class TglslFunction : public TglslBasicObjList<TglslOverload> {
public:
    TShaderStages Stages = AllShaderStages;

    void ReadFromStream(TStream& stream) override;
    void WriteToStream(TStream& stream) const override;
    // Copies name and description and deep-copies the overloads; the stages stay as they are.
    void Assign(const TglslFunction* source);
    // «vec4 texture2D(sampler2D sampler, vec2 coord [, float bias])» from the first overload.
    std::string Declaration() const;
};
