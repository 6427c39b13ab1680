/*
 * Tests the text settings-file store and its code page through their public functions: cp1252 byte
 * mapping and encoding, WriteTextFileContents and ReadTextFileContents round trips, failure codes
 * and messages, and how the store treats file modes, links, non-regular nodes and leftover
 * temporaries. Before each test function, init makes a fresh temporary folder. The test then
 * builds the files, links, pipes, sockets or device nodes it needs there with POSIX calls before
 * calling the store. Checks cover both the returned Status or value and the disk afterward: bytes,
 * mode, inode, link text and the folder's full listing. A store that left a stray file behind or
 * replaced a node therefore fails. Each data-driven test pairs a _data function, whose rows QTest
 * feeds one at a time, with the test of the same name.
 */
#include "settings/codepage.h"
#include "settings/textfilestore.h"
#include "support/fileaccess.h"
#include "support/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Builds the 128 bytes 0x80 through 0xFF in ascending order, so one round-trip row covers every
// upper-half byte; the counter is an int because a char one would be negative from 0x80 on and
// could never pass 0xFF.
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
    // If the codec is missing, a marker text comes back instead, so every comparison against it
    // fails with a readable value.
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        return QStringLiteral("<no windows-1252 decoder>");
    return decoder(bytes);
}

// stat follows links, so for a link this reports the target's mode; the 07777 mask drops the
// file-type bits, and mode_t(-1) on failure matches no mode a test expects.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

// Marked nodiscard so each call must sit inside a QVERIFY and a failed chmod stops the test.
[[nodiscard]] bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// The link holds the target text exactly as given; a relative target resolves against the link's
// own folder, which linkStaysALink relies on.
[[nodiscard]] bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Lists every entry sorted by name, hidden ones included; QDir::System adds pipes, sockets, device
// nodes and dangling links. A before-and-after comparison therefore catches any leftover dot-named
// temporary.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

// Test class run by QtTest; each private slot is one test function, and each slot ending in _data
// supplies the rows of its namesake.
class TextFileStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init before every test function, not once per class.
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
    void onlyRegularFilesAreWritten_data();
    void onlyRegularFilesAreWritten();
    void onlyOurTemporariesAreRemoved_data();
    void onlyOurTemporariesAreRemoved();

private:
    // Replaced in init, so the previous folder and everything in it is destroyed and each test
    // starts in an empty one.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Joins a name to the current test folder; only valid once init has made m_dir.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TextFileStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// For all 256 bytes, toUnicode must agree with ICU's decoding, and fromUnicode must lead back to
// the same byte. No two bytes may share a code point.
void TextFileStoreTest::codePageMapsEveryByteBothWays()
{
    // Checked first so that a Qt without the codec fails with one clear message, not 256
    // mismatches.
    QVERIFY2(QStringDecoder("windows-1252").isValid(), "this Qt has no windows-1252 decoder");
    for (int b = 0; b < 256; ++b) {
        const char16_t ch = cp1252::toUnicode(static_cast<unsigned char>(b));
        QCOMPARE(QString(QChar(ch)), windows1252(QByteArray(1, char(b))));
        QVERIFY(cp1252::fromUnicode(ch).has_value());
        QCOMPARE(int(*cp1252::fromUnicode(ch)), b);
    }
    // Spot checks taken from the code values themselves, so they hold even if ICU and the table
    // agree on a wrong value.
    QCOMPARE(cp1252::toUnicode(0x99), u'\u2122');
    QCOMPARE(cp1252::toUnicode(0x80), u'\u20AC');
    QCOMPARE(cp1252::toUnicode(0x9F), u'\u0178');
    // The five undefined bytes decode to the code point of equal value, e.g. 0x81 to U+0081.
    for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        QCOMPARE(int(cp1252::toUnicode(undefined)), int(undefined));
}

// Each character without a byte becomes one '?'. U+0080 has none because byte 0x80 decodes to the
// euro sign. The emoji is two UTF-16 units but must give a single '?', so encode has to step by
// code point.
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

