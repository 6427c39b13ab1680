#include "shell/browserprofile.h"

#include "shell/servicerequestguard.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QWebEngineProfile>

BrowserProfile::BrowserProfile(const QString &storageRoot, const Warn &warn)
{
    QDir().mkpath(storageRoot);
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
        if (warn)
            warn(QStringLiteral("Another copy of Tarnwick Auction Sniper is running: this one uses a "
                                "private browser profile, so its sign-in and cookies are not kept."));
        m_profile = std::make_unique<QWebEngineProfile>();
    }
    m_profile->setDownloadPath(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
}

BrowserProfile::~BrowserProfile() = default;

void BrowserProfile::protectService(const QString &serviceRoot)
{
    m_profile->setUrlRequestInterceptor(nullptr);
    m_guard = std::make_unique<ServiceRequestGuard>(QUrl(serviceRoot));
    m_profile->setUrlRequestInterceptor(m_guard.get());
}

bool BrowserProfile::isPrivate() const
{
    return m_profile->isOffTheRecord();
}

QString BrowserProfile::defaultStorageRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}
