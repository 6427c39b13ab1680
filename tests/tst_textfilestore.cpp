#include "settings/codepage.h"
#include "settings/textfilestore.h"
#include "support/fileaccess.h"
#include "support/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QByteArray upperHalfBytes()
{
    QByteArray bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.append(char(b));
    return bytes;
}

// Windows-1252 as ICU (through Qt) decodes it: a source of its own, not our
// table. ICU maps the five bytes that the code page leaves undefined to the C1
// controls of the same value, as our table does.
QString windows1252(const QByteArray &bytes)
{
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        return QStringLiteral("<no windows-1252 decoder>");
    return decoder(bytes);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

[[nodiscard]] bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

[[nodiscard]] bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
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
    void readOnlyFileStaysAsItIs_data();
    void readOnlyFileStaysAsItIs();
    void linkStaysALink_data();
    void linkStaysALink();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void staleTemporariesAreRemoved();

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
    QVERIFY2(QStringDecoder("windows-1252").isValid(), "this Qt has no windows-1252 decoder");
    for (int b = 0; b < 256; ++b) {
        const char16_t ch = cp1252::toUnicode(static_cast<unsigned char>(b));
        QCOMPARE(QString(QChar(ch)), windows1252(QByteArray(1, char(b))));
        QVERIFY(cp1252::fromUnicode(ch).has_value());
        QCOMPARE(int(*cp1252::fromUnicode(ch)), b);
    }
    QCOMPARE(cp1252::toUnicode(0x99), u'\u2122');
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
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray("\r\n");
    QTest::newRow("abc") << QStringLiteral("abc") << QByteArray("abc\r\n");
    QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b")
                                << QByteArray("a\0b\r\n", 5);
    QTest::newRow("CR LF inside") << QStringLiteral("line 1\r\nline 2\r\n")
                                  << QByteArray("line 1\r\nline 2\r\n\r\n");
    QTest::newRow("trade mark, euro, e acute") << QStringLiteral("\u2122\u20AC\u00E9") << QByteArray("\x99\x80\xE9\r\n");
    QTest::newRow("upper half") << windows1252(upperHalfBytes()) << upperHalfBytes() + "\r\n";
}

void TextFileStoreTest::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QString file = path(QStringLiteral("setInit.txt"));
    QVERIFY(WriteTextFileContents(text, file, false).ok());

    QCOMPARE(fileBytes(file), bytes);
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
    QVERIFY(setFolderReadOnly(m_dir->path(), true));
    Status written;
    {
        AsUnprivilegedUser unprivileged;
        written = WriteTextFileContents(QStringLiteral("abc"), path(QStringLiteral("setInit.txt")), false);
    }
    QVERIFY(setFolderReadOnly(m_dir->path(), false));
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
    QVERIFY(putBytes(file, "old"));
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
    QVERIFY(putBytes(file, "old"));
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
    QTest::newRow("named pipe") << QStringLiteral("pipe") << true << false;
    QTest::newRow("link to an ordinary file") << QStringLiteral("link") << false << true;
    QTest::newRow("link to nowhere") << QStringLiteral("dangling") << false << false;
}

