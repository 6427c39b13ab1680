#include "shell/pane/webenginepane.h"

#include "shell/pane/downloads.h"
#include "shell/pane/hangwatchdog.h"
#include "shell/pane/linkmenu.h"
#include "shell/pane/panepage.h"
#include "shell/pane/resendbar.h"

#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>

#include <utility>

WebEnginePane::WebEnginePane(QWebEngineProfile *profile, QWidget *parent)
    : BrowserPane(parent), m_watchdog(new HangWatchdog(this))
{
    m_stack = new QStackedWidget(parent);
    // The page, with room above it for the question before a form is sent again.
    m_pageBox = new QWidget(m_stack);
    m_view = new QWebEngineView(m_pageBox);
    m_column = new QVBoxLayout(m_pageBox);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_view, 1);
    m_notice = new QLabel(m_stack);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_stack->addWidget(m_pageBox);
    m_stack->addWidget(m_notice);
    m_stack->setFocusProxy(m_view);
    connect(m_watchdog, &HangWatchdog::rendererLost, this, &WebEnginePane::showNotice);

    m_printer = new PagePrinter(m_view, this);
    connect(m_printer, &PagePrinter::finished, this, &WebEnginePane::printingFinished);
    // The custom policy makes the view hand its context menu to us.
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &WebEnginePane::showContextMenu);

    installPage(new PanePage(profile, m_view));
}

void WebEnginePane::installPage(PanePage *page)
{
    PanePage *previous = std::exchange(m_page, page);
    page->setParent(m_view);
    m_watchdog->watch(page);
    connect(page, &QWebEnginePage::linkHovered, this, &BrowserPane::StatusTextChange);
    connect(page, &QWebEnginePage::loadStarted, this, &WebEnginePane::onLoadStarted);
    connect(page, &QWebEnginePage::urlChanged, this, &WebEnginePane::onUrlChanged);
    connect(page, &QWebEnginePage::loadFinished, this, &WebEnginePane::onLoadFinished);
    connect(page, &QWebEnginePage::findTextFinished, this, [this](const QWebEngineFindTextResult &result) {
        Q_EMIT FindTextFinished(result.activeMatch(), result.numberOfMatches());
    });
    // Each page's downloads: a page that a form brought in downloads too.
    auto *downloads = new PageDownloads(page, page);
    connect(downloads, &PageDownloads::started, this, &BrowserPane::FileDownload);
    connect(downloads, &PageDownloads::ended, this, &BrowserPane::FileDownloadComplete);
    connect(page, &PanePage::frameArrived, this, &BrowserPane::NavigateComplete2);
    connect(page, &PanePage::frameCompleted, this, &BrowserPane::DocumentComplete);
    connect(page, &PanePage::resendAsked, this, &WebEnginePane::askToResend);
    // Only the page shown takes in new windows.
    connect(page, &QWebEnginePage::newWindowRequested, this,
            [page](QWebEngineNewWindowRequest &request) { page->takeInNewWindow(request); });
    connect(page, &PanePage::linkOpened, this, &WebEnginePane::open);
    connect(page, &PanePage::formOpened, this, [this](PanePage *opening) {
        installPage(opening);
        showPage();
    });
    if (previous) {
        page->setSilent(previous->silent());
        page->setZoomFactor(previous->zoomFactor());
    }
    m_view->setPage(page);
    if (previous) {
        disconnect(previous, nullptr, this, nullptr);
        previous->deleteLater();
        withdrawQuestion();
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
    open(url);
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
    m_watchdog->whenResponsive([this, url, postData, headerFields] {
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
    m_watchdog->whenResponsive([this] { m_page->history()->back(); });
    return {};
}

Status WebEnginePane::GoForward()
{
    if (!m_page->history()->canGoForward())
        return Failure{tr("Could not go forward"), tr("there is no later page")};
    showPage();
    m_watchdog->whenResponsive([this] { m_page->history()->forward(); });
    return {};
}

Status WebEnginePane::Stop()
{
    // A navigation still waiting for the renderer is dropped, as a loading one stops.
    m_watchdog->cancel();
    m_page->triggerAction(QWebEnginePage::Stop);
    return {};
}

Status WebEnginePane::Refresh()
{
    showPage();
    m_watchdog->whenResponsive([this] { m_page->triggerAction(QWebEnginePage::Reload); });
    return {};
}

Status WebEnginePane::ExecWBPrint()
{
    return m_printer->print();
}

void WebEnginePane::setPrintPrompt(PagePrinter::Prompt prompt)
{
    m_printer->setPrompt(std::move(prompt));
}

void WebEnginePane::setSilent(bool silent)
{
    m_page->setSilent(silent);
}

bool WebEnginePane::silent() const
{
    return m_page->silent();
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
    withdrawQuestion();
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
        withdrawQuestion();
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
    if (!m_resendBar) {
        // Made when first asked: most sessions never reload a posted page.
        m_resendBar = new ResendBar(m_view, m_pageBox);
        m_column->insertWidget(0, m_resendBar);
        connect(m_resendBar, &ResendBar::answered, this, &WebEnginePane::onResendAnswered);
    }
    if (!m_resendBar->isAsking())
        m_resendAbout = m_page->url();
    m_resendBar->ask(true);
}

void WebEnginePane::withdrawQuestion()
{
    if (m_resendBar)
        m_resendBar->withdraw();
}

void WebEnginePane::onResendAnswered(bool yes)
{
    if (!yes)
        return;
    const QUrl asked = m_resendAbout;
    showPage();
    m_watchdog->whenResponsive([this, asked] {
        // Only the page that was asked about is sent again.
        if (m_page->url() == asked)
            m_page->resend();
    });
}

// Loads the address once the page's renderer lets the pane go.
void WebEnginePane::open(const QUrl &url)
{
    showPage();
    m_watchdog->whenResponsive([this, url] { m_page->load(url); });
}

void WebEnginePane::showNotice(const QString &notice)
{
    m_notice->setText(notice);
    m_stack->setCurrentWidget(m_notice);
    withdrawQuestion();
}

void WebEnginePane::showPage()
{
    m_stack->setCurrentWidget(m_pageBox);
}

PaneFactory WebEnginePane::factory(QWebEngineProfile *profile)
{
    return [profile](PaneRole, QWidget *parent) -> BrowserPane * { return new WebEnginePane(profile, parent); };
}
