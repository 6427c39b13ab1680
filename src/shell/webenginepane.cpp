#include "shell/webenginepane.h"

#include "shell/downloads.h"
#include "shell/linkmenu.h"
#include "shell/resendbar.h"
#include "shell/servicerequestguard.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <csignal>
#include <utility>

namespace {

QString crashedNotice()
{
    return QCoreApplication::translate("WebEnginePane", "This page stopped working.\n\n"
                                                        "Choose Refresh, or open another address, to load it again.");
}

QString hungNotice()
{
    return QCoreApplication::translate("WebEnginePane", "This page stopped responding and was closed.\n\n"
                                                        "Choose Refresh, or open another address, to load it again.");
}

void defaultPrintPrompt(QPrinter *printer, QWidget *parent, std::function<void(bool)> done)
{
    auto *dialog = new QPrintDialog(printer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, parent,
                     [done](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}

// Notes the method of the page's own main-frame requests; called on the GUI
// thread.
class MethodWatch final : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    bool lastWasPost = false;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            lastWasPost = info.requestMethod() == "POST";
    }
};

// Runs in every frame, in a world of its own that the page cannot see. Only
// frames inside a page report, through the console, marked with a token the
// page does not know.
QWebEngineScript frameReporter(const QString &token)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("tarnwick-frame-reporter"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral("if (window !== window.top) {"
                                        " console.info('%1 navigated');"
                                        " window.addEventListener('load', function () {"
                                        " console.info('%1 complete'); }); }")
                             .arg(token));
    return script;
}

} // namespace

// The page of a pane: answers the page's own dialogs itself while silent,
// rejects certificate errors, reports its frames, and keeps a form from being
// sent again without the user's yes.
class WebEnginePane::Page final : public QWebEnginePage
{
public:
    Page(QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent),
          m_methods(new MethodWatch(this)),
          m_frameToken(QUuid::createUuid().toString(QUuid::Id128))
    {
        connect(this, &QWebEnginePage::certificateError, this,
                [](QWebEngineCertificateError error) { error.rejectCertificate(); });
        // A window that a script opens without the user's click is refused,
        // as by any browser's pop-up blocker.
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
            if (newWindowRequested)
                newWindowRequested(request);
        });
        setUrlRequestInterceptor(m_methods);
        scripts().insert(frameReporter(m_frameToken));
        // Every page, also one that a new window brings in.
        ServiceRequestGuard::watchNavigations(this);
    }

    bool silent = false;
    std::function<void()> frameArrived;
    std::function<void()> frameCompleted;
    // The user asked to reload a page that came from a form.
    std::function<void()> askToResend;
    std::function<void(QWebEngineNewWindowRequest &request)> newWindowRequested;

    // What a page opened "in a new window" is: the first navigation of a page
    // adopted for it tells, and decide answers whether this page goes ahead
    // with it.
    void catchOpening(std::function<bool(const QUrl &url, bool form)> decide) { m_catch = std::move(decide); }

    // The current entry is now the one the latest main-frame request loaded.
    void entryCommitted()
    {
        m_entryPosted = m_methods->lastWasPost;
        m_resendConfirmed = false;
        m_reloadingWithoutForm = false;
    }
    bool entryPosted() const { return m_entryPosted; }

    // The user's yes: the form of the page shown goes out again.
    void resend()
    {
        if (!reloadSendsForm())
            return;
        m_resendConfirmed = true;
        triggerAction(QWebEnginePage::Reload);
    }

protected:
    // Every reload passes here. The user's own (a menu, a toolbar, the
    // page's menu) sends a form again only on a yes; the page's own (a
    // script, a timed refresh) loads the address without the form, as
    // browsers do with a timed refresh, and never asks: a page that reloads
    // itself must not be able to hold the user with a question.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        if (auto decide = std::exchange(m_catch, nullptr); decide && !decide(url, type == NavigationTypeFormSubmitted))
            return false;
        const bool userReload = type == NavigationTypeReload;
        // location.reload(), history.go(0) and a timed refresh come as a
        // redirect of the page to its own address, also while it loads.
        const bool pageReload = type == NavigationTypeRedirect && url == this->url();
        const bool posted = reloadSendsForm();
        if (posted && userReload) {
            if (std::exchange(m_resendConfirmed, false))
                return true;
            if (askToResend)
                askToResend();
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
        // A new request tells its own method; a redirect keeps the one it
        // came from, in case the request it leads to goes unseen.
        if (type != NavigationTypeRedirect)
            m_methods->lastWasPost = false;
        return true;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        if (message.startsWith(m_frameToken)) {
            const QStringView what = QStringView(message).mid(m_frameToken.size());
            if (what == QLatin1String(" navigated") && frameArrived)
                frameArrived();
            else if (what == QLatin1String(" complete") && frameCompleted)
                frameCompleted();
            return;
        }
        QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
    }

    void javaScriptAlert(const QUrl &origin, const QString &message) override
    {
        if (!silent)
            QWebEnginePage::javaScriptAlert(origin, message);
    }

    bool javaScriptConfirm(const QUrl &origin, const QString &message) override
    {
        return silent ? false : QWebEnginePage::javaScriptConfirm(origin, message);
    }

    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultValue,
                          QString *result) override
    {
        return silent ? false : QWebEnginePage::javaScriptPrompt(origin, message, defaultValue, result);
    }

