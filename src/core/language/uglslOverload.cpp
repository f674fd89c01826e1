/*
 * Stores, copies and prints one overload; TglslFunction builds its declaration from the text made
 * here.
 */
#include "core/language/uglslOverload.h"

std::string OverloadName(int index)
{
    // 7 gives "07" and 12 gives "12".
    return PadLeft(std::to_string(index), '0', 2);
}

void TglslOverload::ReadFromStream(TStream& stream)
{
    TglslBasicObjList::ReadFromStream(stream);
    // The return type comes after the parameters in the stream, matching WriteToStream.
    ReturnType = ReadString(stream);
}

void TglslOverload::WriteToStream(TStream& stream) const
{
    TglslBasicObjList::WriteToStream(stream);
    WriteString(ReturnType, stream);
}

void TglslOverload::Assign(const TglslOverload* source)
{
    // Copying onto itself would clear the parameters before they are read.
    if (!source || source == this)
        return;
    TglslBasicObj::Assign(source);
    ReturnType = source->ReturnType;
    Items.Clear();
    for (const auto& parameter : source->Items)
        Items.AddNew()->Assign(parameter.get());
}

std::string TglslOverload::DisplayText() const
{
    // TglslFunction::Declaration searches for this " - ", so changing the separator breaks it.
    std::string text = Name + ": " + ReturnType + " - ";
    if (Count() == 0)
        return text + "void";
    bool first = true;
    for (const auto& parameter : Items) {
        // The bracket opens before the comma, so an optional second parameter reads "vec2 coord [,
        // float bias]".
        if (parameter->Optional)
            text += " [";
        if (!first)
            text += ", ";
        if (parameter->Qualifier != TglslQualifier::In)
            text += std::string(QualifierWord(parameter->Qualifier)) + " ";
        text += parameter->TypeName + " " + parameter->Name;
        if (parameter->Optional)
            text += "]";
        first = false;
    }
    return text;
}
