#include "app/terminationsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// [0] is written by the handler, [1] read by the event loop.
int signalSocket[2] = {-1, -1};
// Set by the handler, before any event loop has read the byte.
volatile std::sig_atomic_t signalReceived = 0;
// What each signal did before, put back at the end.
std::array<struct sigaction, kSignals.size()> previousActions;
std::array<bool, kSignals.size()> handled = {};

void onSignal(int signalNumber)
{
    // Only async-signal-safe calls here. A full socket drops the byte: the
    // loop has not yet read the ones before it, which do the same job.
    const int savedErrno = errno;
    signalReceived = 1;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignalReceived, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignalReceived))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSocket) != 0) {
        signalSocket[0] = signalSocket[1] = -1;
        return; // the signals keep their default: the program ends at once, as before
    }
    signalReceived = 0;
    m_notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        handled[i] = false;
        if (::sigaction(kSignals[i], nullptr, &previousActions[i]) != 0)
            continue;
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (previousActions[i].sa_handler == SIG_IGN)
            continue;
        handled[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!isActive())
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (handled[i])
            ::sigaction(kSignals[i], &previousActions[i], nullptr);
    }
    delete m_notifier;
    ::close(signalSocket[0]);
    ::close(signalSocket[1]);
    signalSocket[0] = signalSocket[1] = -1;
}

bool TerminationSignals::isActive() const
{
    return m_notifier != nullptr;
}

bool TerminationSignals::received() const
{
    return isActive() && signalReceived != 0;
}

void TerminationSignals::deliverFromNow()
{
    m_delivering = true;
    if (const int held = std::exchange(m_heldSignal, 0))
        QMetaObject::invokeMethod(this, [this, held] { m_onSignal(held); }, Qt::QueuedConnection);
}

void TerminationSignals::readSignals()
{
    unsigned char bytes[16];
    ssize_t count;
    while ((count = ::read(signalSocket[1], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (m_delivering)
                m_onSignal(bytes[i]);
            else if (!m_heldSignal)
                m_heldSignal = bytes[i];
        }
    }
}
