#include "settings/codepage.h"
#include "settings/textfilestore.h"
#include "support/fileaccess.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

namespace {

QString upperHalf()
{
    QByteArray bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.append(char(b));
    return cp1252::decode(bytes);
}

} // namespace

class TextFileStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void codePageMapsEveryByteBothWays();
    void codePageReplacesWhatItCannotHold_data();
    void codePageReplacesWhatItCannotHold();
    void roundTrip_data();
    void roundTrip();
    void missingFile();
    void readOfAFolderFails();
    void writeIntoUnwritableFolderCreatesNothing();
    void failedWriteKeepsTheOldContent();
    void writeOverAFolderFails();
    void appendAddsAfterTheOldContent();
    void ownerOnlyFilesStayOwnerOnly();
    void rewriteKeepsTheFileMode();
    void fileExists_data();
    void fileExists();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TextFileStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TextFileStoreTest::codePageMapsEveryByteBothWays()
{
    for (int b = 0; b < 256; ++b) {
        const char16_t ch = cp1252::toUnicode(static_cast<unsigned char>(b));
        QVERIFY(cp1252::fromUnicode(ch).has_value());
        QCOMPARE(int(*cp1252::fromUnicode(ch)), b);
    }
    QCOMPARE(cp1252::toUnicode(0x80), u'\u20AC');
    QCOMPARE(cp1252::toUnicode(0x9F), u'\u0178');
    for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        QCOMPARE(int(cp1252::toUnicode(undefined)), int(undefined));
}

void TextFileStoreTest::codePageReplacesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("latin") << QStringLiteral("é€") << QByteArray("\xE9\x80");
    QTest::newRow("cyrillic") << QStringLiteral("aЖb") << QByteArray("a?b");
    QTest::newRow("C1 control without a glyph") << QStringLiteral("\u0080") << QByteArray("?");
    QTest::newRow("surrogate pair is one character") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
}

void TextFileStoreTest::codePageReplacesWhatItCannotHold()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(cp1252::encode(text), bytes);
}

void TextFileStoreTest::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("abc") << QStringLiteral("abc");
    QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    QTest::newRow("CR LF inside") << QStringLiteral("line 1\r\nline 2\r\n");
    QTest::newRow("upper half") << upperHalf();
}

void TextFileStoreTest::roundTrip()
{
    QFETCH(QString, text);
    const QString file = path(QStringLiteral("setInit.txt"));
    QVERIFY(WriteTextFileContents(text, file, false).ok());

    QCOMPARE(fileBytes(file), cp1252::encode(text) + "\r\n");
    const auto read = ReadTextFileContents(file);
    QVERIFY(read.ok());
    QCOMPARE(read.value(), text + QStringLiteral("\r\n"));
    QCOMPARE(ReadTextFileContentsQuiet(file), read.value());
}

void TextFileStoreTest::missingFile()
{
    const QString file = path(QStringLiteral("setHomepage.txt"));
    const auto read = ReadTextFileContents(file);
    QVERIFY(!read.ok());
    QCOMPARE(read.failure().errorNumber, ENOENT);
    QVERIFY(read.failure().message().contains(file));
    QVERIFY(read.failure().message().contains(QStringLiteral("No such file")));

    QCOMPARE(ReadTextFileContentsQuiet(file), QString());
    QVERIFY(!QFile::exists(file));
}

void TextFileStoreTest::readOfAFolderFails()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("pd1.txt")));
    const auto read = ReadTextFileContents(path(QStringLiteral("pd1.txt")));
    QVERIFY(!read.ok());
    QCOMPARE(read.failure().errorNumber, EISDIR);
}

