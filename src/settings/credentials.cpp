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
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i % 10 == 0 && m_pump)
            m_pump();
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
    const QStringList elements = deciphered.split(QLatin1Char(','));
    return Credentials{elements.value(0), elements.value(1)};
}

QString credentialsProblem(const Credentials &credentials)
{
    const struct {
        const QString &value;
        const char *name;
    } fields[] = {{credentials.userName, "user name"}, {credentials.password, "password"}};

    for (const auto &field : fields) {
        if (field.value.contains(QLatin1Char(',')))
            return QStringLiteral("The %1 cannot contain a comma (,).").arg(QLatin1String(field.name));
        if (!cp1252::canEncode(field.value))
            return QStringLiteral("The %1 can only hold Western European characters (Windows-1252).")
                .arg(QLatin1String(field.name));
    }
    return {};
}

Status writeCredentials(const QString &path, const Credentials &credentials,
                        const CredentialCipher &cipher, int key)
{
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
