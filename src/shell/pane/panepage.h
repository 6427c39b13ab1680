#pragma once

#include <QPointer>
#include <QWebEnginePage>

class FrameReporter;
class MethodWatch;
class QWebEngineNewWindowRequest;

// The page of a pane, and what it lets a site do: while the pane is silent,
// the page's own dialogs (alert, confirm, prompt) are answered unseen;
// certificate errors are rejected; a window that a script opens on its own is
// refused, and what the user opens in a new window comes into the pane; a
// page that came from a form is not sent again without the user's yes.
class PanePage final : public QWebEnginePage
{
    Q_OBJECT

public:
    // What a page opens in a new window goes somewhere at once; a window
    // still going nowhere after this long is dropped.
    static constexpr int kOpeningTimeoutMs = 10000;

    PanePage(QWebEngineProfile *profile, QObject *parent);

    void setSilent(bool silent) { m_silent = silent; }
    bool silent() const { return m_silent; }

    // The current entry is now the one the latest main-frame request loaded.
    void entryCommitted();
    // Whether the page shown came from a form post.
    bool entryPosted() const;
    // The user's yes: the form of the page shown goes out again.
    void resend();

    // Takes in what the page opens in a new window until it is known where
    // it goes: linkOpened or formOpened follows. The pane calls it for the
    // page it shows.
    void takeInNewWindow(QWebEngineNewWindowRequest &request);

Q_SIGNALS:
    void frameArrived();
    void frameCompleted();
    // The user asked to reload a page that came from a form.
    void resendAsked();
    // A link opened in a new window: a web address for the pane to open.
    void linkOpened(const QUrl &url);
    // A form sent into a new window: the page that took it in, loading it
    // with its method, body and headers, to show in place of this one.
    void formOpened(PanePage *page);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override;
    void javaScriptAlert(const QUrl &origin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultValue,
                          QString *result) override;

private:
    bool takeOpening(PanePage *opening, const QUrl &url, bool form);

    MethodWatch *m_methods;
    FrameReporter *m_frames;
    bool m_silent = false;
    bool m_resendConfirmed = false;
    // The page's own reload of a posted page is under way as a plain load.
    bool m_reloadingWithoutForm = false;
    // The page that takes in what this one opened in a new window, until it
    // is known whether a link or a form.
    QPointer<PanePage> m_opening;
    // On a page taking in a new window: the page that opened it, which hears
    // of the first navigation.
    QPointer<PanePage> m_opener;
};
