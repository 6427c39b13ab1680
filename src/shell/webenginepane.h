#pragma once

#include "shell/browserpane.h"

#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QStackedWidget;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;

// A pane on Qt WebEngine. The page lives on the shared profile; when its
// renderer dies, a short notice takes the page's place until Refresh or the
// next navigation brings it back.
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

    QWebEngineView *view() const;
    bool showsRendererNotice() const;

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
    void onDownloadRequested(QWebEngineDownloadRequest *download);
    void showPage();

    QPointer<QStackedWidget> m_stack;
    QPointer<QWebEngineView> m_view;
    QPointer<QLabel> m_notice;
    Page *m_page = nullptr;
    bool m_committedSinceLoadStart = false;
    PrintPrompt m_printPrompt;
    std::unique_ptr<QPrinter> m_printer;
};

// A name in the folder that no file has yet: "name", "name (1).ext", ...
// Any folder part of the suggested name is dropped, and a hidden or empty
// name becomes "download".
QString uniqueDownloadName(const QString &folder, const QString &suggestedName);
