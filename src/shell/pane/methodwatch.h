#pragma once

#include <QWebEngineUrlRequestInterceptor>

class QWebEnginePage;

// Whether the page shown came from a form post, so that a reload would send
// the form again. The engine does not say with which method a history entry
// was loaded, so the watch notes the method of each of the page's own
// main-frame requests as it goes out, and the page tells it which of them
// became the entry shown.
class MethodWatch final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // Becomes the page's request interceptor.
    explicit MethodWatch(QWebEnginePage *page);

    // The page has let a navigation of its main frame go ahead.
    void navigationAccepted(bool redirect);
    // The current entry is now the one the latest main-frame request loaded.
    void entryCommitted();
    bool entryPosted() const { return m_entryPosted; }
    // The page shown came from a form, or one is arriving: a page that
    // reloads itself from its first script must not slip through before
    // its load has ended.
    bool reloadSendsForm() const { return m_entryPosted || m_lastWasPost; }

    // Called on the GUI thread.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    bool m_lastWasPost = false;
    bool m_entryPosted = false;
};
