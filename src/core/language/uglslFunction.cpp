/*
 * Stores, copies and prints a function; the overload list does most of the work, and the
 * declaration is cut out of the first overload's display text.
 */
#include "core/language/uglslFunction.h"

void TglslFunction::ReadFromStream(TStream& stream)
{
    TglslBasicObjList::ReadFromStream(stream);
    // The stage byte follows the overloads in the stream, as in WriteToStream.
    ReadByte(stream, Stages);
}

void TglslFunction::WriteToStream(TStream& stream) const
{
    TglslBasicObjList::WriteToStream(stream);
    WriteByte(Stages, stream);
}

void TglslFunction::Assign(const TglslFunction* source)
{
    // Without the self test, Items.Clear() would destroy the very overloads about to be copied.
    if (!source || source == this)
        return;
    TglslBasicObj::Assign(source);
    Items.Clear();
    for (const auto& overload : source->Items)
        Items.AddNew()->Assign(overload.get());
}

std::string TglslFunction::Declaration() const
{
    if (Count() == 0)
        return "void " + Name + "(void)";
    const TglslOverload* first = Item(0);
    const std::string display = first->DisplayText();
    // For "00: vec4 - vec2 v" the separator is found at 8, so the parameters start at 11: "vec2
    // v".
    const auto separator = display.find(" - ");
    const std::string parameters =
        separator == std::string::npos ? std::string() : display.substr(separator + 3);
    return first->ReturnType + " " + Name + "(" + parameters + ")";
}
