#include "shell/pane/methodwatch.h"

#include <QWebEnginePage>

MethodWatch::MethodWatch(QWebEnginePage *page) : QWebEngineUrlRequestInterceptor(page)
{
    page->setUrlRequestInterceptor(this);
}

void MethodWatch::navigationAccepted(bool redirect)
{
    // A new request tells its own method; a redirect keeps the one it came
    // from, in case the request it leads to goes unseen.
    if (!redirect)
        m_lastWasPost = false;
}

void MethodWatch::entryCommitted()
{
    m_entryPosted = m_lastWasPost;
}

void MethodWatch::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        m_lastWasPost = info.requestMethod() == "POST";
}
