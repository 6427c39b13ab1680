#include "service/formpost.h"

#include "settings/codepage.h"

namespace {

bool keptAsIs(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
        || byte == '*' || byte == '-' || byte == '.' || byte == '_';
}

// The value's bytes in Windows-1252, characters outside it as "&#N;".
QByteArray formBytes(const QString &value)
{
    QByteArray bytes;
    bytes.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        if (const auto byte = cp1252::fromUnicode(ch.unicode())) {
            bytes.append(char(*byte));
            continue;
        }
        char32_t codePoint = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(ch, value.at(i + 1));
            ++i;
        }
        bytes += "&#" + QByteArray::number(quint32(codePoint)) + ';';
    }
    return bytes;
}

Result<FormPost> formPost(const QString &serviceRoot, const char *path, const QString &formString)
{
    auto body = BuildPostData(formString);
    if (!body)
        return body.failure();
    return FormPost{serviceRoot + QLatin1String(path), std::move(body).value(), formPostHeader()};
}

} // namespace

QString formEncode(const QString &value)
{
    static const char hex[] = "0123456789ABCDEF";
    QString encoded;
    const QByteArray bytes = formBytes(value);
    encoded.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptAsIs(byte)) {
            encoded.append(QLatin1Char(c));
        } else if (byte == ' ') {
            encoded.append(QLatin1Char('+'));
        } else {
            encoded.append(QLatin1Char('%'));
            encoded.append(QLatin1Char(hex[byte >> 4]));
            encoded.append(QLatin1Char(hex[byte & 0xF]));
        }
    }
    return encoded;
}

Result<QByteArray> BuildPostData(const QString &formString)
{
    if (formString.size() > kMaxFormLength)
        return Failure{QStringLiteral("The form to send is too long"),
                       QStringLiteral("%1 characters, at most %2 can be sent")
                           .arg(formString.size())
                           .arg(kMaxFormLength)};

    QByteArray body(formString.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < formString.size(); ++i) {
        QChar ch = formString.at(i);
        if (ch == QLatin1Char(' '))
            ch = QLatin1Char('+');
        const auto byte = cp1252::fromUnicode(ch.unicode());
        if (!byte)
            return Failure{QStringLiteral("The form to send holds a character that cannot be sent"),
                           QStringLiteral("character %1 is not in Windows-1252").arg(i + 1)};
        body[i] = char(*byte);
    }
    return body;
}

QString formPostHeader()
{
    return QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
}

Result<FormPost> signInPost(const QString &serviceRoot, const Credentials &credentials)
{
    return formPost(serviceRoot, kSignInPath,
                    QStringLiteral("UserLogin=") + formEncode(credentials.userName)
                        + QStringLiteral("&UserPassword=") + formEncode(credentials.password));
}

Result<FormPost> auctionPost(const QString &serviceRoot, const QString &auctionAddress)
{
    return formPost(serviceRoot, kSubmissionPath, QStringLiteral("AuctionURL=") + formEncode(auctionAddress));
}
