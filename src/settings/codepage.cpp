/*
 * Converts between text and Windows-1252 bytes with a table built at compile time. toUnicode and
 * decode index the table directly, fromUnicode maps back, and encode, canEncode and
 * percentEncodeOthers are built on fromUnicode.
 */
#include "settings/codepage.h"

#include <array>

namespace cp1252 {
namespace {

// 0x80-0x9F; the rest of the table is the identity with Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::array<char16_t, 256> makeTable()
{
    std::array<char16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i)
        table[i] = (i >= 0x80 && i <= 0x9F) ? kHighControls[i - 0x80] : char16_t(i);
    return table;
}

constexpr std::array<char16_t, 256> kTable = makeTable();

} // namespace

char16_t toUnicode(unsigned char byte)
{
    return kTable[byte];
}

std::optional<unsigned char> fromUnicode(char16_t ch)
{
    // Below 0x80, and from 0xA0 to 0xFF, the byte equals the code, so only the 32 entries of the
    // high range need a search.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

bool canEncode(QStringView text)
{
    for (QChar ch : text) {
        if (!fromUnicode(ch.unicode()))
            return false;
    }
    return true;
}

QByteArray encode(QStringView text, const Replacement &replace)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (const auto byte = fromUnicode(ch.unicode())) {
            bytes.append(char(*byte));
            continue;
        }
        // A high surrogate followed by a low one is handed over as one code point; a lone
        // surrogate goes alone, with length 1.
        const qsizetype length =
            ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        bytes += replace(text.mid(i, length));
        // Skips the low surrogate just replaced, as the loop adds one more.
        i += length - 1;
    }
    return bytes;
}

QByteArray encode(QStringView text)
{
    return encode(text, [](QStringView) { return QByteArray("?"); });
}

QString decode(const QByteArray &bytes)
{
    // Every byte has a character, so decoding never fails and gives one character per byte.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(kTable[static_cast<unsigned char>(bytes[i])]);
    return text;
}

} // namespace cp1252

namespace cp1252 {

// The characters the code page holds come back unchanged, and the percent signs and hex digits of
// each replacement are ASCII, so they come back as written.
QString percentEncodeOthers(QStringView text)
{
    // Every byte of a UTF-8 sequence is above 0x7F, so all are encoded.
    return decode(encode(text, [](QStringView codePoint) { return codePoint.toUtf8().toPercentEncoding(); }));
}

} // namespace cp1252
