/*
 * Puts a script into every frame of the page, in the application world, that writes console lines
 * starting with a random token; take() matches the page's console messages against that token and
 * turns them into signals.
 */
#include "shell/pane/framereporter.h"

#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

FrameReporter::FrameReporter(QWebEnginePage *page)
    : QObject(page), m_token(QUuid::createUuid().toString(QUuid::Id128))
{
    QWebEngineScript script;
    script.setName(QStringLiteral("tarnwick-frame-reporter"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(true);
    // Subframes log " navigated" as their document is made and " complete" on load, while the top
    // frame logs " page", so one script covers both.
    script.setSourceCode(QStringLiteral("if (window !== window.top) {"
                                        " console.info('%1 navigated');"
                                        " window.addEventListener('load', function () {"
                                        " console.info('%1 complete'); });"
                                        " } else { console.info('%1 page'); }")
                             .arg(m_token));
    page->scripts().insert(script);
}

bool FrameReporter::take(const QString &message)
{
    if (!message.startsWith(m_token))
        return false;
    // The text after the token picks the signal: token + " complete" gives frameCompleted. An
    // unknown rest still returns true, so the message is swallowed.
    const QStringView what = QStringView(message).mid(m_token.size());
    if (what == QLatin1String(" navigated"))
        Q_EMIT frameArrived();
    else if (what == QLatin1String(" complete"))
        Q_EMIT frameCompleted();
    else if (what == QLatin1String(" page"))
        Q_EMIT pageArrived();
    return true;
}
