#pragma once

#include "shell/pane/browserpane.h"
#include "shell/pane/pageprinter.h"

#include <QPointer>
#include <QUrl>

class HangWatchdog;
class PanePage;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QWebEngineProfile;
class QWebEngineView;
class ResendBar;

// A pane on Qt WebEngine. The page lives on the shared profile; when its
// renderer dies, a short notice takes the page's place until Refresh or the
// next navigation brings it back. Before the pane goes elsewhere, the page's
// renderer must show that it still answers (HangWatchdog). Before the user's
// Refresh sends a form again, a bar above the page asks. What the page opens
// in a new window comes into the pane: a link as a navigation of the pane, a
// form whole, with its method, body and headers.
//
// The pane wires these together; the page's rules live in PanePage, the
// watchdog in HangWatchdog, downloads in PageDownloads, printing in
// PagePrinter.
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

    // Replaces the print dialog; for tests.
    void setPrintPrompt(PagePrinter::Prompt prompt);

    // Makes WebEngine panes on the profile.
    static PaneFactory factory(QWebEngineProfile *profile);

Q_SIGNALS:
    void printingFinished(bool success);

private:
    void installPage(PanePage *page);
    void onLoadStarted();
    void onUrlChanged();
    void onLoadFinished(bool ok);
    void showPage();
    void showNotice(const QString &notice);
    void open(const QUrl &url);
    void askToResend();
    void withdrawQuestion();
    void onResendAnswered(bool yes);
    void showContextMenu(const QPoint &position);

    QPointer<QStackedWidget> m_stack;
    QPointer<QWidget> m_pageBox;
    QPointer<QWebEngineView> m_view;
    QPointer<ResendBar> m_resendBar; // made when first asked
    QVBoxLayout *m_column = nullptr;
    QPointer<QLabel> m_notice;
    PanePage *m_page = nullptr;
    HangWatchdog *m_watchdog;
    PagePrinter *m_printer;
    QUrl m_resendAbout; // the page the question is about
    bool m_committedSinceLoadStart = false;
    bool m_linkSniping = false;
};
