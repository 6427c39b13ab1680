#include "shell/pane/servicerequestguard.h"

#include <QTimer>
#include <QVariant>
#include <QWebEngineCookieStore>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// Where the profile keeps its guard for the pages' watches to find.
constexpr char kGuardProperty[] = "tarnwick.serviceRequestGuard";

// Enough for the top-level requests that can be waiting for their answer at
// once; an older one that redirects counts as unknown.
constexpr qsizetype kHopsRemembered = 32;

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    return -1;
}

bool isSafeMethod(const QByteArray &method)
{
    return method == "GET" || method == "HEAD";
}

QUrl withoutFragment(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment);
}

// The service's form addresses, below its root. Its server takes a path
// without regard to letter case, with doubled slashes, and with more after
// the script's name (path information, parameters).
constexpr QLatin1StringView kServiceForms[] = {QLatin1StringView("/cl/supdate.cfm"),
                                               QLatin1StringView("/cl/logincheck.cfm")};

bool isFormPath(const QUrl &url)
{
    QString path = url.path(QUrl::FullyDecoded).toLower();
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    for (const QLatin1StringView form : kServiceForms) {
        if (path.startsWith(form))
            return true;
    }
    return false;
}

} // namespace

WebOrigin::WebOrigin(const QUrl &url)
{
    // The ASCII form of the name, as it goes on the wire.
    QString host = url.host(QUrl::FullyEncoded).toLower();
    while (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (!url.isValid() || host.isEmpty())
        return;
    m_scheme = url.scheme().toLower();
    // A WebSocket's handshake goes to the same server, with its cookies.
    if (m_scheme == QLatin1String("ws"))
        m_scheme = QStringLiteral("http");
    else if (m_scheme == QLatin1String("wss"))
        m_scheme = QStringLiteral("https");
    m_host = host;
    m_port = url.port(defaultPort(m_scheme));
}

// Refuses a page's redirect into the service before the engine follows it:
// at the top, when the request it answers could not itself have gone to the
// service; in a frame, under another site's page.
class ServiceRequestGuard::NavigationWatch final : public QObject
{
public:
    explicit NavigationWatch(QWebEnginePage *page) : QObject(page), m_page(page)
    {
        connect(page, &QWebEnginePage::navigationRequested, this,
                [this](QWebEngineNavigationRequest &request) { check(request); });
    }

private:
    void check(QWebEngineNavigationRequest &request)
    {
        const ServiceRequestGuard *guard = ServiceRequestGuard::of(m_page->profile());
        const QUrl url = request.url();
        const bool intoService = guard && request.navigationType() == QWebEngineNavigationRequest::RedirectNavigation
            && guard->isService(url);
        const bool intoForm = intoService && guard->isServiceForm(url);
        if (!request.isMainFrame()) {
            // A frame of another site's page is not let into the service by
            // its server either, and no frame into the form addresses.
            if (intoForm || (intoService && !guard->isService(m_page->url())))
                request.reject();
            return;
        }
        if (intoForm && !guard->isService(m_hop)) {
            // Not opened anew either: there, even a link acts.
            request.reject();
            return;
        }
        if (intoService && !guard->mayRedirectToService(m_hop)) {
            // The hop itself could be a form sent on (307, 308): not taken.
            // Opened anew, the address comes as from a link, without a form.
            request.reject();
            QTimer::singleShot(0, m_page, [page = m_page, url] { page->load(url); });
            return;
        }
        m_hop = withoutFragment(url);
    }

    QWebEnginePage *const m_page;
    // The address the page's top-level navigation now asks for.
    QUrl m_hop;
};

ServiceRequestGuard::ServiceRequestGuard(const QUrl &serviceRoot, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_service(serviceRoot)
{
}

void ServiceRequestGuard::protect(QWebEngineProfile &profile)
{
    profile.setProperty(kGuardProperty, QVariant::fromValue<QObject *>(this));
    profile.setUrlRequestInterceptor(this);
    // A request under another site's page (a subresource or a frame, also
    // after a redirect that the interceptor only hears of once the engine has
    // followed it) gets none of the service's cookies. Called on the engine's
    // own threads, the filter reads nothing but its copy of the origin.
    auto keepCookies = [service = m_service](const QWebEngineCookieStore::FilterRequest &request) {
        return WebOrigin(request.origin) != service || WebOrigin(request.firstPartyUrl) == service;
    };
    if (m_service.isValid())
        profile.cookieStore()->setCookieFilter(keepCookies);
    else
        profile.cookieStore()->setCookieFilter(nullptr);
}

void ServiceRequestGuard::watchNavigations(QWebEnginePage *page)
{
    new NavigationWatch(page);
}

ServiceRequestGuard *ServiceRequestGuard::of(const QWebEngineProfile *profile)
{
    return profile ? qobject_cast<ServiceRequestGuard *>(profile->property(kGuardProperty).value<QObject *>())
                   : nullptr;
}

bool ServiceRequestGuard::isService(const QUrl &url) const
{
    return WebOrigin(url) == m_service;
}

bool ServiceRequestGuard::isServiceForm(const QUrl &url) const
{
    return isService(url) && isFormPath(url);
}

bool ServiceRequestGuard::mayOpenLink(const QWebEngineProfile *profile, const QUrl &url)
{
    const ServiceRequestGuard *guard = of(profile);
    return !guard || !guard->isServiceForm(url);
}

void ServiceRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!m_service.isValid())
        return;
    const bool topLevel = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    const bool safeMethod = isSafeMethod(info.requestMethod());
    // The program's own requests have no initiator, and neither have those of
    // a page with an opaque origin; only the program's come typed, from the
    // history or as a reload. A redirect keeps the first request's initiator
    // and kind.
    const QWebEngineUrlRequestInfo::NavigationType kind = info.navigationType();
    const bool byProgram = info.initiator().isEmpty() && topLevel
        && (kind == QWebEngineUrlRequestInfo::NavigationTypeTyped
            || kind == QWebEngineUrlRequestInfo::NavigationTypeBackForward
            || kind == QWebEngineUrlRequestInfo::NavigationTypeReload);
    const bool trusted = byProgram || isService(info.initiator());
    if (topLevel)
        remember(info.requestUrl(), trusted || safeMethod);
    if (!isService(info.requestUrl()) || trusted || (topLevel && safeMethod && !isServiceForm(info.requestUrl())))
        return;
    info.block(true);
}

bool ServiceRequestGuard::mayRedirectToService(const QUrl &from) const
{
    for (auto hop = m_hops.crbegin(); hop != m_hops.crend(); ++hop) {
        if (hop->url == from)
            return hop->mayRedirectToService;
    }
    return false;
}

void ServiceRequestGuard::remember(const QUrl &url, bool mayRedirectToService)
{
    const QUrl hop = withoutFragment(url);
    m_hops.removeIf([&hop](const Hop &known) { return known.url == hop; });
    m_hops.append({hop, mayRedirectToService});
    if (m_hops.size() > kHopsRemembered)
        m_hops.removeFirst();
}
