#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

class QWebEnginePage;
class QWebEngineProfile;

// The origin of an address (scheme, host and port) as a server sees it: letter
// case, a trailing dot on the host name, a port given although it is the
// scheme's default, and a name written in Unicode or in its ASCII (IDNA) form
// make no difference; ws and wss stand for http and https.
class WebOrigin
{
public:
    WebOrigin() = default;
    explicit WebOrigin(const QUrl &url);

    // False for an address without a host, and for an opaque origin (a
    // sandboxed page's or a data: frame's, which the engine hands over empty).
    bool isValid() const { return !m_host.isEmpty(); }

    // An origin that is not valid is the same as none, not even itself.
    friend bool operator==(const WebOrigin &a, const WebOrigin &b)
    {
        return a.isValid() && a.m_scheme == b.m_scheme && a.m_host == b.m_host && a.m_port == b.m_port;
    }

private:
    QString m_scheme;
    QString m_host;
    int m_port = -1;
};

// Keeps pages of other sites from acting at the sniping service in the user's
// name. The engine alone would send the service's cookies (set without
// SameSite) along with a form that another site posts there within minutes of
// the sign-in, and with anything the service's host sends from another port.
// Instead, a request to the service's origin goes out with the user's session
// only when the program started it (the sign-in, a snipe, an address the user
// typed, a menu or toolbar command, Back, Forward and Refresh) or a page of the
// service itself did; anything else that could change something there (a
// method other than GET and HEAD, or a request that is not a top-level
// navigation) is refused. A link from another site to the service still opens,
// as in any browser, but not to the service's two form addresses (the snipe's
// and the sign-in's), which read their fields from the query string as well:
// there, whatever another site's page starts is refused, by any method and
// route.
//
// Every hop of a redirect is checked. The interceptor hears of a hop only once
// the engine has followed it, so a page's or a frame's redirect into the
// service is checked before (see watchNavigations), and a script's, which
// only the interceptor sees, carries none of the service's cookies under
// another site's page. Only the service's own server may redirect a page
// into its form addresses; nothing may redirect a frame there, since the
// engine does not say whose the frame is.
class ServiceRequestGuard final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // serviceRoot: scheme and host of the service. Guards nothing when it
    // names no host.
    explicit ServiceRequestGuard(const QUrl &serviceRoot, QObject *parent = nullptr);

    // Becomes the profile's request interceptor and cookie filter. The guard
    // must outlive the profile.
    void protect(QWebEngineProfile &profile);

    // Follows the page's navigations, so that a redirect into the service
    // that the request it answers could not have made is refused before the
    // engine follows it; at the top, its address is then opened as a link
    // would open it. Call once for each page, on a profile protected or not.
    static void watchNavigations(QWebEnginePage *page);

    // Whether a link that a page opens in a new window may go to the address.
    // The engine does not tell which page or frame opened it, so it is
    // refused at the service's form addresses.
    static bool mayOpenLink(const QWebEngineProfile *profile, const QUrl &url);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    class NavigationWatch;

    static ServiceRequestGuard *of(const QWebEngineProfile *profile);
    bool isService(const QUrl &url) const;
    // One of the service's two form addresses, as its server would take it.
    bool isServiceForm(const QUrl &url) const;
    // Whether a redirect of the top-level request to `from` may go on into
    // the service: unknown requests may not.
    bool mayRedirectToService(const QUrl &from) const;
    void remember(const QUrl &url, bool mayRedirectToService);

    WebOrigin m_service;
    // The latest top-level requests, newest last.
    struct Hop
    {
        QUrl url;
        bool mayRedirectToService = false;
    };
    QList<Hop> m_hops;
};
