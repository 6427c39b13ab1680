#pragma once

#include "shell/browserpane.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QStackedWidget;
class QTimer;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;
class ResendBar;

// A pane on Qt WebEngine. The page lives on the shared profile; when its
// renderer dies, a short notice takes the page's place until Refresh or the
// next navigation brings it back. Before the pane goes elsewhere, the page's
// renderer must show that it still answers: one that does not within
// kUnresponsiveAfterMs is stopped, so that a hung page cannot hold the pane.
// Before the user's Refresh sends a form again, a bar above the page asks.
// What the page opens in a new window comes into the pane: a link as a
// navigation of the pane, a form whole, with its method, body and headers.
class WebEnginePane final : public BrowserPane
{
    Q_OBJECT

public:
    WebEnginePane(QWebEngineProfile *profile, QWidget *parent);
    ~WebEnginePane() override;

    QWidget *widget() const override;

    Status Navigate(const QString &address) override;
    Status Navigate2(const QString &address, const QByteArray &postData, const QString &headers) override;
    Status GoBack() override;
    Status GoForward() override;
    Status Stop() override;
    Status Refresh() override;
    Status ExecWBPrint() override;

    void setSilent(bool silent) override;
    bool silent() const override;

    QString LocationName() const override;
    QString LocationURL() const override;

    qreal zoomFactor() const override;
    void setZoomFactor(qreal factor) override;
    void FindText(const QString &text, bool backward) override;
    void setLinkSniping(bool on) override;

    QWebEngineView *view() const;
    bool showsRendererNotice() const;
    // Whether the page shown came from a form post, so that a reload would
    // send it again.
    bool showsPostedPage() const;

    // A renderer that answers nothing for this long while the user waits to
    // leave its page is taken as hung. Busy pages answer between their tasks,
    // within a second even on slow machines; a user gives up after about ten.
    static constexpr int kUnresponsiveAfterMs = 4000;
    // What a page opens in a new window goes somewhere at once; a window
    // still going nowhere after this long is dropped.
    static constexpr int kOpeningTimeoutMs = 10000;

    // Shows the print dialog for the printer and calls done(true) once the
    // user accepts it, done(false) if not. Tests replace it.
    using PrintPrompt = std::function<void(QPrinter *printer, QWidget *parent, std::function<void(bool)> done)>;
    void setPrintPrompt(PrintPrompt prompt);

    // Makes WebEngine panes on the profile.
    static PaneFactory factory(QWebEngineProfile *profile);

Q_SIGNALS:
    void printingFinished(bool success);

private:
    class Page;

    void onLoadStarted();
    void onUrlChanged();
    void onLoadFinished(bool ok);
    void onRenderProcessTerminated(int status);
    void showPage();
    void whenResponsive(std::function<void()> step);
    void onProbeTimeout();
    void runPendingStep();
    void installPage(Page *page);
    void askToResend();
    void onResendAnswered(bool yes);
    void onNewWindowRequested(QWebEngineNewWindowRequest &request);
    void openLink(const QUrl &url);
    void showContextMenu(const QPoint &position);

    QWebEngineProfile *m_profile;
    QPointer<QStackedWidget> m_stack;
    QPointer<QWidget> m_pageBox;
    QPointer<QWebEngineView> m_view;
    QPointer<ResendBar> m_resendBar;
    QPointer<QLabel> m_notice;
    Page *m_page = nullptr;
    // The page that takes in what the page opens in a new window, until
    // it is known whether a link or a form.
    QPointer<Page> m_opening;
    QUrl m_resendAbout; // the page the question is about
    bool m_committedSinceLoadStart = false;
    // The navigation waiting for the renderer's answer; the latest one wins.
    std::function<void()> m_pendingStep;
    QTimer *m_probeTimer = nullptr;
    quint64 m_probe = 0; // answers to older probes are ignored
    bool m_stoppingUnresponsive = false;
    PrintPrompt m_printPrompt;
    bool m_linkSniping = false;
    std::unique_ptr<QPrinter> m_printer;
};
