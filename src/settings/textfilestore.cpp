#include "settings/textfilestore.h"

#include "settings/codepage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The largest settings file the store reads. The longest text the program
// itself writes is a home address of 32767 characters, each percent-encoded
// to at most 9 bytes (under 300 KiB); a hand-made start address is far
// shorter. Anything larger is not a settings file, and reading it would only
// hold up the start.
constexpr qint64 kMaxFileSize = 1024 * 1024;

QString readFailure(const QString &path)
{
    return QStringLiteral("Could not read %1").arg(path);
}

QString writeFailure(const QString &path)
{
    return QStringLiteral("Could not write %1").arg(path);
}

// Why a file that is neither a regular one nor a folder is no settings
// file, for the user.
QString notASettingsFile(mode_t mode)
{
    QString kind = QStringLiteral("a special file");
    if (S_ISFIFO(mode))
        kind = QStringLiteral("a named pipe");
    else if (S_ISSOCK(mode))
        kind = QStringLiteral("a socket");
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        kind = QStringLiteral("a device");
    return QStringLiteral("It is %1, not a settings file").arg(kind);
}

// Only a regular file of settings size is read: a pipe would block, a device
// would never end, a huge file would fill the memory.
std::optional<Failure> unreadable(const QString &path, const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return Failure::fromErrno(readFailure(path), EISDIR);
    if (!S_ISREG(st.st_mode))
        return Failure{readFailure(path), notASettingsFile(st.st_mode)};
    if (st.st_size > kMaxFileSize)
        return Failure{readFailure(path),
                       QStringLiteral("%1 (%2 bytes; a settings file holds at most %3)")
                           .arg(QString::fromLocal8Bit(std::strerror(EFBIG)))
                           .arg(qint64(st.st_size))
                           .arg(kMaxFileSize),
                       EFBIG};
    return std::nullopt;
}

// POSIX, not QFile: QFile cannot open without blocking on a pipe (no
// O_NONBLOCK), and neither QFile nor QFileInfo keeps the error number that a
// failure carries.
Result<QByteArray> readAllBytes(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Looked at before opening, so that no device or pipe is opened at all;
    // looked at again through the open file, which cannot have changed.
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return Failure::fromErrno(readFailure(path), errno);
    if (auto failure = unreadable(path, st))
        return *failure;

    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Failure::fromErrno(readFailure(path), errno);

    auto fail = [&](Failure failure) {
        ::close(fd);
        return failure;
    };

    if (::fstat(fd, &st) != 0)
        return fail(Failure::fromErrno(readFailure(path), errno));
    if (auto failure = unreadable(path, st))
        return fail(*failure);

    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(Failure::fromErrno(readFailure(path), errno));
        }
        bytes.append(buffer, n);
        // A file that grows while it is read stops at the bound too.
        if (bytes.size() > kMaxFileSize) {
            st.st_size = bytes.size();
            return fail(*unreadable(path, st));
        }
    }
    if (::close(fd) != 0)
        return Failure::fromErrno(readFailure(path), errno);
    return bytes;
}

// The failure of a QSaveFile step. Qt keeps no error number, but errno still
// holds the failed call's when Qt's text is that call's description.
Failure saveFailure(const QString &path, const QSaveFile &file, int error)
{
    const QString system = error ? QString::fromLocal8Bit(std::strerror(error)) : QString();
    if (!system.isEmpty() && file.errorString().contains(system))
        return Failure::fromErrno(writeFailure(path), error);
    return Failure{writeFailure(path), file.errorString(), 0};
}

// QSaveFile makes the new content durable but not the rename in the folder.
void syncFolderOf(const QString &file)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The hidden ".<name>.tmp-<base 36>" temporaries of a save by earlier
// versions of the program: a name that no person gives a file. QSaveFile's
// own "<name>.XXXXXX" is left alone: six random letters may as well be a
// user's "pd1.txt.backup". (It exists only where the file system cannot
// make an unnamed temporary file, or for the moment before the rename.)
bool isOurTemporary(const QString &fileName)
{
    // Plain string work: a regular expression here would load PCRE at every start.
    for (const char *name : {settingsfiles::kServiceStart, settingsfiles::kAuctionStart, settingsfiles::kCredentials}) {
        const QString prefix = QLatin1Char('.') + QLatin1String(name) + QLatin1String(".tmp-");
        if (!fileName.startsWith(prefix))
            continue;
        const QStringView suffix = QStringView(fileName).mid(prefix.size());
        return !suffix.isEmpty() && suffix.size() <= 7
            && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
                   return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
               });
    }
    return false;
}

} // namespace

