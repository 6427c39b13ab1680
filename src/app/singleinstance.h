#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;
class frmWeb;

// One running copy for each user. The first start listens on an owner-only
// local socket in the user's runtime folder; a later start finds it there,
// sends its address and ends, so that there is one window and the browser
// profile is never shared. Finding no one costs a failed connect and a
// listen: well under a millisecond of the first start.
//
// The running copy greets each connection with a line of its own; the later
// start then sends one line: an http or https address, or nothing (come to
// the front only), and after a space the activation token that its launcher
// gave it, if any. The running copy reads one such message per connection,
// answers "ok" once it has acted on it, and drops anything else unanswered:
// a line that is no such address, a longer one, a connection that stays
// silent.
//
// Both ends talk only to a process of the same user, whatever the socket
// file's mode lets through, and a later start never follows a link at the
// socket's place: whoever listens at its end would get the address.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        First,        // no other copy runs: this one runs and takes messages
        HandedOver,   // the running copy took the address
        NotAnswering, // a copy runs but did not answer in time (hung)
        Unreachable,  // no socket can be had here: run anyway
    };

    // runtimeFolder: where the socket lives, private to the user.
    explicit SingleInstance(const QString &runtimeFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // What a later start asks of the running copy.
    struct Request
    {
        QUrl address; // empty: come to the front only
        // The launcher's activation token (Wayland) or startup id (X11):
        // empty when it gave none.
        QByteArray activationToken;
    };

    // Becomes the running copy, or hands the request to the one that runs.
    // Waits at most kAnswerTime for its answer.
    Claim claim(const Request &request);

    // Takes no more messages: the window they would go to is gone.
    void stopListening();

    QString socketPath() const { return m_socketPath; }

    // The user's runtime folder (XDG_RUNTIME_DIR); empty when there is none.
    static QString defaultRuntimeFolder();

    // How long a later start waits for the running copy's answer, and how
    // long the running copy waits for a connection's message.
    static constexpr int kAnswerTime = 2000;

    // The token this start was launched with, as the launcher passed it
    // (XDG_ACTIVATION_TOKEN, or DESKTOP_STARTUP_ID, which Qt's X11 support
    // takes out of the environment at start); empty when there is none or
    // it is no token that the running copy would take.
    static QByteArray launchersToken();
    // Takes XDG_ACTIVATION_TOKEN out of the environment, for launchersToken().
    // Left there, Qt's Wayland support would take it out itself at the first
    // activation, while the engine's threads read the environment. Call while
    // the process has one thread.
    static void takeLaunchersToken();

Q_SIGNALS:
    // A later start asked to see the window, and to open the address when it
    // is not empty.
    void activationRequested(const SingleInstance::Request &request);

private:
    // Nothing when no copy of this user listens.
    std::optional<Claim> handOver(const Request &request);
    bool listen();
    void takeConnections();
    void readMessage(QLocalSocket *socket);

    QString m_socketPath;
    QString m_listenError;
    QLocalServer *m_server = nullptr;
};

// Run first, once the application object exists: nothing when this start is
// to run as the program; otherwise the exit code of a start that handed over
// (0) or that found the running copy hung and said so in a message box (1).
std::optional<int> becomeTheRunningCopy(SingleInstance &instance, const QUrl &address);

// Later starts bring the main window to the front (also from minimised) and
// open their address in its auction pane, for as long as the program runs.
// mainWindow gives the open main window; once the user has closed it while a
// dialog keeps the program running, it opens a new one, as a first start
// would: the browser profile stays with this copy, so a later start could
// only run a copy of its own on a private one.
void receiveLaterStarts(SingleInstance &instance, std::function<frmWeb *()> mainWindow);

// Tells the user, in a box over the window, why this copy browses with a
// private profile; nothing when notice is empty.
void showProfileNotice(QWidget *window, const QString &notice);