// Every write appends one CR LF, even to empty text or text that already ends in one, and a read
// returns the text plus that CR LF.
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
    // Decoding the bytes with ICU gives the text whose encoding must be exactly those bytes again.
    QTest::newRow("upper half") << windows1252(upperHalfBytes()) << upperHalfBytes() + "\r\n";
    // The largest file that is still read as a settings file.
    QTest::newRow("exactly 1 MiB with the line break") << QString(1024 * 1024 - 2, QLatin1Char('x'))
                                                      << QByteArray(1024 * 1024 - 2, 'x') + "\r\n";
}

// Checks the bytes on disk, then that the reporting read returns the text plus CR LF and that the
// quiet read returns the same string.
void TextFileStoreTest::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QString file = path(QStringLiteral("setInit.txt"));
    // The third argument is the append flag; false replaces the whole file, as
    // appendAddsAfterTheOldContent shows.
    QVERIFY(WriteTextFileContents(text, file, false).ok());

    QCOMPARE(fileBytes(file), bytes);
    const auto read = ReadTextFileContents(file);
    QVERIFY(read.ok());
    QCOMPARE(read.value(), text + QStringLiteral("\r\n"));
    QCOMPARE(ReadTextFileContentsQuiet(file), read.value());
}

// A missing file fails with ENOENT, and the message names the path and the system's error text.
// The quiet read gives an empty string, and no read may create the file.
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

// A folder under a settings name must fail with EISDIR rather than read as empty text.
void TextFileStoreTest::readOfAFolderFails()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("pd1.txt")));
    const auto read = ReadTextFileContents(path(QStringLiteral("pd1.txt")));
    QVERIFY(!read.ok());
    QCOMPARE(read.failure().errorNumber, EISDIR);
}

// The folder is made read-only and the write runs inside the AsUnprivilegedUser scope. The folder
// is restored before any result is checked, because a failing QVERIFY returns at once and would
// leave it read-only.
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
    // The empty listing shows that neither the settings file nor a temporary was created.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

// The write runs under the FileSizeLimit guard and must fail with EFBIG. Afterwards the file's
// earlier bytes must still be there, byte for byte.
void TextFileStoreTest::failedWriteKeepsTheOldContent()
{
    const QString file = path(QStringLiteral("setHomepage.txt"));
    // The first write gives the file known content to compare against.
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

// The write must fail with EISDIR, and the folder must remain a folder rather than be replaced by
// a file.
void TextFileStoreTest::writeOverAFolderFails()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("pd1.txt")));
    const Status written = WriteTextFileContents(QStringLiteral("x"), path(QStringLiteral("pd1.txt")), false);
    QVERIFY(!written.ok());
    QCOMPARE(written.failure().errorNumber, EISDIR);
    QVERIFY(QFileInfo(path(QStringLiteral("pd1.txt"))).isDir());
}

// With append set, the first call creates the file and the second adds after it, each with its own
// CR LF. A later call without append leaves only its own line.
void TextFileStoreTest::appendAddsAfterTheOldContent()
{
    const QString file = path(QStringLiteral("log.txt"));
    QVERIFY(WriteTextFileContents(QStringLiteral("one"), file, true).ok());
    QVERIFY(WriteTextFileContents(QStringLiteral("two"), file, true).ok());
    QCOMPARE(fileBytes(file), QByteArray("one\r\ntwo\r\n"));
    QVERIFY(WriteTextFileContents(QStringLiteral("three"), file, false).ok());
    QCOMPARE(fileBytes(file), QByteArray("three\r\n"));
}

// OwnerOnly tightens an existing 0644 file to 0600, and a file created from nothing also gets
// 0600.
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

// A default rewrite keeps the existing 0640 rather than giving the file a fresh mode.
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

