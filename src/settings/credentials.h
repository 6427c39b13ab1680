#pragma once

#include "core/result.h"

#include <QString>

#include <functional>
#include <optional>

// Lets pending events run. The cipher calls it before every tenth character,
// so a long transform never freezes the window; tests replace it to count.
using EventPump = std::function<void()>;
EventPump processPendingEvents();

// Single-byte XOR cipher of the credentials record. One operation enciphers
// and deciphers. The key byte is folded anew on every call from the key's
// decimal text, starting at the fold's initial byte.
class CredentialCipher
{
public:
    explicit CredentialCipher(int foldInitialByte, EventPump pump = processPendingEvents());

    static unsigned char keyByte(int key, int foldInitialByte);

    // Works on each character's Windows-1252 code; the result has the same
    // length. The pump may run other handlers: all state is local.
    QString EncryptDecrypt(const QString &text, int key) const;

    void setEventPump(EventPump pump) { m_pump = std::move(pump); }

private:
    int m_foldInitialByte;
    EventPump m_pump;
};

struct Credentials
{
    QString userName;
    QString password;
    friend bool operator==(const Credentials &, const Credentials &) = default;
};

// "user,password," — no escaping, so neither field may hold a comma.
QString credentialsRecord(const Credentials &credentials);

// Element 0 and 1 of the deciphered record split at every comma; a missing
// element is an empty field. Anything after the second comma is ignored.
Credentials splitCredentialsRecord(const QString &deciphered);

// Why credentials cannot be used, as one sentence for the user that never
// quotes the password, and the field at fault.
struct CredentialsProblem
{
    enum class Field { UserName, Password };
    Field field;
    QString message;
    // The characters at fault within the field (UTF-16 index and length),
    // where the fault is one character; -1 otherwise.
    qsizetype position = -1;
    qsizetype length = 0;
};

// Why these credentials cannot be stored so that they read back the same.
std::optional<CredentialsProblem> findCredentialsProblem(const Credentials &credentials);

// The same as a sentence, or a null string.
QString credentialsProblem(const Credentials &credentials);

// Writes the record, enciphered, as the file's whole content, owner-only.
Status writeCredentials(const QString &path, const Credentials &credentials,
                        const CredentialCipher &cipher, int key);

// Reads and deciphers the record. A file that reads but holds fewer than two
// elements gives empty fields, not a failure.
Result<Credentials> readCredentials(const QString &path, const CredentialCipher &cipher, int key);
