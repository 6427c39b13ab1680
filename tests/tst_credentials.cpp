/*
 * Checks the credential store behind the Save Password dialog: a one-byte XOR cipher whose key
 * byte is folded from a numeric key, the split of a deciphered record into user name and password,
 * the record's round trip through a file, and the messages that refuse credentials that cannot be
 * stored. A CredentialCipher is built from a fold byte and an optional event pump that it calls
 * while it works. writeCredentials and readCredentials take the same cipher and key, so a record
 * read back with them matches the one written. credentialsProblem is checked on its own, with no
 * file involved.
 */
#include "settings/credentials.h"
#include "settings/textfilestore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The numeric key whose digits fold into the key byte; with kFoldInitialByte it gives 0x69, the
// byte every expected value in these tests is worked out with.
constexpr int kKey = 24137;
constexpr int kFoldInitialByte = 0x5A;
} // namespace

class CredentialsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyByteFoldsTheKeyText();
    void cipher_data();
    void cipher();
    void defaultPumpRunsPendingEvents();
    void split_data();
    void split();
    void recordThroughTheFile_data();
    void recordThroughTheFile();
    void problems_data();
    void problems();
};

void CredentialsTest::keyByteFoldsTheKeyText()
{
    // Worked example: 0x5A ^ '2' ^ '4' ^ '1' ^ '3' ^ '7' is 0x5A ^ 0x33, which is 0x69. The second
    // check shows the fold starts from the given byte and XORs in each digit character of the key.
    QCOMPARE(int(CredentialCipher::keyByte(kKey, kFoldInitialByte)), 0x69);
    QCOMPARE(int(CredentialCipher::keyByte(12345, 0)), '1' ^ '2' ^ '3' ^ '4' ^ '5');
}

void CredentialsTest::cipher_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("enciphered"); // each Windows-1252 byte XOR 0x69, worked out by hand
    // How many times the event pump runs. The rows show it runs once per ten characters done: 9
    // characters give 0, 10 give 1, 25 give 2, and empty text gives none.
    QTest::addColumn<int>("pumps");
    QTest::newRow("empty") << QString() << QString() << 0;
    QTest::newRow("9 characters") << QStringLiteral("123456789") << QStringLiteral("X[Z]\\_^QP") << 0;
    QTest::newRow("10 characters") << QStringLiteral("1234567890") << QStringLiteral("X[Z]\\_^QPY") << 1;
    QTest::newRow("25 characters") << QStringLiteral("abcdefghijklmnopqrstuvwxy")
                                   << QStringLiteral("\x08\x0b\n\r\x0c\x0f\x0e\x01") + QChar(0)
                                          + QStringLiteral("\x03\x02\x05\x04\x07\x06\x19\x18\x1b\x1a\x1d\x1c\x1f\x1e\x11\x10")
                                   << 2;
    // 0x80 0x9F 0xA0 0xE9 0xFF 0x99 become 0xE9 0xF6 0xC9 0x80 0x96 0xF0.
    QTest::newRow("upper half") << QStringLiteral("\u20AC\u0178\u00A0\u00E9\u00FF\u2122")
                                << QStringLiteral("\u00E9\u00F6\u00C9\u20AC\u2013\u00F0") << 0;
}

void CredentialsTest::cipher()
{
    QFETCH(QString, text);
    QFETCH(QString, enciphered);
    QFETCH(int, pumps);

    int pumped = 0;
    // This pump only counts its calls, so no pending events run during the transform.
    const CredentialCipher cipher(kFoldInitialByte, [&] { ++pumped; });
    const QString result = cipher.EncryptDecrypt(text, kKey);

    QCOMPARE(pumped, pumps);
    QCOMPARE(result, enciphered);
    // XOR with a single byte is its own inverse, so the same call turns the enciphered text back
    // into the original.
    QCOMPARE(cipher.EncryptDecrypt(result, kKey), text);
}

void CredentialsTest::defaultPumpRunsPendingEvents()
{
    // A queued call runs inside a long transform, not after it.
    bool ran = false;
    // Queued, so it runs only when events are next processed; with no pump of its own, the cipher
    // must process them during the ten-character transform for ran to be true below.
    QMetaObject::invokeMethod(this, [&] { ran = true; }, Qt::QueuedConnection);
    const CredentialCipher cipher(kFoldInitialByte);
    (void)cipher.EncryptDecrypt(QString(10, QLatin1Char('a')), kKey);
    QVERIFY(ran);
}