// File_Exists is true for visible regular files, readable or not, and for links to them. A folder
// counts only with the folder option. Hidden names, pipes, dangling links and the empty path are
// false.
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
    // Owner read only, so existence must not depend on write permission.
    QVERIFY(QFile::setPermissions(path(QStringLiteral("readonly.txt")), QFileDevice::ReadOwner));
    QVERIFY(putBytes(path(QStringLiteral(".hidden.txt")), "x"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral(".folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);
    QVERIFY(QFile::link(path(QStringLiteral("pd1.txt")), path(QStringLiteral("link"))));
    QVERIFY(QFile::link(path(QStringLiteral("missing.txt")), path(QStringLiteral("dangling"))));

    // The empty row passes an empty string, not path(""), which would name the test folder itself.
    QCOMPARE(File_Exists(name.isEmpty() ? QString() : path(name), folderOption), exists);
}

// Each row leaves the owner without write permission: 0466 lets group and others write but not the
// owner, and the link row points at a 0444 target.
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

    // In the link row, file is the link and kept.txt is the target whose bytes and mode are
    // checked.
    const QString file = path(name);
    const QString target = throughALink ? path(QStringLiteral("kept.txt")) : file;
    QVERIFY(putBytes(target, "old\r\n"));
    QVERIFY(setMode(target, mode_t(mode)));
    if (throughALink)
        QVERIFY(makeLink(target, file));
    // Snapshot of the folder, to show later that the refused write left no temporary behind.
    const QStringList before = entries(m_dir->path());

    const Status written = WriteTextFileContents(QStringLiteral("new"), file, false,
                                                 ownerOnly ? FileAccess::OwnerOnly : FileAccess::Default);
    QVERIFY(!written.ok());
    QCOMPARE(written.failure().errorNumber, EACCES);
    // The message names the path the caller gave, the link in the link row, not its target.
    QCOMPARE(written.failure().message(), QStringLiteral("Could not write %1: Permission denied").arg(file));
    QCOMPARE(fileBytes(target), QByteArray("old\r\n"));
    // The target's mode is unchanged, so the store did not chmod it to get write access.
    QCOMPARE(modeOf(target), mode_t(mode));
    QCOMPARE(QFileInfo(file).isSymLink(), throughALink);
    QCOMPARE(entries(m_dir->path()), before);
}

// The link column holds relative link text, resolved from the test folder. oldMode is 0 where no
// target exists yet. The expected 0644 for a new default file holds under the umask of 022 that
// the test sets.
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
    // Only this row is a chain of two links; the second link's text is relative to the test
    // folder, where it lives.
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
    // A fixed umask makes the mode of newly created targets independent of the environment. It is
    // restored before any check, because an early return would leak it.
    const mode_t oldUmask = ::umask(022);

    const Status written = WriteTextFileContents(QStringLiteral("https://www.ebay.de/"), file, false,
                                                 name == QLatin1String("pd1.txt") ? FileAccess::OwnerOnly
                                                                                  : FileAccess::Default);
    ::umask(oldUmask);
    // The failure message is only formatted when the write failed; written converts to bool for
    // the choice.
    QVERIFY2(written.ok(), written ? "" : qPrintable(written.failure().message()));

    QVERIFY(QFileInfo(file).isSymLink());
    char held[256] = {};
    // One byte is kept free so the buffer stays zero-terminated, since readlink adds no
    // terminator.
    QVERIFY(::readlink(QFile::encodeName(file).constData(), held, sizeof held - 1) > 0);
    // The link text is unchanged, so the store wrote through the link instead of renaming a new
    // file over it.
    QCOMPARE(QByteArray(held), QFile::encodeName(link));
    QCOMPARE(fileBytes(target), QByteArray("https://www.ebay.de/\r\n"));
    QCOMPARE(modeOf(target), mode_t(newMode));
    // Nothing beside the link or the target but what was there.
    QStringList expected{name, QStringLiteral("synced")};
    if (link == QLatin1String("setInit.link"))
        expected << link;
    expected.sort();
    // The top folder holds only the link, synced and, in the chain row, the middle link; synced
    // holds only the target. No temporary may remain in either folder.
    QCOMPARE(entries(m_dir->path()), expected);
    QCOMPARE(entries(path(QStringLiteral("synced"))), QStringList{QFileInfo(target).fileName()});
}

// errorNumber 0 marks a refusal decided by the node's type, not by a system error. The size row
// writes 1048577 bytes, one over the limit, and expects EFBIG.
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
        // sun_path must hold the path and its terminating zero, so a long temporary path fails
        // here rather than overflowing strcpy.
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::strcpy(address.sun_path, native.constData());
        // bind creates the socket node at the settings file's path.
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else {
        QVERIFY(putBytes(file, QByteArray(1024 * 1024 + 1, 'x')));
    }

    const auto read = ReadTextFileContents(file);
    // Closed before the checks so that a failing QVERIFY, which returns early, does not leak the
    // descriptor.
    if (socketFd >= 0)
        ::close(socketFd);
    QVERIFY(!read.ok());
    QCOMPARE(read.failure().message(), QStringLiteral("Could not read %1: %2").arg(file, description));
    QCOMPARE(read.failure().errorNumber, errorNumber);
    // The quiet read returns an empty string for every refused node too.
    QCOMPARE(ReadTextFileContentsQuiet(file), QString());
}

