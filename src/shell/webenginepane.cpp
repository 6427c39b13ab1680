#include "shell/webenginepane.h"

#include "shell/linkmenu.h"
#include "shell/servicerequestguard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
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
// rejects certificate errors, opens new windows in the pane itself, reports
// its frames, and asks before a reload sends a form again.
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
        // What the user did open (a link or form with target=_blank) comes into
        // the pane itself, as the request it is: a form post keeps its method,
        // body and headers.
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest &request) { request.openIn(this); });
        setUrlRequestInterceptor(m_methods);
        scripts().insert(frameReporter(m_frameToken));
    }

    bool silent = false;
    std::function<void()> frameArrived;
    std::function<void()> frameCompleted;
    // Asks whether to send the form again; calls done(true) on a yes.
    std::function<void(std::function<void(bool)> done)> askToResend;

    // The current entry is now the one the latest main-frame request loaded.
    void entryCommitted() { m_entryPosted = m_methods->lastWasPost; }
    bool entryPosted() const { return m_entryPosted; }
    void loadEnded() { m_navigating = false; }

protected:
    // Every reload passes here, whatever asked for it (a menu, a toolbar,
    // the page's own script): a form is only sent again on the user's yes.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        // The page's own location.reload() comes as a redirect of the page
        // to itself while no navigation is under way.
        const bool reload = type == NavigationTypeReload
            || (type == NavigationTypeRedirect && !m_navigating && url == this->url());
        if (!reload) {
            // A new request tells its own method; a redirect keeps the one
            // it came from, in case the request it leads to goes unseen.
            if (type != NavigationTypeRedirect)
                m_methods->lastWasPost = false;
            m_navigating = true;
            return true;
        }
        if (!m_entryPosted || std::exchange(m_resendConfirmed, false)) {
            m_navigating = true;
            return true;
        }
        if (!m_asking && askToResend) {
            m_asking = true;
            const QUrl asked = this->url();
            QPointer<Page> self(this);
            askToResend([self, asked](bool yes) {
                if (!self)
                    return;
                self->m_asking = false;
                // Only the page that was asked about is sent again.
                if (yes && self->m_entryPosted && self->url() == asked) {
                    self->m_resendConfirmed = true;
                    self->triggerAction(QWebEnginePage::Reload);
                }
            });
        }
        return false;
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
    MethodWatch *m_methods;
    const QString m_frameToken;
    bool m_entryPosted = false;
    bool m_resendConfirmed = false;
    bool m_asking = false;
    bool m_navigating = false;
};

WebEnginePane::WebEnginePane(QWebEngineProfile *profile, QWidget *parent)
    : BrowserPane(parent), m_printPrompt(defaultPrintPrompt)
{
    m_stack = new QStackedWidget(parent);
    m_view = new QWebEngineView(m_stack);
    m_page = new Page(profile, m_view);
    ServiceRequestGuard::watchNavigations(m_page);
    m_view->setPage(m_page);
    m_notice = new QLabel(crashedNotice(), m_stack);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_notice);
    m_probeTimer = new QTimer(this);
    m_probeTimer->setSingleShot(true);
    m_probeTimer->setInterval(kUnresponsiveAfterMs);
    connect(m_probeTimer, &QTimer::timeout, this, &WebEnginePane::onProbeTimeout);

    connect(m_page, &QWebEnginePage::linkHovered, this, &BrowserPane::StatusTextChange);
    connect(m_page, &QWebEnginePage::loadStarted, this, &WebEnginePane::onLoadStarted);
    connect(m_page, &QWebEnginePage::urlChanged, this, &WebEnginePane::onUrlChanged);
    connect(m_page, &QWebEnginePage::loadFinished, this, &WebEnginePane::onLoadFinished);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                onRenderProcessTerminated(int(status));
            });
    connect(m_view, &QWebEngineView::printFinished, this, [this](bool success) {
        m_printer.reset();
        Q_EMIT printingFinished(success);
    });
    connect(profile, &QWebEngineProfile::downloadRequested, this, &WebEnginePane::onDownloadRequested);

    m_page->frameArrived = [this] { Q_EMIT NavigateComplete2(); };
    m_page->frameCompleted = [this] { Q_EMIT DocumentComplete(); };
    m_page->askToResend = [this](std::function<void(bool)> done) { askToResend(std::move(done)); };
    connect(m_page, &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult &result) {
        Q_EMIT FindTextFinished(result.activeMatch(), result.numberOfMatches());
    });
    connect(m_view, &QWidget::customContextMenuRequested, this, &WebEnginePane::showContextMenu);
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
    // The custom policy makes the view hand its context menu to us.
    m_view->setContextMenuPolicy(on ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

void WebEnginePane::showContextMenu(const QPoint &position)
{
    QMenu *menu = createLinkSnipingMenu(m_view, [this](const QString &address) { Q_EMIT SnipeLink(address); });
    menu->popup(m_view->mapToGlobal(position));
}

void WebEnginePane::onLoadStarted()
{
    m_committedSinceLoadStart = false;
    Q_EMIT DownloadBegin();
}

void WebEnginePane::onUrlChanged()
{
    // A new page arrived: it takes the place of a notice still shown.
    showPage();
    m_committedSinceLoadStart = true;
    m_page->entryCommitted();
    Q_EMIT NavigateComplete2();
}

void WebEnginePane::onLoadFinished(bool ok)
{
    m_page->loadEnded();
    // The page that has now loaded is the current entry, also when its
    // address did not change (a form posted to its own address).
    if (ok)
        m_page->entryCommitted();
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

void WebEnginePane::askToResend(std::function<void(bool)> done)
{
    // Window-modal and answered through a callback: the reload that asked
    // has already been turned down, so nothing waits in a nested loop.
    auto *question = new QMessageBox(QMessageBox::Question, tr("Tarnwick Auction Sniper"),
                                     tr("This page was sent as a form. Send it again?"),
                                     QMessageBox::Yes | QMessageBox::No, m_view);
    question->setObjectName(QStringLiteral("resendQuestion"));
    question->setDefaultButton(QMessageBox::No);
    question->setEscapeButton(QMessageBox::No);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    connect(question, &QMessageBox::finished, this, [question, done = std::move(done)](int) {
        done(question->clickedButton() == question->button(QMessageBox::Yes));
    });
    question->open();
}

void WebEnginePane::onRenderProcessTerminated(int status)
{
    const bool stoppedByUs = std::exchange(m_stoppingUnresponsive, false);
    if (status != QWebEnginePage::NormalTerminationStatus || stoppedByUs) {
        m_notice->setText(stoppedByUs ? hungNotice() : crashedNotice());
        m_stack->setCurrentWidget(m_notice);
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
    m_stack->setCurrentWidget(m_view);
}

void WebEnginePane::onDownloadRequested(QWebEngineDownloadRequest *download)
{
    if (download->page() != m_page || download->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir().mkpath(folder);
    download->setDownloadDirectory(folder);
    download->setDownloadFileName(uniqueDownloadName(folder, download->downloadFileName()));
    download->accept();
    Q_EMIT FileDownload();
}

PaneFactory WebEnginePane::factory(QWebEngineProfile *profile)
{
    return [profile](PaneRole, QWidget *parent) -> BrowserPane * { return new WebEnginePane(profile, parent); };
}

QString uniqueDownloadName(const QString &folder, const QString &suggestedName)
{
    QString name = QFileInfo(suggestedName).fileName();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("download");

    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)))
        return name;
    const QFileInfo info(name);
    const QString base = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty()
        ? QString()
        : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return candidate;
    }
}
