#pragma once

#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// Keeps pages of other sites from acting in the user's name at the sniping
// service. The engine sends the service's cookies along with a form that a
// page of another site posts to the service (cookies set without SameSite
// are allowed on such posts for two minutes), so a hostile auction page could
// place snipes. Such requests are refused before they leave: whatever a page
// of another host starts towards the service's host, except following a
// plain link to it. The program's own sign-in and snipe, addresses the user
// types, and the service's own pages are let through.
class ServiceRequestGuard final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit ServiceRequestGuard(const QUrl &serviceRoot, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QString m_serviceHost;
};
