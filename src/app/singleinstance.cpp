#include "app/singleinstance.h"

#include "app/commandline.h"
#include "app/windowactivation.h"
#include "shell/frmweb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcRunningCopy, "tarnwick.instance")

// A launcher's token is its own business: we take any that is printable
// ASCII without spaces and no longer than this (compositors' tokens and
// startup ids are a few dozen characters).
constexpr qsizetype kMaxTokenBytes = 512;
// A message is one line of printable ASCII: the address, fully encoded, or
// nothing; then, after a space, the token when there is one.
constexpr qsizetype kMaxMessageBytes = kMaxAddressBytes + 1 + kMaxTokenBytes + 1;
// The running copy greets each connection as it takes it; a later start sends
// its message only then, so that a copy that was hung never acts on an
// address whose start has told the user that it got nowhere.
constexpr char kGreeting[] = "tarnwick\n";
constexpr char kAnswer[] = "ok\n";

QString tr(const char *text)
{
    return QCoreApplication::translate("SingleInstance", text);
}

bool isToken(const QByteArray &token)
{
    return !token.isEmpty() && token.size() <= kMaxTokenBytes
        && std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c <= '~'; });
}

QByteArray messageOf(const SingleInstance::Request &request)
{
    QByteArray message = request.address.toEncoded();
    if (!request.activationToken.isEmpty())
        message += ' ' + request.activationToken;
    return message + '\n';
}

// The request of a message's line, its line break taken off: nothing unless
// it is printable ASCII (what a later start sends) with an http or https
// address or none, and a token or none.
std::optional<SingleInstance::Request> requestOf(const QByteArray &line)
{
    for (const char c : line) {
        if (c < ' ' || c > '~')
            return std::nullopt;
    }
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() > 2 || (fields.size() == 2 && !isToken(fields[1])))
        return std::nullopt;
    SingleInstance::Request request{{}, fields.value(1)};
    if (fields[0].isEmpty())
        return request;
    const std::optional<QUrl> address = webAddress(QString::fromLatin1(fields[0]));
    if (!address)
        return std::nullopt;
    request.address = *address;
    return request;
}

// Whether the process at the other end of a connected socket runs as this
// user (for a listening end: the process that made it listen). The socket
// file's mode alone does not say: a link can lead elsewhere, and some file
// systems keep no modes.
bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred peer = {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
        && size == sizeof peer && peer.uid == ::geteuid();
}

void drop(QLocalSocket *socket)
{
    socket->abort();
    socket->deleteLater();
}

} // namespace

SingleInstance::SingleInstance(const QString &runtimeFolder, QObject *parent) : QObject(parent)
{
    if (runtimeFolder.isEmpty())
        return;
    m_socketPath = QDir(runtimeFolder).filePath(QStringLiteral("tarnwick.socket"));
}

SingleInstance::~SingleInstance() = default;

namespace {
QByteArray waylandLaunchersToken;
} // namespace

void SingleInstance::takeLaunchersToken()
{
    waylandLaunchersToken = qgetenv("XDG_ACTIVATION_TOKEN");
    if (!waylandLaunchersToken.isEmpty())
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

QByteArray SingleInstance::launchersToken()
{
    QByteArray token = waylandLaunchersToken;
    if (token.isEmpty())
        token = startupIdOfThisStart();
    return isToken(token) ? token : QByteArray();
}

QString SingleInstance::defaultRuntimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Claim SingleInstance::claim(const Request &request)
{
    if (m_socketPath.isEmpty())
        return Claim::Unreachable;
    // Mostly there is no socket at all, and then no need to try it.
    if (const QFileInfo socketFile(m_socketPath); socketFile.exists() || socketFile.isSymLink()) {
        if (const std::optional<Claim> handed = handOver(request))
            return *handed;
    }
    if (listen())
        return Claim::First;
    // The name is taken, yet no copy listened a moment ago: one that starts
    // at this very moment, or the socket of one that died.
    if (const std::optional<Claim> handed = handOver(request))
        return *handed;
    QLocalServer::removeServer(m_socketPath);
    if (listen())
        return Claim::First;
    qCWarning(lcRunningCopy).noquote() << tr("A later start cannot reach this copy: %1 (%2)")
                                              .arg(m_socketPath, m_listenError);
    return Claim::Unreachable;
}

std::optional<SingleInstance::Claim> SingleInstance::handOver(const Request &request)
{
    // Whoever listens at a link's end would get the address. A link cannot be
    // a copy of ours: this copy takes its place.
    if (QFileInfo(m_socketPath).isSymLink()) {
        qCWarning(lcRunningCopy).noquote()
            << tr("%1 is a link, which is not followed: this copy puts its own socket in its place.")
                   .arg(m_socketPath);
        QFile::remove(m_socketPath);
        return std::nullopt;
    }
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    const QDeadlineTimer deadline(kAnswerTime);
    if (!socket.waitForConnected(kAnswerTime)) {
        switch (socket.error()) {
        case QLocalSocket::ServerNotFoundError:
        case QLocalSocket::ConnectionRefusedError:
            return std::nullopt;
        case QLocalSocket::SocketTimeoutError: // its queue is full: it takes no one
            return Claim::NotAnswering;
        default:
            qCWarning(lcRunningCopy).noquote()
                << tr("A running copy cannot be reached at %1 (%2).").arg(m_socketPath, socket.errorString());
            return Claim::Unreachable;
        }
    }
    if (!peerIsThisUser(socket)) {
        qCWarning(lcRunningCopy).noquote()
            << tr("%1 is served by another user's program, which gets no address: this copy puts its own "
                  "socket in its place.")
                   .arg(m_socketPath);
        socket.abort();
        QLocalServer::removeServer(m_socketPath);
        return std::nullopt;
    }
    auto readLine = [&socket, &deadline] {
        while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        return socket.canReadLine() ? socket.readLine(64) : QByteArray();
    };
    if (readLine() != kGreeting)
        return Claim::NotAnswering;
    socket.write(messageOf(request));
    if (readLine() != kAnswer)
        return Claim::NotAnswering;
    return Claim::HandedOver;
}

bool SingleInstance::listen()
{
    auto server = std::make_unique<QLocalServer>(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_socketPath)) {
        m_listenError = server->errorString();
        return false;
    }
    m_server = server.release();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnections);
    return true;
}

