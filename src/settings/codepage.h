#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Windows-1252, the 8-bit code page of the settings files and of form posts.
// Our own table, because Qt's converters do not promise this code page on
// every system. All 256 bytes map to a character and back; the five bytes
// that Windows-1252 leaves undefined map to the C1 controls of the same value.
namespace cp1252 {

// The character of one byte.
char16_t toUnicode(unsigned char byte);

// The byte of one character, if the code page holds it.
std::optional<unsigned char> fromUnicode(char16_t ch);

// Whether every character of the text has a byte of its own.
bool canEncode(QStringView text);

// What a character outside the code page becomes; it gets one code point
// (a surrogate pair comes whole).
using Replacement = std::function<QByteArray(QStringView codePoint)>;

// Text to bytes, each character the code page cannot hold replaced.
QByteArray encode(QStringView text, const Replacement &replace);

// Text to bytes; a character the code page cannot hold becomes "?", one per
// code point.
QByteArray encode(QStringView text);

QString decode(const QByteArray &bytes);

// The text with every character that the code page cannot hold written as
// the percent-encoded bytes of its UTF-8 form, as browsers send it in an
// address; the rest stays as it is.
QString percentEncodeOthers(QStringView text);

} // namespace cp1252
