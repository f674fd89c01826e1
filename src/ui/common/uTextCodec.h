// Shader files and database texts are bytes. The editors show them decoded as UTF-8 when the bytes are
// valid UTF-8, else as Latin-1, and write them back in the encoding they came in, byte for byte.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

enum class TTextEncoding { Utf8, Latin1 };

struct TDecodedText {
    QString Text;
    TTextEncoding Encoding = TTextEncoding::Utf8;
};

TDecodedText DecodeBytes(QByteArrayView bytes);
// The text of database or markup bytes (UTF-8 when valid, else Latin-1).
QString DecodeText(std::string_view bytes);
// Bytes of `text` in `encoding`. A character Latin-1 cannot hold turns the whole text to UTF-8
// (reported through `encodingUsed`), so no typed character is ever lost.
QByteArray EncodeText(const QString& text, TTextEncoding encoding, TTextEncoding* encodingUsed = nullptr);
// Database texts are kept as the bytes they were typed as (UTF-8).
std::string ToBytes(const QString& text);

// A text of the string table for the interface, or `fallback` where the table has none.
QString StringText(std::int32_t number, std::string_view fallback = {});
// An interface text added after the numbered range (data/strings.txt lines numbered "+"), by name.
QString NamedText(std::string_view name, std::string_view fallback);