void SingleInstance::stopListening()
{
    if (!m_server)
        return;
    m_server->close();
    // Nor the connections it has taken: what they ask has no window to go to.
    for (QLocalSocket *socket : m_server->findChildren<QLocalSocket *>())
        drop(socket);
}

void SingleInstance::takeConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            qCWarning(lcRunningCopy).noquote()
                << tr("A program of another user reached %1 and was turned away.").arg(m_socketPath);
            drop(socket);
            continue;
        }
        // One short message, soon: a longer one, or silence, is dropped.
        socket->setReadBufferSize(kMaxMessageBytes);
        QTimer::singleShot(kAnswerTime, socket, [socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->write(kGreeting);
    }
}

void SingleInstance::readMessage(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= kMaxMessageBytes)
            drop(socket);
        return;
    }
    // One message a connection: whatever follows it is never read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    QByteArray line = socket->readLine(kMaxMessageBytes + 1);
    if (!line.endsWith('\n')) {
        drop(socket);
        return;
    }
    line.chop(1);
    const std::optional<Request> asked = requestOf(line);
    if (!asked) {
        drop(socket);
        return;
    }
    Q_EMIT activationRequested(*asked);
    socket->write(kAnswer);
    socket->disconnectFromServer();
}

std::optional<int> becomeTheRunningCopy(SingleInstance &instance, const QUrl &address)
{
    switch (instance.claim({address, SingleInstance::launchersToken()})) {
    case SingleInstance::Claim::First:
    case SingleInstance::Claim::Unreachable:
        return std::nullopt;
    case SingleInstance::Claim::HandedOver:
        return 0;
    case SingleInstance::Claim::NotAnswering:
        break;
    }
    qCWarning(lcRunningCopy).noquote()
        << tr("Tarnwick Auction Sniper is running already but did not answer within %1 seconds; this start ends.")
               .arg(SingleInstance::kAnswerTime / 1000);
    QMessageBox box(QMessageBox::Warning, tr("Tarnwick Auction Sniper"),
                    tr("Tarnwick Auction Sniper is running already, but it does not answer."), QMessageBox::Ok);
    box.setInformativeText(tr("Wait a moment and start it again. If its window stays frozen, close it (or end it "
                              "with your desktop's task manager) and start it again."));
    box.exec();
    return 1;
}

void receiveLaterStarts(SingleInstance &instance, std::function<frmWeb *()> mainWindow)
{
    QObject::connect(&instance, &SingleInstance::activationRequested, &instance,
                     [mainWindow = std::move(mainWindow)](const SingleInstance::Request &request) {
                         frmWeb *window = mainWindow();
                         if (!request.address.isEmpty())
                             window->openHandedOverAddress(request.address);
                         bringToFront(window, request.activationToken);
                     });
    // Once the program ends, a later start runs as the program rather than
    // waiting for one that answers no more.
    QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, &instance, &SingleInstance::stopListening);
    QObject::connect(qGuiApp, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::stopListening);
}

void showProfileNotice(QWidget *window, const QString &notice)
{
    if (notice.isEmpty())
        return;
    auto *box = new QMessageBox(QMessageBox::Information, tr("Tarnwick Auction Sniper"), notice, QMessageBox::Ok,
                                window);
    box->setObjectName(QStringLiteral("profileNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