// Each node is tested both directly and through a link named node. Only the folder row reports a
// system error, EISDIR with its error text; the others carry errno 0.
void TextFileStoreTest::onlyRegularFilesAreWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");     // of the node the settings file is, or links to
    QTest::addColumn<bool>("throughALink");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("errorNumber");
    const QString device = QStringLiteral("It is a device, not a settings file");
    QTest::newRow("link to a character device") << "setInit.txt" << "char" << true << device << 0;
    QTest::newRow("pd1.txt, link to a character device") << "pd1.txt" << "char" << true << device << 0;
    QTest::newRow("link to a block device") << "setHomepage.txt" << "block" << true << device << 0;
    QTest::newRow("a character device itself") << "setHomepage.txt" << "char" << false << device << 0;
    QTest::newRow("link to a named pipe") << "setInit.txt" << "fifo" << true
                                          << "It is a named pipe, not a settings file" << 0;
    QTest::newRow("a named pipe itself") << "setInit.txt" << "fifo" << false
                                         << "It is a named pipe, not a settings file" << 0;
    QTest::newRow("link to a socket") << "setHomepage.txt" << "socket" << true
                                      << "It is a socket, not a settings file" << 0;
    QTest::newRow("link to a folder") << "setInit.txt" << "folder" << true << "Is a directory" << EISDIR;
}

// The nodes are made in the test's own folder, never the system's: a
// store that renamed over them would replace only these.
void TextFileStoreTest::onlyRegularFilesAreWritten()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, throughALink);
    QFETCH(QString, description);
    QFETCH(int, errorNumber);

    const QString file = path(name);
    const QString node = throughALink ? path(QStringLiteral("node")) : file;
    const QByteArray nativeNode = QFile::encodeName(node);
    int socketFd = -1;
    if (kind == QLatin1String("char") || kind == QLatin1String("block")) {
        // The numbers of /dev/null and /dev/loop0.
        const bool isChar = kind == QLatin1String("char");
        // mknod of a device node fails for non-root users, so the row is skipped rather than
        // failed.
        if (::mknod(nativeNode.constData(), (isChar ? S_IFCHR : S_IFBLK) | 0666,
                    isChar ? makedev(1, 3) : makedev(7, 0)) != 0)
            QSKIP("device nodes can only be made as root");
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(nativeNode.constData(), 0666), 0);
    } else if (kind == QLatin1String("socket")) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketFd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(nativeNode.size()) < sizeof address.sun_path);
        std::strcpy(address.sun_path, nativeNode.constData());
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("node")));
    }
    if (throughALink)
        QVERIFY(makeLink(QStringLiteral("node"), file));
    struct stat before {};
    // lstat records the node itself, not what a link points to. Matching inode, mode and device
    // numbers afterwards prove the same node survived and nothing was renamed over it.
    QCOMPARE(::lstat(nativeNode.constData(), &before), 0);
    const QStringList entriesBefore = entries(m_dir->path());

    const Status written = WriteTextFileContents(QStringLiteral("https://www.tarnwick.com?source=program"), file,
                                                 false, name == QLatin1String("pd1.txt") ? FileAccess::OwnerOnly
                                                                                          : FileAccess::Default);
    // Closed before the checks, for the same early-return reason as in the read test.
    if (socketFd >= 0)
        ::close(socketFd);
    QVERIFY(!written.ok());
    QCOMPARE(written.failure().message(), QStringLiteral("Could not write %1: %2").arg(file, description));
    QCOMPARE(written.failure().errorNumber, errorNumber);

    // The very same node, as it was; the link still to it; nothing new beside them.
    struct stat after {};
    QCOMPARE(::lstat(nativeNode.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(QFileInfo(file).isSymLink(), throughALink);
    QCOMPARE(entries(m_dir->path()), entriesBefore);
}

// Only hidden regular files named dot, settings name, .tmp- and a suffix, aged past the threshold,
// are removed. The rows accept suffixes of one, four and seven lowercase letters and digits, and
// keep those that are empty, capitalised or eight characters long. 120 seconds counts as old, 30
// does not.
void TextFileStoreTest::onlyOurTemporariesAreRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("age"); // seconds
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");

    // The hidden temporaries of earlier versions of the program.
    QTest::newRow("old temporary of pd1.txt") << ".pd1.txt.tmp-1x9z" << 120 << "file" << true;
    QTest::newRow("old temporary of setInit.txt") << ".setInit.txt.tmp-0" << 120 << "file" << true;
    QTest::newRow("old temporary of setHomepage.txt") << ".setHomepage.txt.tmp-1z141z3" << 120 << "file" << true;
    QTest::newRow("temporary under a minute old") << ".pd1.txt.tmp-1x9z" << 30 << "file" << false;
    QTest::newRow("folder of that name") << ".setInit.txt.tmp-1x9z" << 120 << "folder" << false;
    QTest::newRow("link of that name") << ".pd1.txt.tmp-1x9z" << 120 << "link" << false;

    // A user's copies: a settings file's name and six letters, as QSaveFile
    // also names its temporary file where it cannot leave it unnamed.
    QTest::newRow("pd1.txt.backup") << "pd1.txt.backup" << 120 << "file" << false;
    QTest::newRow("setHomepage.txt.backup") << "setHomepage.txt.backup" << 120 << "file" << false;
    QTest::newRow("setInit.txt.mycopy") << "setInit.txt.mycopy" << 120 << "file" << false;
    QTest::newRow("pd1.txt.Backup") << "pd1.txt.Backup" << 120 << "file" << false;
    QTest::newRow("QSaveFile's shape") << "setInit.txt.AbCdEf" << 120 << "file" << false;
    // Near misses of the temporaries' names.
    QTest::newRow("not hidden") << "pd1.txt.tmp-1x9z" << 120 << "file" << false;
    QTest::newRow("another file's") << ".other.txt.tmp-1x9z" << 120 << "file" << false;
    QTest::newRow("nothing after tmp-") << ".pd1.txt.tmp-" << 120 << "file" << false;
    QTest::newRow("capitals after tmp-") << ".pd1.txt.tmp-ABC" << 120 << "file" << false;
    QTest::newRow("eight characters after tmp-") << ".pd1.txt.tmp-12345678" << 120 << "file" << false;
    QTest::newRow("the settings file itself") << "pd1.txt" << 120 << "file" << false;
}

