#include "shell/pane/browserprofile.h"

#include "shell/pane/servicerequestguard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>
#include <QSysInfo>
#include <QWebEngineProfile>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

Q_LOGGING_CATEGORY(lcProfile, "tarnwick.profile")

// Why the profile cannot be ours, for the user.
QString lockFailureReason(const QString &storageRoot, const std::error_code &madeError, const QLockFile &lock)
{
    const QString folder = QDir::toNativeSeparators(storageRoot);
    const QLockFile::LockError error = lock.error();
    if (error == QLockFile::LockFailedError) {
        // A copy on another machine that shares this home folder, or one
        // that ended there without removing its lock: this machine cannot
        // tell which, so it says where to look.
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock.getLockInfo(&pid, &host, &application) && !host.isEmpty() && host != QSysInfo::machineHostName())
            return QCoreApplication::translate("BrowserProfile",
                                               "Another copy of Tarnwick Auction Sniper is running on %1 (or "
                                               "ended there without removing %2)")
                .arg(host, QDir::toNativeSeparators(QDir(storageRoot).filePath(QStringLiteral("profile.lock"))));
        return QCoreApplication::translate("BrowserProfile", "Another copy of Tarnwick Auction Sniper is running");
    }
    if (madeError)
        return QCoreApplication::translate("BrowserProfile", "The browser profile folder %1 cannot be made (%2)")
            .arg(folder, QString::fromLocal8Bit(madeError.message()));
    if (error == QLockFile::PermissionError)
        return QCoreApplication::translate("BrowserProfile", "The browser profile folder %1 cannot be used (permission denied)").arg(folder);
    return QCoreApplication::translate("BrowserProfile", "The browser profile folder %1 cannot be used (its lock file cannot be made)").arg(folder);
}

// Whether this process holds a file in one of the folders open.
bool holdsFileIn(const QStringList &folders)
{
    const QFileInfoList open =
        QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &descriptor : open) {
        const QString file = descriptor.symLinkTarget();
        for (const QString &folder : folders) {
            if (!folder.isEmpty() && file.startsWith(folder + QLatin1Char('/')))
                return true;
        }
    }
    return false;
}

// Qt WebEngine 6.4 closes a profile's network side (and with it writes the
// cookies that the sign-in set) on threads of its own, a few dozen
// milliseconds after the profile object is gone, and the process does not
// wait for it: a program that ends at once loses them now and then, more
// often while pages still load. So the profile counts as written once the
// engine holds none of its files open. Bounded, should a later engine keep
// one open for good.
void waitUntilTheEngineLetsGo(const QStringList &folders)
{
    const QDeadlineTimer deadline(std::chrono::seconds(2));
    while (holdsFileIn(folders) && !deadline.hasExpired()) {
        // The engine's own tasks on this thread run in the event loop.
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

} // namespace

BrowserProfile::BrowserProfile(const QString &storageRoot)
{
    // QDir::mkpath would not say why it failed.
    std::error_code madeError;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(storageRoot).toStdString()),
                                        madeError);
    auto lock = std::make_unique<QLockFile>(QDir(storageRoot).filePath(QStringLiteral("profile.lock")));
    // Held for the whole run: only a lock whose process has died is stale.
    lock->setStaleLockTime(0);

    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("tarnwick"));
        m_profile->setPersistentStoragePath(QDir(storageRoot).filePath(QStringLiteral("profile")));
        m_profile->setCachePath(QDir(storageRoot).filePath(QStringLiteral("cache")));
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    } else {
        m_fallbackNotice = lockFailureReason(storageRoot, madeError, *lock)
            + QCoreApplication::translate("BrowserProfile", ": this copy uses a private browser profile, so its "
                                                            "sign-in and cookies are not kept.");
        qCWarning(lcProfile).noquote() << m_fallbackNotice;
        m_profile = std::make_unique<QWebEngineProfile>();
    }
    m_profile->setDownloadPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

BrowserProfile::~BrowserProfile()
{
    if (m_profile->isOffTheRecord())
        return;
    // As the system names the open files: no link on the way.
    const QStringList folders{QFileInfo(m_profile->persistentStoragePath()).canonicalFilePath(),
                              QFileInfo(m_profile->cachePath()).canonicalFilePath()};
    m_profile.reset();
    waitUntilTheEngineLetsGo(folders);
}

void BrowserProfile::protectService(const QString &serviceRoot)
{
    auto guard = std::make_unique<ServiceRequestGuard>(QUrl(serviceRoot));
    guard->protect(*m_profile);
    // Only now that the new one stands in its place.
    m_guard = std::move(guard);
}

bool BrowserProfile::isPrivate() const
{
    return m_profile->isOffTheRecord();
}

QString BrowserProfile::defaultStorageRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
