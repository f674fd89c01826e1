/*
 * Reads, writes, copies and formats the records that describe GLSL constants, variables and
 * parameters, and keeps a list of words. Each derived record lets its base handle the shared
 * fields first and then adds its own, so data starts with name, description number and type name.
 * Reading and writing must change together, since no tags or versions are stored between the
 * fields. The display methods build one-line texts, some of them ending in a description looked up
 * by number.
 */
#include "core/language/uglslClasses.h"

#include "core/language/uNumberFormat.h"
#include "core/language/uglslStrings.h"

#include <cmath>

// Every value other than In and Out gives "inout", including a byte without an enumerator that
// came in through ReadQualifier.
const char* QualifierWord(TglslQualifier qualifier)
{
    switch (qualifier) {
    case TglslQualifier::In:
        return "in";
    case TglslQualifier::Out:
        return "out";
    default:
        return "inout";
    }
}

namespace {

void ReadQualifier(TStream& stream, TglslQualifier& qualifier)
{
    // Starts from the present value because ReadByte leaves its argument alone at the end of the
    // data; the old qualifier then survives.
    auto byte = static_cast<std::uint8_t>(qualifier);
    ReadByte(stream, byte);
    qualifier = static_cast<TglslQualifier>(byte);
}

void ReadFlag(TStream& stream, bool& flag)
{
    // Preset for the same reason as in ReadQualifier: with no data left, the flag keeps its state.
    std::uint8_t byte = flag ? 1 : 0;
    ReadByte(stream, byte);
    flag = byte != 0;
}

} // namespace

// --- TglslBasicObj ----------------------------------------------------------------------------

void TglslBasicObj::ReadFromStream(TStream& stream)
{
    // Both reads throw on short data. If the number is missing, the new name is already in place
    // beside the old number.
    Name = ReadString(stream);
    DescriptionNumber = ReadInt(stream);
}

void TglslBasicObj::WriteToStream(TStream& stream) const
{
    WriteString(Name, stream);
    WriteInt(DescriptionNumber, stream);
}

void TglslBasicObj::Assign(const TglslBasicObj* source)
{
    // A null source leaves the object as it was.
    if (!source)
        return;
    Name = source->Name;
    DescriptionNumber = source->DescriptionNumber;
}

std::string TglslBasicObj::DescriptionSuffix(const TglslStrings& strings) const
{
    // The suffix is empty when no text is found, so callers can append it without a test.
    const std::string* text = strings.TextRef(DescriptionNumber);
    return text ? " - " + *text : std::string();
}

// --- TglslStructVar ---------------------------------------------------------------------------

void TglslStructVar::ReadFromStream(TStream& stream)
{
    TglslBasicObj::ReadFromStream(stream);
    TypeName = ReadString(stream);
}

void TglslStructVar::WriteToStream(TStream& stream) const
{
    TglslBasicObj::WriteToStream(stream);
    WriteString(TypeName, stream);
}

void TglslStructVar::Assign(const TglslStructVar* source)
{
    if (!source)
        return;
    TglslBasicObj::Assign(source);
    TypeName = source->TypeName;
}

std::string TglslStructVar::DisplayText(const TglslStrings& strings) const
{
    std::string text;
    // The blank belongs to the type name, so an entry without a type starts directly with its
    // name.
    if (!TypeName.empty())
        text = TypeName + " ";
    return text + Name + DescriptionSuffix(strings);
}

// --- TglslConstant ----------------------------------------------------------------------------

void TglslConstant::ReadFromStream(TStream& stream)
{
    TglslStructVar::ReadFromStream(stream);
    // Unlike the reads before it, this one does not throw: if the data ends here, Value stays as
    // it was.
    ReadDouble(stream, Value);
}

void TglslConstant::WriteToStream(TStream& stream) const
{
    TglslStructVar::WriteToStream(stream);
    WriteDouble(Value, stream);
}

std::string TglslConstant::DisplayText() const
{
    std::string text = TypeName + " " + Name + " = ";
    // Lower case serves the comparison only; the text shows the type as stored. Value is a double
    // for every type, and the type name picks the format. For bool a tolerance applies: 1e-13
    // shows as false, 0.5 as true.
    const std::string type = LowerCase(TypeName);
    if (type == "int")
        text += FormatRoundedInteger(Value);
    else if (type == "float" || type == "single")
        text += FormatRounded(Value, 4);
    else if (type == "double")
        text += FormatRounded(Value, 8);
    else if (type == "bool")
        text += std::fabs(Value) <= 1e-12 ? "false" : "true";
    return text;
}

