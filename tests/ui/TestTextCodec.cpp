/*
 * Checks that bytes decoded to text and encoded again come back unchanged, and that encoding moves
 * from Latin-1 to UTF-8 when a character needs it.
 */
#include "ui/common/uTextCodec.h"

#include <gtest/gtest.h>

TEST(TextCodec, BytesRoundTripInTheEncodingTheyCameIn)
{
    // Some literals are split before an e because a hex escape takes in every hex digit after it,
    // so \x9fe would be read as one escape.
    const struct {
        QByteArray bytes;
        TTextEncoding encoding;
    } cases[] = {
        {"plain ascii\r\n", TTextEncoding::Utf8},
        {"// Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x82\xac\n",
         TTextEncoding::Utf8},
        {"// Gr\xfc\xdf"
         "e\n",
         TTextEncoding::Latin1},
        {"\xef\xbb\xbfvoid main(){}", TTextEncoding::Utf8}, // a byte-order mark stays
        {"cut \xc3", TTextEncoding::Latin1},                // a sequence cut at the end is not UTF-8
    };
    for (const auto& c : cases) {
        const TDecodedText decoded = DecodeBytes(QByteArrayView(c.bytes));
        EXPECT_EQ(decoded.Encoding, c.encoding) << c.bytes.toStdString();
        EXPECT_EQ(EncodeText(decoded.Text, decoded.Encoding), c.bytes);
    }
}

TEST(TextCodec, ACharacterLatin1CannotHoldTurnsTheTextToUtf8)
{
    TTextEncoding used = TTextEncoding::Latin1;
    EXPECT_EQ(EncodeText(QString::fromUtf8("\xc3\xbc \xe2\x82\xac"), TTextEncoding::Latin1, &used),
              QByteArray("\xc3\xbc \xe2\x82\xac"));
    // The variable started as Latin1, so Utf8 here must have been written by the call.
    EXPECT_EQ(used, TTextEncoding::Utf8);
    EXPECT_EQ(EncodeText(QString::fromUtf8("\xc3\xbc"), TTextEncoding::Latin1, &used), QByteArray("\xfc"));
    EXPECT_EQ(used, TTextEncoding::Latin1);
}
