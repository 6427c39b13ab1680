/*
 * Serves HTTP/1.1 on the loopback interface, plain or over TLS depending on the constructor, at a
 * port the system picks. Each connection's bytes gather in a buffer of its own; onReadyRead cuts
 * complete requests from it, stores them for requestsTo, answers through respond and then emits
 * requestReceived. An answer is chosen when its request completes, so a route must be set before
 * that.
 */
#include "support/httpserver.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace {

// Hands out each connection as a QSslSocket whose server side of the
// handshake has begun.
class TlsListener final : public QTcpServer
{
public:
    TlsListener(const QSslConfiguration &tls, QObject *parent) : QTcpServer(parent), m_tls(tls) {}

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QSslSocket(this);
        // A descriptor that cannot be adopted is dropped without a reply.
        if (!socket->setSocketDescriptor(handle)) {
            delete socket;
            return;
        }
        // The configuration must be in place before the handshake starts; the socket is queued
        // first, so onNewConnection receives it while the handshake runs.
        socket->setSslConfiguration(m_tls);
        addPendingConnection(socket);
        socket->startServerEncryption();
    }

private:
    const QSslConfiguration m_tls;
};

} // namespace

QByteArray HttpRequest::header(const QByteArray &name) const
{
    // The first header matching without regard to case wins; a missing one gives an empty array,
    // which reads as length 0 below.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpServer::HttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    listen();
}

HttpServer::HttpServer(const QSslConfiguration &tls, QObject *parent)
    : QObject(parent), m_server(new TlsListener(tls, this)), m_tls(true)
{
    listen();
}

void HttpServer::listen()
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    // Port 0 lets the system choose a free port; root reads it back.
    m_server->listen(QHostAddress::LocalHost, 0);
}

QSslConfiguration HttpServer::selfSignedTls(const QString &folder)
{
    const QString key = folder + QStringLiteral("/tls-key.pem");
    const QString certificate = folder + QStringLiteral("/tls-certificate.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), certificate});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        return QSslConfiguration();
    QFile keyFile(key);
    QFile certificateFile(certificate);
    if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly))
        return QSslConfiguration();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    tls.setLocalCertificate(QSslCertificate(&certificateFile));
    if (tls.privateKey().isNull() || tls.localCertificate().isNull())
        return QSslConfiguration();
    return tls;
}

HttpServer::~HttpServer()
{
    m_server->close();
}

bool HttpServer::isListening() const
{
    return m_server->isListening();
}

QString HttpServer::root() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_tls ? QLatin1String("https") : QLatin1String("http"))
        .arg(m_server->serverPort());
}

void HttpServer::route(const QByteArray &path, const HttpResponse &response)
{
    // A later route for the same path replaces the earlier one.
    m_routes.insert(path, response);
}

QList<HttpRequest> HttpServer::requestsTo(const QByteArray &path) const
{
    QList<HttpRequest> matching;
    for (const HttpRequest &request : m_requests) {
        if (request.path() == path)
            matching.append(request);
    }
    return matching;
}

QByteArray HttpServer::page(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body
        + "</body></html>";
}

void HttpServer::onNewConnection()
{
    // One newConnection signal may stand for several connections, so all pending ones are taken.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        auto *tls = qobject_cast<QSslSocket *>(socket);
        auto encrypted = std::make_shared<bool>(false);
        if (tls)
            connect(tls, &QSslSocket::encrypted, this, [encrypted] { *encrypted = true; });
        // A TLS connection that ends before its handshake completes counts as a refused handshake.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, tls, encrypted] {
            if (tls && !*encrypted)
                ++m_refusedHandshakes;
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    // The first data of a socket makes its buffer here.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Several requests arriving in one read are answered in order; a partial one waits for more
    // data.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Lines are split on LF and trimmed, so CRLF and bare LF both work; a line without a colon
        // after its first character is ignored.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        HttpRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // For "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" the blank line starts at 34, the
        // body at 38, and 43 bytes must be buffered before the request is taken.
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // Exactly this request is removed, so the next one starts at the buffer's front.
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        respond(socket, request);
        Q_EMIT requestReceived(request);
    }
}

void HttpServer::respond(QTcpSocket *socket, const HttpRequest &request)
{
    HttpResponse response;
    // A route wins over everything, even for favicon.ico.
    if (auto route = m_routes.constFind(request.path()); route != m_routes.constEnd()) {
        response = *route;
    } else if (request.path() == "/favicon.ico") {
        response.status = 404;
        response.body = "not found";
    } else {
        // Echoed text is HTML-escaped so the page shows it literally.
        auto escaped = [](const QByteArray &text) { return QString::fromLatin1(text).toHtmlEscaped().toLatin1(); };
        response.body = page("Page " + escaped(request.path()),
                             "<p>" + request.method + " " + escaped(request.target) + "</p><p>" + escaped(request.body)
                                 + "</p>");
    }

    // Only 200 gets the reason "OK"; any other status reads "Error". no-store tells the client not
    // to keep the answer.
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status)
        + (response.status == 200 ? " OK" : " Error") + "\r\nContent-Type: " + response.contentType
        + "\r\nContent-Length: " + QByteArray::number(response.body.size()) + "\r\nCache-Control: no-store\r\n";
    for (const auto &[name, value] : response.headers)
        reply += name + ": " + value + "\r\n";
    // With closeAfter set, Content-Length still announces the whole body but only that many bytes
    // are sent before closing: a 100-byte body with closeAfter 10 arrives cut off after 10 bytes.
    if (response.closeAfter >= 0) {
        socket->write(reply + "Connection: close\r\n\r\n" + response.body.left(response.closeAfter));
        socket->disconnectFromHost();
        return;
    }
    // Otherwise the connection stays open for further requests.
    reply += "Connection: keep-alive\r\n\r\n" + response.body;
    socket->write(reply);
}
