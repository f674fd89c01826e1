/*
 * Checks the byte form that the Write functions give to integers, booleans and strings in a memory
 * stream, and that the Read functions restore it. The tests fill a stream by writing or from
 * literal bytes, and rewind it after writing because reads and writes share one position. The
 * remaining cases fix what happens on short input: some readers raise EEndOfStream, others give
 * zero or leave the caller's value alone.
 */
#include "core/language/uUtils.h"

#include <gtest/gtest.h>

namespace {

// Taking ints allows values such as 0xFE, which a braced list of signed chars would reject as
// narrowing. Appending one by one keeps zero bytes inside the string.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

template <class F> std::string EndOfStreamMessage(F read)
{
    try {
        read();
    } catch (const EEndOfStream& e) {
        return e.what();
    }
    // This marker matches no expected message, so a reader that raises nothing fails the
    // comparison.
    return "(nothing raised)";
}

} // namespace

TEST(Streams, WritesLittleEndianValuesByteByByte)
{
    TMemoryStream stream;
    WriteInt(-2, stream);
    WriteUInt(0x01020304u, stream);
    WriteBool(true, stream);
    WriteBool(false, stream);
    WriteString("ab", stream);
    WriteString("", stream);
    // -2 is FE FF FF FF in two's complement. A string is a four-byte length and its bytes without
    // a terminator, so the empty one is four zeros.
    EXPECT_EQ(stream.Bytes(),
              Bytes({0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 1, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0}));

    stream.SetPosition(0);
    EXPECT_EQ(ReadInt(stream), -2);
    EXPECT_EQ(ReadUInt(stream), 0x01020304u);
    EXPECT_TRUE(ReadBool(stream));
    EXPECT_FALSE(ReadBool(stream));
    EXPECT_EQ(ReadString(stream), "ab");
    EXPECT_EQ(ReadString(stream), "");
    EXPECT_EQ(stream.Remaining(), 0);
}

TEST(Streams, TextBytesArePreservedExactly)
{
    const std::string text = Bytes({0, 0xFF, 0x80, '\r', '\n', 0xC3, 0xA4});
    TMemoryStream stream;
    WriteString(text, stream);
    stream.SetPosition(0);
    EXPECT_EQ(ReadString(stream), text);
}

TEST(Streams, NegativeLengthReadsAsEmptyAndTheNextValueFollows)
{
    // FB FF FF FF is -5. Only these four bytes are consumed, so the 7 behind them is read next.
    TMemoryStream stream(Bytes({0xFB, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0}));
    EXPECT_EQ(ReadString(stream), "");
    EXPECT_EQ(ReadInt(stream), 7);
}

TEST(Streams, CheckedReadersReportEarlyEndWithTheirMessages)
{
    TMemoryStream shortText(Bytes({10, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_EQ(EndOfStreamMessage([&] { ReadString(shortText); }), "uUtils.ReadString: large amount of data");

    // Here the length itself is cut off, yet the message must still name ReadString, not ReadInt.
    TMemoryStream shortLength(Bytes({1, 0}));
    EXPECT_EQ(EndOfStreamMessage([&] { ReadString(shortLength); }),
              "uUtils.ReadString: large amount of data");

    TMemoryStream threeBytes(Bytes({1, 2, 3}));
    EXPECT_EQ(EndOfStreamMessage([&] { ReadInt(threeBytes); }), "uUtils.ReadInt: large amount of data");

    TMemoryStream empty;
    EXPECT_EQ(EndOfStreamMessage([&] { ReadBool(empty); }), "uUtils.ReadBool: large amount of data");
}

TEST(Streams, HugeClaimedLengthFailsWithoutAllocatingIt)
{
    // 2 GiB claimed, 16 bytes present: must fail at once, not try to reserve the claimed size.
    TMemoryStream stream(Bytes({0xFF, 0xFF, 0xFF, 0x7F}) + std::string(16, 'x'));
    EXPECT_THROW(ReadString(stream), EEndOfStream);
}

TEST(Streams, ReadUIntWithTooFewBytesGivesZeroAndRaisesNothing)
{
    TMemoryStream stream(Bytes({1, 2}));
    EXPECT_EQ(ReadUInt(stream), 0u);
    // Both bytes are consumed although the result is zero and not 0x0201.
    EXPECT_EQ(stream.Remaining(), 0);
}

TEST(Streams, UncheckedByteKeepsItsValueAtTheEnd)
{
    TMemoryStream stream;
    std::uint8_t value = 7;
    // The reader takes its target by reference and must not write to it when no byte is left.
    ReadByte(stream, value);
    EXPECT_EQ(value, 7);
    double d = 1.5;
    ReadDouble(stream, d);
    EXPECT_EQ(d, 1.5);
}