void TextFileStoreTest::writeIntoUnwritableFolderCreatesNothing()
{
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                     | QFileDevice::ReadOther | QFileDevice::ExeOther));
    Status written;
    {
        AsUnprivilegedUser unprivileged;
        written = WriteTextFileContents(QStringLiteral("abc"), path(QStringLiteral("setInit.txt")), false);
    }
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner));
    QVERIFY(!written.ok());
    QCOMPARE(written.failure().errorNumber, EACCES);
    QVERIFY(written.failure().message().contains(QStringLiteral("Permission denied")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TextFileStoreTest::failedWriteKeepsTheOldContent()
{
    const QString file = path(QStringLiteral("setHomepage.txt"));
    QVERIFY(WriteTextFileContents(QStringLiteral("https://www.ebay.de/"), file, false).ok());
    const QByteArray before = fileBytes(file);

    Status written;
    {
        FileSizeLimit fullDisk(8);
        written = WriteTextFileContents(QString(100, QLatin1Char('x')), file, false);
    }
    QVERIFY(!written.ok());
    QCOMPARE(written.failure().errorNumber, EFBIG);
    QCOMPARE(fileBytes(file), before);
    // No temporary file is left behind either.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("setHomepage.txt")});
}

void TextFileStoreTest::writeOverAFolderFails()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("pd1.txt")));
    const Status written = WriteTextFileContents(QStringLiteral("x"), path(QStringLiteral("pd1.txt")), false);
    QVERIFY(!written.ok());
    QCOMPARE(written.failure().errorNumber, EISDIR);
    QVERIFY(QFileInfo(path(QStringLiteral("pd1.txt"))).isDir());
}

void TextFileStoreTest::appendAddsAfterTheOldContent()
{
    const QString file = path(QStringLiteral("log.txt"));
    QVERIFY(WriteTextFileContents(QStringLiteral("one"), file, true).ok());
    QVERIFY(WriteTextFileContents(QStringLiteral("two"), file, true).ok());
    QCOMPARE(fileBytes(file), QByteArray("one\r\ntwo\r\n"));
    QVERIFY(WriteTextFileContents(QStringLiteral("three"), file, false).ok());
    QCOMPARE(fileBytes(file), QByteArray("three\r\n"));
}

void TextFileStoreTest::ownerOnlyFilesStayOwnerOnly()
{
    const QString file = path(QStringLiteral("pd1.txt"));
    putBytes(file, "old");
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);

    QVERIFY(WriteTextFileContents(QStringLiteral("secret"), file, false, FileAccess::OwnerOnly).ok());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    QVERIFY(QFile::remove(file));
    QVERIFY(WriteTextFileContents(QStringLiteral("secret"), file, false, FileAccess::OwnerOnly).ok());
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
}

void TextFileStoreTest::rewriteKeepsTheFileMode()
{
    const QString file = path(QStringLiteral("setInit.txt"));
    putBytes(file, "old");
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    QVERIFY(WriteTextFileContents(QStringLiteral("new"), file, false).ok());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
}

void TextFileStoreTest::fileExists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("folderOption");
    QTest::addColumn<bool>("exists");
    QTest::newRow("empty path") << QString() << false << false;
    QTest::newRow("ordinary file") << QStringLiteral("pd1.txt") << false << true;
    QTest::newRow("read-only file") << QStringLiteral("readonly.txt") << false << true;
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << false << false;
    QTest::newRow("hidden file") << QStringLiteral(".hidden.txt") << false << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false << false;
    QTest::newRow("folder, with the folder option") << QStringLiteral("folder") << true << true;
    QTest::newRow("hidden folder, with the folder option") << QStringLiteral(".folder") << true << false;
}

void TextFileStoreTest::fileExists()
{
    QFETCH(QString, name);
    QFETCH(bool, folderOption);
    QFETCH(bool, exists);

    putBytes(path(QStringLiteral("pd1.txt")), "x");
    putBytes(path(QStringLiteral("readonly.txt")), "x");
    QVERIFY(QFile::setPermissions(path(QStringLiteral("readonly.txt")), QFileDevice::ReadOwner));
    putBytes(path(QStringLiteral(".hidden.txt")), "x");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral(".folder")));

    QCOMPARE(File_Exists(name.isEmpty() ? QString() : path(name), folderOption), exists);
}

QTEST_GUILESS_MAIN(TextFileStoreTest)
#include "tst_textfilestore.moc"
