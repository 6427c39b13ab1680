#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLockFile;
class QWebEngineProfile;
class ServiceRequestGuard;

// The one browser profile that both panes share: named and on disk, so that
// cookies and the cache survive a restart. A Chromium profile is not safe for
// two processes at once: a copy that finds it locked (by a copy that a later
// start could not reach, on another machine say) gets a private
// (off-the-record) profile instead.
//
// Destroy every page of the profile before the profile itself. Its end waits,
// the event loop running, until the engine has written the profile to disk.
class BrowserProfile
{
public:
    // storageRoot: the folder that holds the profile and its lock, normally
    // the user's data folder for this program. Why the profile falls back to
    // a private one is a warning of tarnwick.profile.
    explicit BrowserProfile(const QString &storageRoot);
    ~BrowserProfile();

    BrowserProfile(const BrowserProfile &) = delete;
    BrowserProfile &operator=(const BrowserProfile &) = delete;

    QWebEngineProfile *profile() const { return m_profile.get(); }
    bool isPrivate() const;
    // Why this copy browses with a private profile, for the user; empty when
    // it has the one on disk.
    QString fallbackNotice() const { return m_fallbackNotice; }

    // Refuses requests to the service that pages of other sites start, and
    // keeps the service's cookies from requests under their pages (see
    // ServiceRequestGuard). serviceRoot: scheme and host of the service.
    void protectService(const QString &serviceRoot);

    // AppDataLocation; needs the application's names set.
    static QString defaultStorageRoot();

private:
    std::unique_ptr<QLockFile> m_lock;
    // Outlives the profile that calls it.
    std::unique_ptr<ServiceRequestGuard> m_guard;
    std::unique_ptr<QWebEngineProfile> m_profile;
    QString m_fallbackNotice;
};
