#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, kill) into a call on
// the event loop, so that the program can end as orderly as from its own
// menu. The signal handler only writes one byte to a socket pair; the event
// loop reads it.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers, except for a signal that is ignored already;
    // one watcher at a time. onSignal runs on the event loop, once per signal
    // received.
    explicit TerminationSignals(std::function<void(int signalNumber)> onSignal, QObject *parent = nullptr);
    // Puts the default handlers back.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    bool isActive() const;

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};