void CredentialsTest::split_data()
{
    QTest::addColumn<QString>("deciphered");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    // Fields are split at commas. The first field is the user name and the second the password;
    // anything after the second comma is dropped, and with no comma the whole text is the user
    // name.
    QTest::newRow("as written") << QStringLiteral("a,b,") << QStringLiteral("a") << QStringLiteral("b");
    QTest::newRow("extra element") << QStringLiteral("a,b,extra") << QStringLiteral("a") << QStringLiteral("b");
    QTest::newRow("no comma") << QStringLiteral("only") << QStringLiteral("only") << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("two empty fields") << QStringLiteral(",,") << QString() << QString();
}

void CredentialsTest::split()
{
    QFETCH(QString, deciphered);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    const Credentials credentials = splitCredentialsRecord(deciphered);
    QCOMPARE(credentials.userName, userName);
    QCOMPARE(credentials.password, password);
}

void CredentialsTest::recordThroughTheFile_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << QStringLiteral("sniper") << QStringLiteral("hunter2");
    // The key byte is "i": each "i" is stored as NUL, and must still read back.
    QTest::newRow("holding i") << QStringLiteral("iris") << QStringLiteral("ii i&+%");
    QTest::newRow("empty fields") << QString() << QString();
    QTest::newRow("upper half") << QStringLiteral("Jürgen") << QStringLiteral("€uro");
}

void CredentialsTest::recordThroughTheFile()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pd1.txt"));
    // A no-op pump, so the write runs no other events partway through.
    const CredentialCipher cipher(kFoldInitialByte, [] {});
    QVERIFY(writeCredentials(path, Credentials{userName, password}, cipher, kKey).ok());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // One stored byte per character, plus two commas and CR LF. For example, "sniper" and
    // "hunter2" store as 6 + 7 + 2 + 2 = 17 bytes.
    QCOMPARE(stored.size(), userName.size() + password.size() + 2 + 2);
    QVERIFY(stored.endsWith("\r\n"));
    // Only 'i' enciphers to NUL, so the number of NULs is exactly the number of 'i's in both
    // fields.
    QCOMPARE(stored.count('\0'), qsizetype(userName.count(QLatin1Char('i')) + password.count(QLatin1Char('i'))));
    // The plain password must not appear in the file. An empty password is contained in anything,
    // so it is exempt.
    QVERIFY(!stored.contains(password.toLatin1()) || password.isEmpty());

    const auto read = readCredentials(path, cipher, kKey);
    QVERIFY(read.ok());
    QCOMPARE(read.value(), (Credentials{userName, password}));
}

void CredentialsTest::problems_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("problem");
    // An empty result means the credentials can be stored.
    QTest::newRow("fine") << QStringLiteral("user") << QStringLiteral("pass word&") << QString();
    QTest::newRow("comma in user name") << QStringLiteral("a,b") << QStringLiteral("p")
                                        << QStringLiteral("The user name cannot contain a comma (,).");
    QTest::newRow("comma in password") << QStringLiteral("u") << QStringLiteral("se,cret")
                                       << QStringLiteral("The password cannot contain a comma (,).");
    // The character is named; the password's only by its place.
    QTest::newRow("password outside the code page")
        << QStringLiteral("u") << QStringLiteral("пароль")
        << QStringLiteral("The password can only hold Western European characters (Windows-1252); its character 1 "
                          "is not one.");
    // é and € are in Windows-1252, so the first refused character is Ж, the fourth, counted from
    // 1.
    QTest::newRow("password, fourth character") << QStringLiteral("u") << QStringLiteral("a\u00e9\u20acЖb")
                                                << QStringLiteral("The password can only hold Western European "
                                                                  "characters (Windows-1252); its character 4 is "
                                                                  "not one.");
    QTest::newRow("password, a character outside the plane")
        << QStringLiteral("u") << QStringLiteral("\U0001F600x")
        << QStringLiteral("The password can only hold Western European characters (Windows-1252); its character 1 "
                          "is not one.");
    QTest::newRow("user name outside the code page")
        << QStringLiteral("jo \u03a9mega") << QStringLiteral("pw")
        << QStringLiteral("The user name can only hold Western European characters (Windows-1252); \"\u03a9\" "
                          "(U+03A9) is not one.");
    // The message gives the whole code point, U+1F600, not one of its two UTF-16 halves.
    QTest::newRow("user name, a character outside the plane")
        << QStringLiteral("jo\U0001F600") << QStringLiteral("pw")
        << QStringLiteral("The user name can only hold Western European characters (Windows-1252); "
                          "\"\U0001F600\" (U+1F600) is not one.");
}

void CredentialsTest::problems()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QString, problem);
    const QString found = credentialsProblem(Credentials{userName, password});
    QCOMPARE(found, problem);
    // Whatever the problem, the message never quotes the password itself.
    if (!password.isEmpty())
        QVERIFY(!found.contains(password));
}

QTEST_GUILESS_MAIN(CredentialsTest)
#include "tst_credentials.moc"