void TextFileStoreTest::fileExists()
{
    QFETCH(QString, name);
    QFETCH(bool, folderOption);
    QFETCH(bool, exists);

    QVERIFY(putBytes(path(QStringLiteral("pd1.txt")), "x"));
    QVERIFY(putBytes(path(QStringLiteral("readonly.txt")), "x"));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("readonly.txt")), QFileDevice::ReadOwner));
    QVERIFY(putBytes(path(QStringLiteral(".hidden.txt")), "x"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral(".folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);
    QVERIFY(QFile::link(path(QStringLiteral("pd1.txt")), path(QStringLiteral("link"))));
    QVERIFY(QFile::link(path(QStringLiteral("missing.txt")), path(QStringLiteral("dangling"))));

    QCOMPARE(File_Exists(name.isEmpty() ? QString() : path(name), folderOption), exists);
}

void TextFileStoreTest::readOnlyFileStaysAsItIs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ownerOnly");
    QTest::addColumn<bool>("throughALink");
    QTest::newRow("setInit.txt 0444") << "setInit.txt" << 0444 << false << false;
    QTest::newRow("pd1.txt 0444") << "pd1.txt" << 0444 << true << false;
    QTest::newRow("pd1.txt 0400") << "pd1.txt" << 0400 << true << false;
    QTest::newRow("others may write, the owner not") << "setHomepage.txt" << 0466 << false << false;
    QTest::newRow("read-only target of a link") << "setHomepage.txt" << 0444 << false << true;
}

// The tests run as root, whom the system lets write any file: the owner's
// write bit must still decide.
void TextFileStoreTest::readOnlyFileStaysAsItIs()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(bool, ownerOnly);
    QFETCH(bool, throughALink);

    const QString file = path(name);
    const QString target = throughALink ? path(QStringLiteral("kept.txt")) : file;
    QVERIFY(putBytes(target, "old\r\n"));
    QVERIFY(setMode(target, mode_t(mode)));
    if (throughALink)
        QVERIFY(makeLink(target, file));
    const QStringList before = entries(m_dir->path());

    const Status written = WriteTextFileContents(QStringLiteral("new"), file, false,
                                                 ownerOnly ? FileAccess::OwnerOnly : FileAccess::Default);
    QVERIFY(!written.ok());
    QCOMPARE(written.failure().errorNumber, EACCES);
    QCOMPARE(written.failure().message(), QStringLiteral("Could not write %1: Permission denied").arg(file));
    QCOMPARE(fileBytes(target), QByteArray("old\r\n"));
    QCOMPARE(modeOf(target), mode_t(mode));
    QCOMPARE(QFileInfo(file).isSymLink(), throughALink);
    QCOMPARE(entries(m_dir->path()), before);
}

void TextFileStoreTest::linkStaysALink_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("link");       // what the link holds
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<int>("oldMode");
    QTest::addColumn<int>("newMode");
    QTest::newRow("setHomepage.txt into a synced folder")
        << "setHomepage.txt" << "synced/setHomepage.txt" << true << 0640 << 0640;
    QTest::newRow("pd1.txt becomes owner-only") << "pd1.txt" << "synced/pd1.txt" << true << 0644 << 0600;
    QTest::newRow("link to a link") << "setInit.txt" << "setInit.link" << true << 0604 << 0604;
    QTest::newRow("dangling link creates its target") << "setHomepage.txt" << "synced/new.txt" << false << 0 << 0644;
    QTest::newRow("dangling pd1.txt link, owner-only") << "pd1.txt" << "synced/new.txt" << false << 0 << 0600;
}

void TextFileStoreTest::linkStaysALink()
{
    QFETCH(QString, name);
    QFETCH(QString, link);
    QFETCH(bool, targetExists);
    QFETCH(int, oldMode);
    QFETCH(int, newMode);

    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("synced")));
    const QString file = path(name);
    QString target = path(link);
    if (link == QLatin1String("setInit.link")) {
        // setInit.txt -> setInit.link -> synced/start.txt
        target = path(QStringLiteral("synced/start.txt"));
        QVERIFY(makeLink(QStringLiteral("synced/start.txt"), path(link)));
    }
    if (targetExists) {
        QVERIFY(putBytes(target, "old\r\n"));
        QVERIFY(setMode(target, mode_t(oldMode)));
    }
    QVERIFY(makeLink(link, file));
    const mode_t oldUmask = ::umask(022);

    const Status written = WriteTextFileContents(QStringLiteral("https://www.ebay.de/"), file, false,
                                                 name == QLatin1String("pd1.txt") ? FileAccess::OwnerOnly
                                                                                  : FileAccess::Default);
    ::umask(oldUmask);
    QVERIFY2(written.ok(), written ? "" : qPrintable(written.failure().message()));

    QVERIFY(QFileInfo(file).isSymLink());
    char held[256] = {};
    QVERIFY(::readlink(QFile::encodeName(file).constData(), held, sizeof held - 1) > 0);
    QCOMPARE(QByteArray(held), QFile::encodeName(link));
    QCOMPARE(fileBytes(target), QByteArray("https://www.ebay.de/\r\n"));
    QCOMPARE(modeOf(target), mode_t(newMode));
    // Nothing beside the link or the target but what was there.
    QStringList expected{name, QStringLiteral("synced")};
    if (link == QLatin1String("setInit.link"))
        expected << link;
    expected.sort();
    QCOMPARE(entries(m_dir->path()), expected);
    QCOMPARE(entries(path(QStringLiteral("synced"))), QStringList{QFileInfo(target).fileName()});
}