private:
    // The page shown came from a form, or one is arriving: a page that
    // reloads itself from its first script must not slip through before
    // its load has ended.
    bool reloadSendsForm() const { return m_entryPosted || m_methods->lastWasPost; }

    MethodWatch *m_methods;
    const QString m_frameToken;
    std::function<bool(const QUrl &url, bool form)> m_catch;
    bool m_entryPosted = false;
    bool m_resendConfirmed = false;
    // The page's own reload of a posted page is under way as a plain load.
    bool m_reloadingWithoutForm = false;
};

WebEnginePane::WebEnginePane(QWebEngineProfile *profile, QWidget *parent)
    : BrowserPane(parent), m_profile(profile), m_printPrompt(defaultPrintPrompt)
{
    m_stack = new QStackedWidget(parent);
    // The page, with room above it for the question before a form is sent again.
    m_pageBox = new QWidget(m_stack);
    m_view = new QWebEngineView(m_pageBox);
    m_resendBar = new ResendBar(m_view, m_pageBox);
    auto *column = new QVBoxLayout(m_pageBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_resendBar);
    column->addWidget(m_view, 1);
    m_notice = new QLabel(crashedNotice(), m_stack);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_stack->addWidget(m_pageBox);
    m_stack->addWidget(m_notice);
    m_stack->setFocusProxy(m_view);
    m_probeTimer = new QTimer(this);
    m_probeTimer->setSingleShot(true);
    m_probeTimer->setInterval(kUnresponsiveAfterMs);
    connect(m_probeTimer, &QTimer::timeout, this, &WebEnginePane::onProbeTimeout);

    connect(m_view, &QWebEngineView::printFinished, this, [this](bool success) {
        m_printer.reset();
        Q_EMIT printingFinished(success);
    });
    // The custom policy makes the view hand its context menu to us.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &WebEnginePane::showContextMenu);
    connect(m_resendBar, &ResendBar::answered, this, &WebEnginePane::onResendAnswered);

    installPage(new Page(profile, m_view));
}

void WebEnginePane::installPage(Page *page)
{
    Page *previous = std::exchange(m_page, page);
    page->setParent(m_view);
    connect(page, &QWebEnginePage::linkHovered, this, &BrowserPane::StatusTextChange);
    connect(page, &QWebEnginePage::loadStarted, this, &WebEnginePane::onLoadStarted);
    connect(page, &QWebEnginePage::urlChanged, this, &WebEnginePane::onUrlChanged);
    connect(page, &QWebEnginePage::loadFinished, this, &WebEnginePane::onLoadFinished);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                onRenderProcessTerminated(int(status));
            });
    connect(page, &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult &result) {
        Q_EMIT FindTextFinished(result.activeMatch(), result.numberOfMatches());
    });
    // Each page's downloads: a page that a form brought in downloads too.
    auto *downloads = new PageDownloads(page, page);
    connect(downloads, &PageDownloads::started, this, &BrowserPane::FileDownload);
    connect(downloads, &PageDownloads::ended, this, &BrowserPane::FileDownloadComplete);
    page->frameArrived = [this] { Q_EMIT NavigateComplete2(); };
    page->frameCompleted = [this] { Q_EMIT DocumentComplete(); };
    page->askToResend = [this] { askToResend(); };
    page->newWindowRequested = [this](QWebEngineNewWindowRequest &request) { onNewWindowRequested(request); };
    if (previous) {
        page->silent = previous->silent;
        page->setZoomFactor(previous->zoomFactor());
    }
    m_view->setPage(page);
    if (previous) {
        disconnect(previous, nullptr, this, nullptr);
        previous->frameArrived = previous->frameCompleted = previous->askToResend = nullptr;
        previous->newWindowRequested = nullptr;
        previous->deleteLater();
        m_resendBar->withdraw();
    }
}

WebEnginePane::~WebEnginePane() = default;

QWidget *WebEnginePane::widget() const
{
    return m_stack;
}

