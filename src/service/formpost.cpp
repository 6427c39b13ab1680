/*
 * Builds the form posts sent to the service. formEncode form-encodes field values over
 * Windows-1252, they are joined into a form string, and BuildPostData turns that string into body
 * bytes, refusing one that is too long or holds a character with no byte. signInProblem measures
 * the same encoded sign-in form in advance, so credentials that could never be posted are refused
 * before they are stored.
 */
#include "service/formpost.h"

#include "settings/codepage.h"

namespace {

Result<FormPost> formPost(const QString &serviceRoot, const char *path, const QString &formString)
{
    // A failure from BuildPostData is passed on unchanged; on success the target is the service
    // root with the path appended.
    auto body = BuildPostData(formString);
    if (!body)
        return body.failure();
    return FormPost{serviceRoot + QLatin1String(path), std::move(body).value(), formPostHeader()};
}

// Takes values already encoded and adds no escaping of its own.
QString signInForm(const QString &encodedUserName, const QString &encodedPassword)
{
    return QStringLiteral("UserLogin=") + encodedUserName + QStringLiteral("&UserPassword=") + encodedPassword;
}

} // namespace

QString formEncode(const QString &value)
{
    // A character the code page cannot hold goes as a numeric character
    // reference, as browsers send it in a form of a legacy code page.
    const QByteArray bytes = cp1252::encode(value, [](QStringView codePoint) {
        // A surrogate pair is combined into one code point, so the reference names the character,
        // not its halves: U+0434 becomes "&#1076;".
        const char32_t code = codePoint.size() == 2 ? QChar::surrogateToUcs4(codePoint[0], codePoint[1])
                                                    : char32_t(codePoint[0].unicode());
        return "&#" + QByteArray::number(quint32(code)) + ';';
    });
    // Letters, digits and "-._" stay as they are; "*" stays too, "~" does
    // not; a space becomes "+".
    QByteArray encoded = bytes.toPercentEncoding("* ", "~");
    // Traced: "a b&" gives "a+b%26", and "&#1076;" gives "%26%231076%3B".
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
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
        // The first character without a byte ends the build, and the message gives its 1-based
        // place.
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
                    signInForm(formEncode(credentials.userName), formEncode(credentials.password)));
}

std::optional<CredentialsProblem> signInProblem(const Credentials &credentials)
{
    const QString userName = formEncode(credentials.userName);
    const QString password = formEncode(credentials.password);
    const qsizetype length = signInForm(userName, password).size();
    if (length <= kMaxFormLength)
        return std::nullopt;
    // On a tie the password is blamed. The length counts characters of the encoded form, which is
    // all ASCII, so it equals the bytes the post would carry.
    const bool passwordAtFault = password.size() >= userName.size();
    return CredentialsProblem{
        passwordAtFault ? CredentialsProblem::Field::Password : CredentialsProblem::Field::UserName,
        QStringLiteral("The %1 is too long: a sign-in can send at most %2 characters once form-encoded (each "
                       "character other than a letter, a digit, a space or * - . _ counts as three), and with "
                       "this user name and password it would be %3.")
            .arg(passwordAtFault ? QStringLiteral("password") : QStringLiteral("user name"))
            .arg(kMaxFormLength)
            .arg(length)};
}

Result<FormPost> auctionPost(const QString &serviceRoot, const QString &auctionAddress)
{
    return formPost(serviceRoot, kSubmissionPath, QStringLiteral("AuctionURL=") + formEncode(auctionAddress));
}
