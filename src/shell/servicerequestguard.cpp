#include "shell/servicerequestguard.h"

ServiceRequestGuard::ServiceRequestGuard(const QUrl &serviceRoot, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_serviceHost(serviceRoot.host())
{
}

void ServiceRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (m_serviceHost.isEmpty() || info.requestUrl().host() != m_serviceHost)
        return;
    // No initiator: the program itself or the user's own typing, history or reload.
    const QUrl initiator = info.initiator();
    if (initiator.isEmpty() || initiator.host() == m_serviceHost)
        return;
    // A top-level GET, as following a link, still arrives signed in, as
    // browsers allow for cookies without SameSite; it carries no form.
    const bool followsLink = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        && info.requestMethod() == "GET";
    if (!followsLink)
        info.block(true);
}