// --- TglslVariable ----------------------------------------------------------------------------

void TglslVariable::ReadFromStream(TStream& stream)
{
    TglslStructVar::ReadFromStream(stream);
    // These four single-byte fields keep their values when the data ends, but the ReadString for
    // ArraySize then throws, so a record cut off here is still reported.
    ReadByte(stream, Stages);
    ReadQualifier(stream, Qualifier);
    ReadFlag(stream, Uniform);
    ReadFlag(stream, IsArray);
    ArraySize = ReadString(stream);
}

void TglslVariable::WriteToStream(TStream& stream) const
{
    TglslStructVar::WriteToStream(stream);
    WriteByte(Stages, stream);
    WriteByte(static_cast<std::uint8_t>(Qualifier), stream);
    WriteBool(Uniform, stream);
    WriteBool(IsArray, stream);
    // Written even when IsArray is false, because the reader expects it in every record.
    WriteString(ArraySize, stream);
}

std::string TglslVariable::DisplayText(const TglslStrings& strings) const
{
    std::string text = Name;
    // ArraySize is text and is inserted unchanged. A vec4 input named "c" with size "4" reads
    // "c[4] (vec4 in)".
    if (IsArray)
        text += "[" + ArraySize + "]";
    text += " (" + TypeName + " ";
    if (Uniform)
        text += "uniform ";
    text += QualifierWord(Qualifier);
    text += ")";
    return text + DescriptionSuffix(strings);
}

// --- TglslParameter ---------------------------------------------------------------------------

void TglslParameter::ReadFromStream(TStream& stream)
{
    TglslStructVar::ReadFromStream(stream);
    ReadQualifier(stream, Qualifier);
    // Neither the qualifier nor this flag throws at the end of the data; both keep what they held.
    ReadFlag(stream, Optional);
}

void TglslParameter::WriteToStream(TStream& stream) const
{
    TglslStructVar::WriteToStream(stream);
    WriteByte(static_cast<std::uint8_t>(Qualifier), stream);
    WriteBool(Optional, stream);
}

void TglslParameter::Assign(const TglslParameter* source)
{
    if (!source)
        return;
    TglslStructVar::Assign(source);
    Qualifier = source->Qualifier;
    Optional = source->Optional;
}

std::string TglslParameter::DisplayText() const
{
    std::string text;
    if (Optional)
        text += "[";
    // "in" is the GLSL default for parameters and is left out. An optional out parameter shows as
    // "[out float x]".
    if (Qualifier != TglslQualifier::In)
        text += std::string(QualifierWord(Qualifier)) + " ";
    text += TypeName + " " + Name;
    if (Optional)
        text += "]";
    return text;
}

// --- TglslStringList --------------------------------------------------------------------------

int TglslStringList::IndexOf(std::string_view word) const
{
    // An exact, case-sensitive scan that needs no sorted list; among duplicates the first index
    // wins.
    for (std::size_t i = 0; i < Words.size(); ++i)
        if (Words[i] == word)
            return static_cast<int>(i);
    return -1;
}

void TglslStringList::Sort()
{
    // Words that differ only in case count as equal here and may end up in either order.
    std::sort(Words.begin(), Words.end(),
              [](const std::string& a, const std::string& b) { return LessIgnoringCase(a, b); });
}

void TglslStringList::SaveToStream(TStream& stream) const
{
    std::string text;
    // The last word gets a line break too. SplitLines adds no line for it, so the list comes back
    // with the same count, empty words included. A word containing a line break would return as
    // two.
    for (const std::string& word : Words)
        text += word + "\r\n";
    WriteString(text, stream);
}

void TglslStringList::LoadFromStream(TStream& stream)
{
    const std::string text = ReadTextBlock(stream, "TglslStringList.LoadFromStream: large amount of data");
    // Replaces the list only after the whole block has been read, so an exception leaves the old
    // words in place.
    Words = SplitLines(text);
}