QWebEngineView *WebEnginePane::view() const
{
    return m_view;
}

bool WebEnginePane::showsRendererNotice() const
{
    return m_stack && m_stack->currentWidget() == m_notice;
}

Status WebEnginePane::Navigate(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return Failure{tr("Could not open the page"), tr("the address is empty")};
    const QUrl url = QUrl::fromUserInput(trimmed);
    if (!url.isValid())
        return Failure{tr("Could not open the page"),
                       tr("\"%1\" is not an address").arg(trimmed)};
    showPage();
    whenResponsive([this, url] { m_page->load(url); });
    return {};
}

Status WebEnginePane::Navigate2(const QString &address, const QByteArray &postData, const QString &headers)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return Failure{tr("Could not send the form"),
                       tr("\"%1\" is not an address").arg(address)};

    QList<QPair<QByteArray, QByteArray>> headerFields;
    for (const QString &line : headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        headerFields.append({line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1()});
    }
    showPage();
    // The post waits for the renderer's answer rather than being sent again
    // after a hung renderer was stopped: a form post goes out once.
    whenResponsive([this, url, postData, headerFields] {
        // Built whole before loading: a request copied and then changed loses
        // its body on some Qt versions.
        QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
        request.setPostData(postData);
        for (const auto &[name, value] : headerFields)
            request.setHeader(name, value);
        m_page->load(request);
    });
    return {};
}

Status WebEnginePane::GoBack()
{
    if (!m_page->history()->canGoBack())
        return Failure{tr("Could not go back"), tr("there is no earlier page")};
    showPage();
    whenResponsive([this] { m_page->history()->back(); });
    return {};
}

Status WebEnginePane::GoForward()
{
    if (!m_page->history()->canGoForward())
        return Failure{tr("Could not go forward"), tr("there is no later page")};
    showPage();
    whenResponsive([this] { m_page->history()->forward(); });
    return {};
}

Status WebEnginePane::Stop()
{
    // A navigation still waiting for the renderer is dropped, as a loading one stops.
    m_pendingStep = nullptr;
    if (!m_stoppingUnresponsive) {
        m_probeTimer->stop();
        ++m_probe;
    }
    m_page->triggerAction(QWebEnginePage::Stop);
    return {};
}

Status WebEnginePane::Refresh()
{
    showPage();
    whenResponsive([this] { m_page->triggerAction(QWebEnginePage::Reload); });
    return {};
}

Status WebEnginePane::ExecWBPrint()
{
    if (m_printer)
        return Failure{tr("Could not print"), tr("a print is already under way")};
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPointer<WebEnginePane> self(this);
    m_printPrompt(m_printer.get(), m_view, [self](bool accepted) {
        if (!self || !self->m_printer)
            return;
        if (accepted)
            self->m_view->print(self->m_printer.get());
        else
            self->m_printer.reset();
    });
    return {};
}

void WebEnginePane::setPrintPrompt(PrintPrompt prompt)
{
    m_printPrompt = std::move(prompt);
}

void WebEnginePane::setSilent(bool silent)
{
    m_page->silent = silent;
}

bool WebEnginePane::silent() const
{
    return m_page->silent;
}

QString WebEnginePane::LocationName() const
{
    return m_page->title();
}

QString WebEnginePane::LocationURL() const
{
    return QString::fromLatin1(m_page->url().toEncoded());
}

qreal WebEnginePane::zoomFactor() const
{
    return m_page->zoomFactor();
}

void WebEnginePane::setZoomFactor(qreal factor)
{
    m_page->setZoomFactor(factor);
}