void TextFileStoreTest::onlyOurTemporariesAreRemoved()
{
    QFETCH(QString, name);
    QFETCH(int, age);
    QFETCH(QString, kind);
    QFETCH(bool, removed);

    const QDateTime now = QDateTime::currentDateTime();
    const QString entry = path(name);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir->path()).mkdir(name));
    } else if (kind == QLatin1String("link")) {
        // To a file of the user's, which must stay too.
        QVERIFY(putBytes(path(QStringLiteral("notes.txt")), "mine"));
        QVERIFY(makeLink(QStringLiteral("notes.txt"), entry));
    } else {
        QVERIFY(putBytes(entry, "x"));
    }
    // Both access and modification times are set to now minus age, and the same now goes to
    // removeStaleTemporaries, so the age it sees is exact whatever the test's running time.
    const time_t modified = time_t(now.addSecs(-age).toSecsSinceEpoch());
    const timeval times[2] = {{modified, 0}, {modified, 0}};
    // lutimes dates the link itself. In the link row the target is dated too, so both look old and
    // only the entry's type can keep the link.
    QCOMPARE(::lutimes(QFile::encodeName(entry).constData(), times), 0);
    if (kind == QLatin1String("link"))
        QCOMPARE(::utimes(QFile::encodeName(path(QStringLiteral("notes.txt"))).constData(), times), 0);
    const QStringList before = entries(m_dir->path());

    // now is passed in rather than read by the store, so the 30- and 120-second rows sit firmly on
    // either side of the threshold.
    QVERIFY(removeStaleTemporaries(m_dir->path(), now).ok());

    // Exactly one entry, the named one, disappears when removed is true; everything else,
    // including notes.txt, must stay.
    QStringList expected = before;
    if (removed)
        expected.removeOne(name);
    QCOMPARE(entries(m_dir->path()), expected);
}

// Provides main without a GUI application. The moc include is needed because Q_OBJECT is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TextFileStoreTest)
#include "tst_textfilestore.moc"
