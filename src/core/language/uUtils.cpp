/*
 * Puts numbers and texts on a TStream as little-endian bytes and gets them back, and supplies the
 * text, markup and window-placement helpers. The data carries no type tags, so a reader must make
 * its calls in the order the writer used. Four-byte values, text lengths and the halves of a
 * double are all written through WriteLE32. Readers differ when data runs short: texts, ReadInt
 * and ReadBool throw EEndOfStream, while the others return quietly.
 */
#include "core/language/uUtils.h"

#include <algorithm>
#include <bit>
#include <cstring>

// --- stream primitives ------------------------------------------------------------------------

namespace {

void WriteLE32(std::uint32_t value, TStream& stream)
{
    // Shifting makes the byte order independent of the host: 0x01020304 goes out as 04 03 02 01.
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    stream.Write(bytes, 4);
}

bool ReadLE32(TStream& stream, std::uint32_t& value)
{
    unsigned char bytes[4];
    // On a short read `value` is not touched, so callers must test the result before using it.
    if (stream.Read(bytes, 4) != 4)
        return false;
    value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
            (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

// Reads a length-prefixed text; the length is checked against what is left before anything is allocated.
std::string ReadCheckedText(TStream& stream, const char* message)
{
    std::uint32_t raw = 0;
    if (!ReadLE32(stream, raw))
        throw EEndOfStream(message);
    // The prefix is taken as signed. Zero, or a prefix of 0x80000000 and above, gives an empty
    // text and consumes nothing after the prefix.
    const auto length = static_cast<std::int32_t>(raw);
    if (length <= 0)
        return {};
    if (length > stream.Remaining())
        throw EEndOfStream(message);
    std::string text(static_cast<std::size_t>(length), '\0');
    if (stream.Read(text.data(), text.size()) != text.size())
        throw EEndOfStream(message);
    return text;
}

} // namespace

void WriteString(std::string_view text, TStream& stream)
{
    // The prefix counts bytes, not characters, and no terminator follows: "abc" takes 7 bytes, and
    // embedded null characters survive.
    WriteLE32(static_cast<std::uint32_t>(text.size()), stream);
    stream.Write(text.data(), text.size());
}

void WriteInt(std::int32_t value, TStream& stream)
{
    WriteLE32(static_cast<std::uint32_t>(value), stream);
}

void WriteUInt(std::uint32_t value, TStream& stream)
{
    WriteLE32(value, stream);
}

void WriteBool(bool value, TStream& stream)
{
    WriteByte(value ? 1 : 0, stream);
}

void WriteByte(std::uint8_t value, TStream& stream)
{
    stream.Write(&value, 1);
}

void WriteDouble(double value, TStream& stream)
{
    // The bit pattern travels unchanged, so no precision is lost. The low half must go first to
    // give the byte order ReadDouble rebuilds.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    WriteLE32(static_cast<std::uint32_t>(bits), stream);
    WriteLE32(static_cast<std::uint32_t>(bits >> 32), stream);
}

std::string ReadString(TStream& stream)
{
    return ReadCheckedText(stream, "uUtils.ReadString: large amount of data");
}

std::int32_t ReadInt(TStream& stream)
{
    std::uint32_t raw = 0;
    if (!ReadLE32(stream, raw))
        throw EEndOfStream("uUtils.ReadInt: large amount of data");
    return static_cast<std::int32_t>(raw);
}

bool ReadBool(TStream& stream)
{
    std::uint8_t byte = 0;
    if (stream.Read(&byte, 1) != 1)
        throw EEndOfStream("uUtils.ReadBool: large amount of data");
    // Any nonzero byte counts as true, not just the 1 that WriteBool stores.
    return byte != 0;
}

std::uint32_t ReadUInt(TStream& stream)
{
    std::uint32_t value = 0;
    return ReadLE32(stream, value) ? value : 0;
}

void ReadByte(TStream& stream, std::uint8_t& value)
{
    std::uint8_t byte = 0;
    if (stream.Read(&byte, 1) == 1)
        value = byte;
}

void ReadDouble(TStream& stream, double& value)
{
    unsigned char bytes[8];
    if (stream.Read(bytes, 8) != 8)
        return;
    std::uint64_t bits = 0;
    // Runs from the last byte to the first, because each step pushes the earlier ones up by eight
    // bits; bytes[7] ends up on top.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | bytes[i];
    value = std::bit_cast<double>(bits);
}

std::string ReadTextBlock(TStream& stream, const char* message)
{
    return ReadCheckedText(stream, message);
}

// --- text helpers -----------------------------------------------------------------------------

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF is skipped as one break, otherwise it would yield an extra empty line:
            // "a\r\n\r\nb" gives "a", "" and "b".
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Only a remainder without a closing break is added here, so an empty text gives no lines at
    // all.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    // An empty `from` matches everywhere without moving `start`, so the loop below would never
    // end.
    if (from.empty())
        return std::string(text);
    std::size_t start = 0;
    // The search goes on behind the hit in the source, so inserted text is not searched again and
    // `to` may contain `from`. Replacing "aa" by "b" in "aaa" gives "ba".
    for (std::size_t hit; (hit = text.find(from, start)) != std::string_view::npos;
         start = hit + from.size()) {
        result.append(text.substr(start, hit - start));
        result.append(to);
    }
    result.append(text.substr(start));
    return result;
}

std::string FormatWithName(std::string_view text, std::string_view value)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // There is no escape for the percent sign: "%%s" becomes "%" followed by the value. A "%s"
        // inside `value` stays as it is.
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'S')) {
            result.append(value);
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

std::string PadLeft(std::string_view text, char fill, std::size_t minimumLength)
{
    // Text that is already long enough is returned whole, never cut. "7" padded with '0' to 3
    // gives "007".
    if (text.size() >= minimumLength)
        return std::string(text);
    return std::string(minimumLength - text.size(), fill) + std::string(text);
}

std::string LowerCase(std::string_view text)
{
    std::string result(text);
    // Only the bytes A to Z change, so the result does not depend on the locale and UTF-8
    // sequences stay intact.
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool LessIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not plain char
        // is signed.
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return x < y;
    }
    // Texts equal but for case and of equal length are less in neither direction, which sorting
    // needs to treat them as equivalent.
    return a.size() < b.size();
}

// --- markup -----------------------------------------------------------------------------------

const std::string ResetMarkup = "\\style{-B}\\style{-I}\\style{-U}\\style{-S}\\color{0}";

std::string StyleMarkup(char styleLetter, bool on)
{
    // The letter 'B' switched on gives "\style{+B}".
    return std::string("\\style{") + (on ? '+' : '-') + styleLetter + "}";
}

// --- window placement -------------------------------------------------------------------------

TFormPlacement MakeFormPlacement(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                 std::uint8_t windowState, bool visible)
{
    // The initialiser follows the field order of the struct, where Visible precedes WindowState,
    // the reverse of the parameters.
    return TFormPlacement{left, top, right, bottom, visible, windowState};
}
