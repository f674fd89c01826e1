// Small shared helpers: the binary stream primitives of every file the program writes, the builders of
// the pretty-text markup used by completion lists and hints, and a few text helpers.
#pragma once

#include "core/language/uStream.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Data ended before a value could be read whole.
class EEndOfStream : public EShadeforge {
public:
    using EShadeforge::EShadeforge;
};

// --- stream primitives (little-endian, byte by byte) --------------------------------------------
void WriteString(std::string_view text, TStream& stream);
void WriteInt(std::int32_t value, TStream& stream);
void WriteUInt(std::uint32_t value, TStream& stream);
void WriteBool(bool value, TStream& stream);
void WriteByte(std::uint8_t value, TStream& stream);
void WriteDouble(double value, TStream& stream);

std::string ReadString(TStream& stream);
std::int32_t ReadInt(TStream& stream);
bool ReadBool(TStream& stream);
// Returns 0 when fewer than 4 bytes are left (and consumes them); raises nothing.
std::uint32_t ReadUInt(TStream& stream);
// Unchecked single values: when the data has ended, `value` keeps what it held.
void ReadByte(TStream& stream, std::uint8_t& value);
void ReadDouble(TStream& stream, double& value);

// A length-prefixed text block whose length must fit in what is left; raises EEndOfStream with
// `message` otherwise. Never allocates more than the stream holds.
std::string ReadTextBlock(TStream& stream, const char* message);

// --- text helpers -------------------------------------------------------------------------------
// Splits at CR, LF or CR LF; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Replaces every "%s" (either letter case) by `value`.
std::string FormatWithName(std::string_view text, std::string_view value);
std::string PadLeft(std::string_view text, char fill, std::size_t minimumLength);
std::string LowerCase(std::string_view text);
// Byte order with case; a prefix sorts first.
inline bool NameLess(std::string_view a, std::string_view b)
{
    return a < b;
}
// Byte order without regard to ASCII case.
bool LessIgnoringCase(std::string_view a, std::string_view b);

// --- pretty-text markup -------------------------------------------------------------------------
extern const std::string ResetMarkup;
std::string StyleMarkup(char styleLetter, bool on);

// --- window placement ---------------------------------------------------------------------------
struct TFormPlacement {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
    bool Visible = false;
    std::uint8_t WindowState = 0; // 0 normal, 1 minimised, 2 maximised

    bool operator==(const TFormPlacement&) const = default;
};

TFormPlacement MakeFormPlacement(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 std::uint8_t windowState, bool visible);
