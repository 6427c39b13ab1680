#include "shell/pane/hangwatchdog.h"

#include <QTimer>
#include <QWebEngineScript>

#include <csignal>
#include <utility>

HangWatchdog::HangWatchdog(QObject *parent) : QObject(parent), m_probeTimer(new QTimer(this))
{
    m_probeTimer->setSingleShot(true);
    m_probeTimer->setInterval(kUnresponsiveAfterMs);
    connect(m_probeTimer, &QTimer::timeout, this, &HangWatchdog::onProbeTimeout);
}

void HangWatchdog::watch(QWebEnginePage *page)
{
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { onRenderProcessTerminated(status); });
}

void HangWatchdog::whenResponsive(std::function<void()> step)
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
    QPointer<HangWatchdog> self(this);
    // Runs in a world of its own, so the page's scripts cannot answer for it.
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self, probe](const QVariant &) {
        if (self && self->m_probe == probe && self->m_probeTimer->isActive())
            self->runPendingStep();
    });
}

void HangWatchdog::cancel()
{
    m_pendingStep = nullptr;
    // While a hung renderer is being stopped, the timer still guards against
    // a report of its end that never comes.
    if (!m_stoppingUnresponsive) {
        m_probeTimer->stop();
        ++m_probe;
    }
}

void HangWatchdog::onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status)
{
    const bool stoppedByUs = std::exchange(m_stoppingUnresponsive, false);
    if (status != QWebEnginePage::NormalTerminationStatus || stoppedByUs) {
        Q_EMIT rendererLost(stoppedByUs ? tr("This page stopped responding and was closed.\n\n"
                                             "Choose Refresh, or open another address, to load it again.")
                                        : tr("This page stopped working.\n\n"
                                             "Choose Refresh, or open another address, to load it again."));
    }
    // Whatever waited for this renderer goes ahead on a new one.
    if (m_probeTimer->isActive() || stoppedByUs)
        runPendingStep();
}

void HangWatchdog::onProbeTimeout()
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

void HangWatchdog::runPendingStep()
{
    m_probeTimer->stop();
    ++m_probe;
    if (auto step = std::exchange(m_pendingStep, nullptr))
        step();
}
