#pragma once

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>

#include <functional>

class QTimer;

// Keeps a hung page from holding its pane. Before the pane goes elsewhere,
// the page's renderer must show that it still answers: one that does not
// within kUnresponsiveAfterMs is stopped, and the pane goes ahead on a new
// one. Whenever a renderer ends other than normally, or is stopped so, the
// watchdog tells the pane what to show in the page's place.
class HangWatchdog final : public QObject
{
    Q_OBJECT

public:
    // A renderer that answers nothing for this long while the user waits to
    // leave its page is taken as hung. Busy pages answer between their tasks,
    // within a second even on slow machines; a user gives up after about ten.
    static constexpr int kUnresponsiveAfterMs = 4000;

    explicit HangWatchdog(QObject *parent);

    // The page whose renderer is watched: the one the pane shows.
    void watch(QWebEnginePage *page);

    // Runs the step once the renderer has answered, or has been stopped as
    // hung; at once when there is no renderer. Of steps waiting, the latest
    // one wins.
    void whenResponsive(std::function<void()> step);
    // Drops the step still waiting, as a loading page stops.
    void cancel();

Q_SIGNALS:
    // The page's renderer is gone: the notice to show in its place, until
    // the next navigation brings the page back.
    void rendererLost(const QString &notice);

private:
    void onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status);
    void onProbeTimeout();
    void runPendingStep();

    QPointer<QWebEnginePage> m_page;
    // The navigation waiting for the renderer's answer.
    std::function<void()> m_pendingStep;
    QTimer *m_probeTimer;
    quint64 m_probe = 0; // answers to older probes are ignored
    bool m_stoppingUnresponsive = false;
};