void TextFileStoreTest::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("named pipe") << "fifo" << "It is a named pipe, not a settings file" << 0;
    QTest::newRow("link to a named pipe") << "link to fifo" << "It is a named pipe, not a settings file" << 0;
    QTest::newRow("link to /dev/zero") << "/dev/zero" << "It is a device, not a settings file" << 0;
    QTest::newRow("link to /dev/urandom") << "/dev/urandom" << "It is a device, not a settings file" << 0;
    QTest::newRow("socket") << "socket" << "It is a socket, not a settings file" << 0;
    QTest::newRow("one byte over 1 MiB") << "large"
                                          << "File too large (1048577 bytes; a settings file holds at most 1048576)"
                                          << EFBIG;
}

// Each read returns at once: one that blocked would hang here until CTest's
// timeout ends the test.
void TextFileStoreTest::onlyRegularFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, description);
    QFETCH(int, errorNumber);

    const QString file = path(QStringLiteral("setInit.txt"));
    const QByteArray native = QFile::encodeName(file);
    int socketFd = -1;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    } else if (kind == QLatin1String("link to fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0644), 0);
        QVERIFY(makeLink(QStringLiteral("pipe"), file));
    } else if (kind.startsWith(QLatin1Char('/'))) {
        QVERIFY(makeLink(kind, file));
    } else if (kind == QLatin1String("socket")) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketFd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::strcpy(address.sun_path, native.constData());
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else {
        QVERIFY(putBytes(file, QByteArray(1024 * 1024 + 1, 'x')));
    }

    const auto read = ReadTextFileContents(file);
    if (socketFd >= 0)
        ::close(socketFd);
    QVERIFY(!read.ok());
    QCOMPARE(read.failure().message(), QStringLiteral("Could not read %1: %2").arg(file, description));
    QCOMPARE(read.failure().errorNumber, errorNumber);
    QCOMPARE(ReadTextFileContentsQuiet(file), QString());
}

void TextFileStoreTest::staleTemporariesAreRemoved()
{
    // A name that Qt itself gives the temporary file of a save of pd1.txt.
    QTemporaryFile qtNamed(path(QStringLiteral("pd1.txt")));
    QVERIFY(qtNamed.open());
    qtNamed.setAutoRemove(false);
    const QString qtName = QFileInfo(qtNamed.fileName()).fileName();
    qtNamed.close();

    const QStringList stale{qtName, QStringLiteral("setInit.txt.AbCdEf"), QStringLiteral("setHomepage.txt.zzzZZZ"),
                            QStringLiteral(".pd1.txt.tmp-1x9z"), QStringLiteral(".setInit.txt.tmp-0")};
    const QStringList kept{
        QStringLiteral("pd1.txt"), QStringLiteral("setInit.txt"), QStringLiteral("other.txt.AbCdEf"),
        QStringLiteral("pd1.txt.AbCdE1"), QStringLiteral("pd1.txt.AbCdEfG"), QStringLiteral("pd1.txt.AbCdE"),
        QStringLiteral("xpd1.txt.AbCdEf"), QStringLiteral(".pd1.txt.tmp-"), QStringLiteral(".pd1.txt.tmp-ABC"),
        QStringLiteral("pd1.txt.tmp-abc"), QStringLiteral("pd1_txt.AbCdEf")};
    const QString young = QStringLiteral("pd1.txt.YoUnGg");

    const QDateTime now = QDateTime::currentDateTime();
    auto put = [&](const QString &name, const QDateTime &modified) {
        QVERIFY(putBytes(path(name), "x"));
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    for (const QString &name : stale + kept)
        put(name, now.addSecs(-120));
    put(young, now.addSecs(-30));
    // A folder of that shape is not ours to remove.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("setInit.txt.FoLdEr")));
    const timeval old[2] = {{time_t(now.addSecs(-120).toSecsSinceEpoch()), 0},
                            {time_t(now.addSecs(-120).toSecsSinceEpoch()), 0}};
    QCOMPARE(::utimes(QFile::encodeName(path(QStringLiteral("setInit.txt.FoLdEr"))).constData(), old), 0);

    QVERIFY(removeStaleTemporaries(m_dir->path(), now).ok());

    QStringList expected = kept;
    expected << young << QStringLiteral("setInit.txt.FoLdEr");
    expected.sort();
    QCOMPARE(entries(m_dir->path()), expected);
}

QTEST_GUILESS_MAIN(TextFileStoreTest)
#include "tst_textfilestore.moc"
