/*
 * Stores the user's credentials in a settings file. CredentialCipher XOR-enciphers the record
 * "user,password," and it is written whole; reading deciphers it and splits it at commas.
 * findCredentialsProblem refuses any comma or any character the code page cannot hold, as either
 * would make the record read back differently.
 */
#include "settings/credentials.h"

#include "settings/codepage.h"
#include "settings/textfilestore.h"

#include <QCoreApplication>

EventPump processPendingEvents()
{
    return [] { QCoreApplication::processEvents(); };
}

CredentialCipher::CredentialCipher(int foldInitialByte, EventPump pump)
    : m_foldInitialByte(foldInitialByte), m_pump(std::move(pump))
{
}

// Each character of the key's decimal text is XORed in: for key 7 and initial byte 0x10, 0x10 ^
// '7' (0x37) gives 0x27. A negative key also folds its minus sign.
unsigned char CredentialCipher::keyByte(int key, int foldInitialByte)
{
    unsigned char folded = static_cast<unsigned char>(foldInitialByte);
    for (QChar digit : QString::number(key))
        folded ^= static_cast<unsigned char>(digit.unicode());
    return folded;
}

QString CredentialCipher::EncryptDecrypt(const QString &text, int key) const
{
    const unsigned char k = keyByte(key, m_foldInitialByte);
    QString result;
    result.reserve(text.size());
    // Counting from 1, the pump runs before the 10th, 20th and later characters, so a text under
    // 10 characters never runs it.
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i % 10 == 0 && m_pump)
            m_pump();
        // A character the code page cannot hold becomes '?' before the XOR and is lost. Every
        // other byte maps to a character and back, so a second pass with the same key restores it.
        const unsigned char code = cp1252::fromUnicode(text.at(i - 1).unicode()).value_or('?');
        result.append(QChar(cp1252::toUnicode(code ^ k)));
    }
    return result;
}

QString credentialsRecord(const Credentials &credentials)
{
    return credentials.userName + QLatin1Char(',') + credentials.password + QLatin1Char(',');
}

Credentials splitCredentialsRecord(const QString &deciphered)
{
    // For "ann,pw," the split gives "ann", "pw" and an empty third element; a record with no comma
    // gives its whole text as the user name and an empty password.
    const QStringList elements = deciphered.split(QLatin1Char(','));
    return Credentials{elements.value(0), elements.value(1)};
}

namespace {

// The first character, by code point, that the code page cannot hold.
std::optional<CredentialsProblem> unstorableCharacter(const QString &value, CredentialsProblem::Field field)
{
    qsizetype characterNumber = 0;
    // characterNumber counts code points for the message, while i counts UTF-16 units for the
    // selection. In "a" followed by a character outside the BMP, that character is character 2, at
    // index 1 with length 2.
    for (qsizetype i = 0; i < value.size(); ++characterNumber) {
        const qsizetype length = value.at(i).isHighSurrogate() && i + 1 < value.size()
                && value.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QStringView character = QStringView(value).mid(i, length);
        if (!cp1252::canEncode(character)) {
            const char32_t code = length == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                              : char32_t(character[0].unicode());
            // The password's character goes by its place only: it is never shown.
            const QString which = field == CredentialsProblem::Field::UserName
                ? QStringLiteral("The user name can only hold Western European characters (Windows-1252); "
                                 "\"%1\" (U+%2) is not one.")
                      .arg(character.toString(), QStringLiteral("%1").arg(quint32(code), 4, 16, QLatin1Char('0')).toUpper())
                : QStringLiteral("The password can only hold Western European characters (Windows-1252); "
                                 "its character %1 is not one.")
                      .arg(characterNumber + 1);
            return CredentialsProblem{field, which, i, length};
        }
        i += length;
    }
    return std::nullopt;
}

} // namespace

std::optional<CredentialsProblem> findCredentialsProblem(const Credentials &credentials)
{
    using Field = CredentialsProblem::Field;
    const struct {
        const QString &value;
        Field field;
        const char *name;
    } fields[] = {{credentials.userName, Field::UserName, "user name"}, {credentials.password, Field::Password, "password"}};

    // The user name is checked before the password, and within a field the comma test comes first,
    // so a comma is reported even when an unstorable character comes earlier.
    for (const auto &entry : fields) {
        if (const qsizetype comma = entry.value.indexOf(QLatin1Char(',')); comma >= 0)
            return CredentialsProblem{entry.field,
                                      QStringLiteral("The %1 cannot contain a comma (,).").arg(QLatin1String(entry.name)),
                                      comma, 1};
        if (auto problem = unstorableCharacter(entry.value, entry.field))
            return problem;
    }
    return std::nullopt;
}

QString credentialsProblem(const Credentials &credentials)
{
    const auto problem = findCredentialsProblem(credentials);
    return problem ? problem->message : QString();
}

Status writeCredentials(const QString &path, const Credentials &credentials,
                        const CredentialCipher &cipher, int key)
{
    // readCredentials must be given the same key, or the record deciphers to other text.
    return WriteTextFileContents(cipher.EncryptDecrypt(credentialsRecord(credentials), key), path,
                                 false, FileAccess::OwnerOnly);
}

Result<Credentials> readCredentials(const QString &path, const CredentialCipher &cipher, int key)
{
    auto stored = ReadTextFileContents(path);
    if (!stored)
        return stored.failure();
    return splitCredentialsRecord(cipher.EncryptDecrypt(stored.value(), key));
}
