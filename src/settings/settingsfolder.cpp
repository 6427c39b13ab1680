/*
 * Picks the folder for the settings files. It uses the program's own folder when that folder is
 * outside /usr and writable both by its owner bit and for the current user. Otherwise it uses a
 * subfolder of the given config home. settingsFolder supplies the user's generic config location
 * and creates the chosen folder with mode 0700 only when it is that config subfolder; a creation
 * failure is logged, but the path is still returned.
 */
#include "settings/settingsfolder.h"

#include "settings/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool userMayWrite(const QString &folder)
{
    // Both tests must pass: the owner-write bit refuses even root, and access() judges the real
    // user's rights, read-only mounts included.
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0)
        return false;
    return ::access(native.constData(), W_OK) == 0;
}

// The file system hierarchy's read-only, shared part.
bool isSystemFolder(const QString &folder)
{
    // Links are resolved first, so a symlink into /usr counts as system; a path with no canonical
    // form is only cleaned. "/usr/lib" matches, "/usrlocal" does not.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString path = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    return path == QLatin1String("/usr") || path.startsWith(QLatin1String("/usr/"));
}

// As mkdir -p, but every folder it makes is 0700, as the XDG base directory
// rules ask of the folders a program makes for its files.
bool makeOwnerOnlyFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    // Recursion stops at the first existing folder; at the root, path() returns the folder itself,
    // which ends it.
    if (parent != folder && !makeOwnerOnlyFolder(parent))
        return false;
    // EEXIST is accepted because the folder may have appeared between the isDir check and mkdir.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST)
        return true;
    qCWarning(lcSettings).noquote() << QStringLiteral("Could not make the settings folder %1: %2")
                                           .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

QString chooseSettingsFolder(const QString &programFolder, const QString &configHome)
{
    if (!isSystemFolder(programFolder) && userMayWrite(programFolder))
        return programFolder;
    // cleanPath collapses the doubled slash: a config home of "/home/u/.config/" gives
    // "/home/u/.config/tarnwick".
    return QDir::cleanPath(configHome + QStringLiteral("/tarnwick"));
}

QString settingsFolder(const QString &programFolder)
{
    const QString folder = chooseSettingsFolder(
        programFolder, QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    // The program folder was already found writable, so only the config folder is made; the result
    // is ignored because a failure was already logged.
    if (folder != programFolder)
        makeOwnerOnlyFolder(folder);
    return folder;
}