void WebEnginePane::FindText(const QString &text, bool backward)
{
    m_page->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void WebEnginePane::setLinkSniping(bool on)
{
    m_linkSniping = on;
}

void WebEnginePane::showContextMenu(const QPoint &position)
{
    std::function<void(const QString &)> snipe;
    if (m_linkSniping)
        snipe = [this](const QString &address) { Q_EMIT SnipeLink(address); };
    createPageMenu(m_view, snipe)->popup(m_view->mapToGlobal(position));
}

void WebEnginePane::onLoadStarted()
{
    m_committedSinceLoadStart = false;
    Q_EMIT DownloadBegin();
}

void WebEnginePane::onUrlChanged()
{
    // A new page arrived: it takes the place of a notice still shown, and of
    // a question about the page before.
    showPage();
    m_resendBar->withdraw();
    m_committedSinceLoadStart = true;
    m_page->entryCommitted();
    Q_EMIT NavigateComplete2();
}

void WebEnginePane::onLoadFinished(bool ok)
{
    // The page that has now loaded is the current entry, also when its
    // address did not change (a form posted to its own address).
    if (ok) {
        m_page->entryCommitted();
        m_resendBar->withdraw();
    }
    Q_EMIT DownloadComplete();
    // A load of the address already shown changes no URL, yet it is a
    // navigation that arrived all the same. (A load that ended in a download
    // or an error arrived nowhere.)
    if (ok && !m_committedSinceLoadStart)
        Q_EMIT NavigateComplete2();
    m_committedSinceLoadStart = false;
    Q_EMIT DocumentComplete();
}

bool WebEnginePane::showsPostedPage() const
{
    return m_page->entryPosted();
}

void WebEnginePane::askToResend()
{
    // The reload that asked has been turned down already; a yes reloads anew.
    if (!m_resendBar->isAsking())
        m_resendAbout = m_page->url();
    m_resendBar->ask(true);
}

void WebEnginePane::onResendAnswered(bool yes)
{
    if (!yes)
        return;
    const QUrl asked = m_resendAbout;
    showPage();
    whenResponsive([this, asked] {
        // Only the page that was asked about is sent again.
        if (m_page->url() == asked)
            m_page->resend();
    });
}

void WebEnginePane::onNewWindowRequested(QWebEngineNewWindowRequest &request)
{
    // The engine tells a link from a form only once the new window goes
    // somewhere, so a page of our own takes the window in to hear where.
    delete m_opening;
    auto *opening = new Page(m_profile, this);
    m_opening = opening;
    opening->catchOpening([this, opening](const QUrl &url, bool form) {
        m_opening = nullptr;
        if (form) {
            // A form arrives whole, method, body and headers: its page becomes
            // the pane's, in place of the page that sent it.
            installPage(opening);
            showPage();
            return true;
        }
        opening->deleteLater();
        openLink(url);
        return false;
    });
    request.openIn(opening);
    // One that goes nowhere is not kept.
    QTimer::singleShot(kOpeningTimeoutMs, opening, [this, opening] {
        if (m_opening == opening) {
            m_opening = nullptr;
            opening->deleteLater();
        }
    });
}

void WebEnginePane::openLink(const QUrl &url)
{
    // A link is a navigation of the pane, with the page it left in its
    // history. Only web addresses: the engine would let the program open
    // what the page itself may not (local files, data).
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    showPage();
    whenResponsive([this, url] { m_page->load(url); });
}

void WebEnginePane::onRenderProcessTerminated(int status)
{
    const bool stoppedByUs = std::exchange(m_stoppingUnresponsive, false);
    if (status != QWebEnginePage::NormalTerminationStatus || stoppedByUs) {
        m_notice->setText(stoppedByUs ? hungNotice() : crashedNotice());
        m_stack->setCurrentWidget(m_notice);
        m_resendBar->withdraw();
    }
    // Whatever waited for this renderer goes ahead on a new one.
    if (m_probeTimer->isActive() || stoppedByUs)
        runPendingStep();
}

void WebEnginePane::whenResponsive(std::function<void()> step)
{
    m_pendingStep = std::move(step);
    if (m_probeTimer->isActive())
        return; // the answer to the probe already out runs the latest step
    if (m_page->renderProcessPid() <= 0) {
        runPendingStep(); // no renderer yet, or a dead one: nothing to wait for
        return;
    }
    const quint64 probe = ++m_probe;
    m_probeTimer->start(); // before asking: an answer may come at once
    QPointer<WebEnginePane> self(this);
    // Runs in a world of its own, so the page's scripts cannot answer for it.
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self, probe](const QVariant &) {
        if (self && self->m_probe == probe && self->m_probeTimer->isActive())
            self->runPendingStep();
    });
}

void WebEnginePane::onProbeTimeout()
{
    ++m_probe;
    const qint64 pid = m_page->renderProcessPid();
    if (m_stoppingUnresponsive || pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0) {
        // Not stopped, or its end never reported: go ahead all the same.
        m_stoppingUnresponsive = false;
        runPendingStep();
        return;
    }
    // The step runs once the renderer's end is reported; the timer guards
    // against a report that never comes.
    m_stoppingUnresponsive = true;
    m_probeTimer->start();
}

void WebEnginePane::runPendingStep()
{
    m_probeTimer->stop();
    ++m_probe;
    if (auto step = std::exchange(m_pendingStep, nullptr))
        step();
}

void WebEnginePane::showPage()
{
    m_stack->setCurrentWidget(m_pageBox);
}

PaneFactory WebEnginePane::factory(QWebEngineProfile *profile)
{
    return [profile](PaneRole, QWidget *parent) -> BrowserPane * { return new WebEnginePane(profile, parent); };
}