QString settingsFilePath(const QString &folder, const QString &fileName)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + fileName;
    return folder + QLatin1Char('/') + fileName;
}

Result<QString> ReadTextFileContents(const QString &path)
{
    auto bytes = readAllBytes(path);
    if (!bytes)
        return bytes.failure();
    return cp1252::decode(bytes.value());
}

QString ReadTextFileContentsQuiet(const QString &path)
{
    return ReadTextFileContents(path).valueOr(QString());
}

Status WriteTextFileContents(const QString &text, const QString &path, bool append, FileAccess access)
{
    if (path.isEmpty())
        return Failure::fromErrno(writeFailure(path), ENOENT);

    // Through a link, the file concerned is its target. stat() follows the
    // links and reports why a path cannot be looked at (a loop, a file in a
    // folder's place) with the error number QFileInfo would not keep; a link
    // to nowhere gets its target created.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return Failure::fromErrno(writeFailure(path), errno);
    if (exists && S_ISDIR(st.st_mode))
        return Failure::fromErrno(writeFailure(path), EISDIR);
    // The save renames a new file over its target: over a device, a pipe
    // or a socket (a link to /dev/null, say) that would replace the node
    // itself, which root may do.
    if (exists && !S_ISREG(st.st_mode))
        return Failure{writeFailure(path), notASettingsFile(st.st_mode)};
    // A file its owner may not write is the user's word that it stays as it
    // is, also for root, whom access() would let through.
    if (exists && (!(st.st_mode & S_IWUSR) || !QFileInfo(path).isWritable()))
        return Failure::fromErrno(writeFailure(path), EACCES);

    QByteArray content;
    if (append) {
        auto old = readAllBytes(path);
        if (old)
            content = old.value();
        else if (old.failure().errorNumber != ENOENT)
            return Failure{writeFailure(path), old.failure().description, old.failure().errorNumber};
    }
    content += cp1252::encode(text);
    content += "\r\n";

    // QSaveFile writes a temporary file beside the link's target and renames
    // it over the target at commit; a rewritten file keeps its mode.
    // Unbuffered, so that a failed write is seen, with its errno, here.
    QSaveFile file(path);
    // Where the file system cannot make an unnamed temporary file, QSaveFile
    // names it at once, with the umask's mode for a new file: a secret's must
    // be owner-only from its creation, not only from the chmod below.
    const bool ownerOnly = access == FileAccess::OwnerOnly;
    const mode_t umaskBefore = ownerOnly ? ::umask(077) : 0;
    errno = 0;
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const int openError = errno;
    if (ownerOnly)
        ::umask(umaskBefore);
    if (!opened)
        return saveFailure(path, file, openError);

    auto fail = [&](int error) {
        Failure failure = saveFailure(path, file, error);
        file.cancelWriting();
        return failure;
    };

    // A secret is owner-only whatever the old file or the umask said, before
    // a byte of it is written.
    if (ownerOnly) {
        errno = 0;
        if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return fail(errno);
    }
    for (qsizetype written = 0; written < content.size();) {
        errno = 0;
        const qint64 n = file.write(content.constData() + written, content.size() - written);
        if (n <= 0)
            return fail(errno);
        written += n;
    }
    // QSaveFile flushes to disk but ignores a failure to do so; a new file
    // that may not be on the disk must not replace the old one.
    if (::fdatasync(file.handle()) != 0) {
        const int error = errno;
        file.cancelWriting();
        return Failure::fromErrno(writeFailure(path), error);
    }
    errno = 0;
    if (!file.commit())
        return saveFailure(path, file, errno);
    syncFolderOf(QFileInfo(path).canonicalFilePath());
    return {};
}

Status removeStaleTemporaries(const QString &folder, const QDateTime &now)
{
    // Younger ones may be a save in progress of such a version.
    const QDateTime staleBefore = now.addSecs(-60);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    Status result;
    for (const QFileInfo &entry : entries) {
        if (!isOurTemporary(entry.fileName()) || entry.lastModified() >= staleBefore)
            continue;
        QFile stale(entry.filePath());
        if (!stale.remove() && result)
            result = Failure{QStringLiteral("Could not remove %1").arg(entry.filePath()), stale.errorString()};
    }
    return result;
}

bool File_Exists(const QString &path, bool folderOption)
{
    if (path.isEmpty())
        return false;
    // Through links, as the reads and writes go; a pipe or a device is no file.
    const QFileInfo info(path);
    if (info.fileName().startsWith(QLatin1Char('.')))
        return false;
    return info.isFile() || (folderOption && info.isDir());
}
