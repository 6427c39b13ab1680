#include "support/httpserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpServer::HttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    m_server->listen(QHostAddress::LocalHost, 0);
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
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void HttpServer::route(const QByteArray &path, const HttpResponse &response)
{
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
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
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
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        respond(socket, request);
        Q_EMIT requestReceived(request);
    }
}

void HttpServer::respond(QTcpSocket *socket, const HttpRequest &request)
{
    HttpResponse response;
    if (auto route = m_routes.constFind(request.path()); route != m_routes.constEnd()) {
        response = *route;
    } else if (request.path() == "/favicon.ico") {
        response.status = 404;
        response.body = "not found";
    } else {
        auto escaped = [](const QByteArray &text) { return QString::fromLatin1(text).toHtmlEscaped().toLatin1(); };
        response.body = page("Page " + escaped(request.path()),
                             "<p>" + request.method + " " + escaped(request.target) + "</p><p>" + escaped(request.body)
                                 + "</p>");
    }

    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status)
        + (response.status == 200 ? " OK" : " Error") + "\r\nContent-Type: " + response.contentType
        + "\r\nContent-Length: " + QByteArray::number(response.body.size()) + "\r\nCache-Control: no-store\r\n";
    for (const auto &[name, value] : response.headers)
        reply += name + ": " + value + "\r\n";
    if (response.closeAfter >= 0) {
        socket->write(reply + "Connection: close\r\n\r\n" + response.body.left(response.closeAfter));
        socket->disconnectFromHost();
        return;
    }
    reply += "Connection: keep-alive\r\n\r\n" + response.body;
    socket->write(reply);
}
