/*
 * Turns bytes into QString and back. Decoding tries UTF-8 strictly and falls back to Latin-1;
 * encoding keeps the encoding the caller names and switches to UTF-8 when a character does not
 * fit. The string table lookups pass their result through the same decoding.
 */
#include "ui/common/uTextCodec.h"

#include "core/language/uglslData.h"

#include <QStringDecoder>

TDecodedText DecodeBytes(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of leaving it pending, and
    // ConvertInitialBom keeps a leading byte order mark as a character, so that encoding writes it
    // back.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return {std::move(text), TTextEncoding::Utf8};
    // Latin-1 maps each byte to the character of the same number, so this cannot fail and toLatin1
    // returns the same bytes.
    return {QString::fromLatin1(bytes.data(), bytes.size()), TTextEncoding::Latin1};
}

QString DecodeText(std::string_view bytes)
{
    return DecodeBytes(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))).Text;
}

QByteArray EncodeText(const QString& text, TTextEncoding encoding, TTextEncoding* encodingUsed)
{
    TTextEncoding used = encoding;
    if (encoding == TTextEncoding::Latin1) {
        for (QChar c : text)
            if (c.unicode() > 0xFF) {
                used = TTextEncoding::Utf8;
                break;
            }
    }
    if (encodingUsed)
        *encodingUsed = used;
    return used == TTextEncoding::Latin1 ? text.toLatin1() : text.toUtf8();
}

std::string ToBytes(const QString& text)
{
    return text.toStdString();
}

QString StringText(std::int32_t number, std::string_view fallback)
{
    return DecodeText(GetString(number, fallback));
}

QString NamedText(std::string_view name, std::string_view fallback)
{
    return DecodeText(GetNamedString(name, fallback));
}
