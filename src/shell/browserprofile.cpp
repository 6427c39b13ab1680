/*
 * Sets up the web engine profile for one run. The storage root is created, then a lock file in it
 * is tried once without waiting. Holding the lock gives a persistent named profile, with storage
 * and cache under the root and cookies kept. Losing it gives an off-the-record profile and one
 * warning explaining why. protectService installs a ServiceRequestGuard on whichever profile was
 * made, and isPrivate reports which branch ran.
 */
#include "shell/browserprofile.h"

#include "shell/servicerequestguard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QWebEngineProfile>

#include <filesystem>
#include <system_error>

namespace {

Q_LOGGING_CATEGORY(lcProfile, "tarnwick.profile")

// Why the profile cannot be ours, for the user.
QString lockFailureReason(const QString &storageRoot, const std::error_code &madeError, QLockFile::LockError error)
{
    const QString folder = QDir::toNativeSeparators(storageRoot);
    // Checked first: a lock held by a live process means another copy is running, whatever else
    // went wrong.
    if (error == QLockFile::LockFailedError)
        return QCoreApplication::translate("BrowserProfile", "Another copy of Tarnwick Auction Sniper is running");
    if (madeError)
        return QCoreApplication::translate("BrowserProfile", "The browser profile folder %1 cannot be made (%2)")
            .arg(folder, QString::fromLocal8Bit(madeError.message()));
    if (error == QLockFile::PermissionError)
        return QCoreApplication::translate("BrowserProfile", "The browser profile folder %1 cannot be used (permission denied)").arg(folder);
    return QCoreApplication::translate("BrowserProfile", "The browser profile folder %1 cannot be used (its lock file cannot be made)").arg(folder);
}

} // namespace

BrowserProfile::BrowserProfile(const QString &storageRoot)
{
    // QDir::mkpath would not say why it failed.
    std::error_code madeError;
    // A failure is only recorded here; the lock attempt below still runs, and if it also fails,
    // the recorded error becomes the reason given.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(storageRoot).toStdString()),
                                        madeError);
    auto lock = std::make_unique<QLockFile>(QDir(storageRoot).filePath(QStringLiteral("profile.lock")));
    // Held for the whole run: only a lock whose process has died is stale.
    lock->setStaleLockTime(0);

    // A timeout of 0 tries once and returns at once instead of waiting for another copy to exit.
    if (lock->tryLock(0)) {
        // Moving the lock into the member keeps it held until this BrowserProfile is destroyed.
        m_lock = std::move(lock);
        m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("tarnwick"));
        m_profile->setPersistentStoragePath(QDir(storageRoot).filePath(QStringLiteral("profile")));
        m_profile->setCachePath(QDir(storageRoot).filePath(QStringLiteral("cache")));
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    } else {
        qCWarning(lcProfile).noquote()
            << lockFailureReason(storageRoot, madeError, lock->error())
                   + QCoreApplication::translate("BrowserProfile", ": this copy uses a private browser profile, so its sign-in and cookies are "
                                    "not kept.");
        // A default-constructed QWebEngineProfile is off the record, which is what isPrivate
        // reports.
        m_profile = std::make_unique<QWebEngineProfile>();
    }
    // Set after either branch, so both the persistent and the private profile download to the
    // user's download folder.
    m_profile->setDownloadPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

BrowserProfile::~BrowserProfile() = default;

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
