#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>

// Where start-up's time goes, one line per step on stderr:
//   QT_LOGGING_RULES="tarnwick.startup.info=true" tarnwick
// Off by default. Each line gives the time since main() and the monotonic
// clock, so that a driver that spawned the program can place the steps.
inline const QLoggingCategory &startupLog()
{
    static const QLoggingCategory category("tarnwick.startup", QtWarningMsg);
    return category;
}

inline void startupMark(const char *step)
{
    static const qint64 mainAtNs = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
    static QElapsedTimer sinceMain = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    if (!startupLog().isInfoEnabled())
        return;
    const qint64 elapsedNs = sinceMain.nsecsElapsed();
    qCInfo(startupLog, "%8.3f ms  monotonic %.6f s  %s", elapsedNs / 1e6, (mainAtNs + elapsedNs) / 1e9,
           step);
}
