#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, kill) into a call on
// the event loop, so that the program can end as orderly as from its own
// menu. The signal handler only writes one byte to a socket pair; the event
// loop reads it.
//
// Until deliverFromNow(), a signal is only held: events are processed here
// and there before the event loop runs (the sign-in's cipher does while the
// main window is made), and a call to end the program would come too early
// to end anything.
class TerminationSignals final : public QObject
{
    Q_OBJECT

public:
    // Installs the handlers, except for a signal that is ignored already;
    // one watcher at a time. onSignal runs on the event loop, once per signal
    // received from deliverFromNow() on.
    explicit TerminationSignals(std::function<void(int signalNumber)> onSignal, QObject *parent = nullptr);
    // Puts the default handlers back.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    bool isActive() const;
    // Whether a signal has come, also one that is held or not yet read.
    bool received() const;
    // Calls onSignal for each signal from now on; a held one follows as
    // soon as the event loop runs.
    void deliverFromNow();

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
    bool m_delivering = false;
    int m_heldSignal = 0;
};
