#include "settings/textfilestore.h"

#include "settings/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString readFailure(const QString &path)
{
    return QStringLiteral("Could not read %1").arg(path);
}

QString writeFailure(const QString &path)
{
    return QStringLiteral("Could not write %1").arg(path);
}

Result<QByteArray> readAllBytes(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure::fromErrno(readFailure(path), errno);

    auto fail = [&](int error) {
        ::close(fd);
        return Failure::fromErrno(readFailure(path), error);
    };

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(errno);
    if (S_ISDIR(st.st_mode))
        return fail(EISDIR);

    QByteArray bytes;
    bytes.reserve(st.st_size > 0 ? qsizetype(st.st_size) : 0);
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        bytes.append(buffer, n);
    }
    if (::close(fd) != 0)
        return Failure::fromErrno(readFailure(path), errno);
    return bytes;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : path.left(slash == 0 ? 1 : slash);
}

// Creates a hidden temporary file beside the target, so that the final
// rename stays within one file system.
int createTemporary(const QByteArray &target, mode_t mode, QByteArray *tempPath)
{
    const QByteArray dir = folderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = dir + (dir.endsWith('/') ? "" : "/") + '.' + base + ".tmp-"
            + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *tempPath = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void syncFolderOf(const QByteArray &target)
{
    const int fd = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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
    const QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return Failure::fromErrno(writeFailure(path), ENOENT);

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

    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return Failure::fromErrno(writeFailure(path), EISDIR);

    const bool ownerOnly = access == FileAccess::OwnerOnly;
    QByteArray tempPath;
    const int fd = createTemporary(target, ownerOnly ? 0600 : 0666, &tempPath);
    if (fd < 0)
        return Failure::fromErrno(writeFailure(path), errno);

    auto fail = [&](int error, bool open) {
        if (open)
            ::close(fd);
        ::unlink(tempPath.constData());
        return Failure::fromErrno(writeFailure(path), error);
    };

    // A rewritten file keeps its mode; a secret is owner-only whatever the
    // old file or the umask said.
    if (ownerOnly || exists) {
        const mode_t mode = ownerOnly ? mode_t(0600) : mode_t(st.st_mode & 07777);
        if (::fchmod(fd, mode) != 0)
            return fail(errno, true);
    }
    if (!writeAll(fd, content) || ::fsync(fd) != 0)
        return fail(errno, true);
    if (::close(fd) != 0)
        return fail(errno, false);
    if (::rename(tempPath.constData(), target.constData()) != 0)
        return fail(errno, false);
    syncFolderOf(target);
    return {};
}

bool File_Exists(const QString &path, bool folderOption)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) || (folderOption && S_ISDIR(st.st_mode));
}
