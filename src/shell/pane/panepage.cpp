#include "shell/pane/panepage.h"

#include "shell/pane/framereporter.h"
#include "shell/pane/methodwatch.h"
#include "shell/pane/servicerequestguard.h"

#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

#include <utility>

PanePage::PanePage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent), m_methods(new MethodWatch(this)), m_frames(new FrameReporter(this))
{
    connect(this, &QWebEnginePage::certificateError, this,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    // A window that a script opens without the user's click is refused,
    // as by any browser's pop-up blocker.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    connect(m_frames, &FrameReporter::frameArrived, this, &PanePage::frameArrived);
    connect(m_frames, &FrameReporter::frameCompleted, this, &PanePage::frameCompleted);
    // A page that reloads itself may do so before its load has ended: by
    // then its document is the entry shown, even at the same address.
    connect(m_frames, &FrameReporter::pageArrived, this, &PanePage::entryCommitted);
    // Every page, also one that a new window brings in.
    ServiceRequestGuard::watchNavigations(this);
}

void PanePage::entryCommitted()
{
    m_methods->entryCommitted();
    m_resendConfirmed = false;
    m_reloadingWithoutForm = false;
}

bool PanePage::entryPosted() const
{
    return m_methods->entryPosted();
}

void PanePage::resend()
{
    if (!m_methods->reloadSendsForm())
        return;
    m_resendConfirmed = true;
    triggerAction(QWebEnginePage::Reload);
}

void PanePage::takeInNewWindow(QWebEngineNewWindowRequest &request)
{
    // The engine tells a link from a form only once the new window goes
    // somewhere, so a page of our own takes the window in to hear where.
    delete m_opening;
    auto *opening = new PanePage(profile(), this);
    m_opening = opening;
    opening->m_opener = this;
    request.openIn(opening);
    // One that goes nowhere is not kept.
    QTimer::singleShot(kOpeningTimeoutMs, opening, [opening] {
        if (PanePage *opener = std::exchange(opening->m_opener, nullptr)) {
            opener->m_opening = nullptr;
            opening->deleteLater();
        }
    });
}

// Whether the page that took in a new window goes ahead with its first
// navigation.
bool PanePage::takeOpening(PanePage *opening, const QUrl &url, bool form)
{
    m_opening = nullptr;
    if (form) {
        // A form arrives whole, method, body and headers: its page takes the
        // place of this one.
        Q_EMIT formOpened(opening);
        return true;
    }
    opening->deleteLater();
    // A link is a navigation of the pane, with this page in its history.
    // Only web addresses: the engine would let the program open what the
    // page itself may not (local files, data). Opened by the program, the
    // link would go out in its name: not to the service's form addresses.
    const QString scheme = url.scheme();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && ServiceRequestGuard::mayOpenLink(profile(), url))
        Q_EMIT linkOpened(url);
    return false;
}

// Every reload passes here. The user's own (a menu, a toolbar, the page's
// menu) sends a form again only on a yes; the page's own (a script, a timed
// refresh) loads the address without the form, as browsers do with a timed
// refresh, and never asks: a page that reloads itself must not be able to
// hold the user with a question.
bool PanePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (PanePage *opener = std::exchange(m_opener, nullptr);
        opener && !opener->takeOpening(this, url, type == NavigationTypeFormSubmitted))
        return false;
    const bool userReload = type == NavigationTypeReload;
    // location.reload(), history.go(0) and a timed refresh come as a
    // redirect of the page to its own address, also while it loads.
    const bool pageReload = type == NavigationTypeRedirect && url == this->url();
    const bool posted = m_methods->reloadSendsForm();
    if (posted && userReload) {
        if (std::exchange(m_resendConfirmed, false))
            return true;
        Q_EMIT resendAsked();
        return false;
    }
    if (posted && pageReload) {
        if (!std::exchange(m_reloadingWithoutForm, true)) {
            // Not from inside the engine's own decision.
            QTimer::singleShot(0, this, [this, url] {
                if (m_reloadingWithoutForm)
                    load(url);
            });
        }
        return false;
    }
    m_methods->navigationAccepted(type == NavigationTypeRedirect);
    return true;
}

void PanePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                        const QString &source)
{
    if (!m_frames->take(message))
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

void PanePage::javaScriptAlert(const QUrl &origin, const QString &message)
{
    if (!m_silent)
        QWebEnginePage::javaScriptAlert(origin, message);
}

bool PanePage::javaScriptConfirm(const QUrl &origin, const QString &message)
{
    return m_silent ? false : QWebEnginePage::javaScriptConfirm(origin, message);
}

bool PanePage::javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultValue,
                                QString *result)
{
    return m_silent ? false : QWebEnginePage::javaScriptPrompt(origin, message, defaultValue, result);
}
