#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

struct HttpRequest
{
    QByteArray method;
    QByteArray target; // path and query, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    // The header's value; names compare without case.
    QByteArray header(const QByteArray &name) const;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // When not negative, the connection closes after this many bytes of the
    // body, as a transfer cut short does; Content-Length still gives the whole.
    qsizetype closeAfter = -1;
};

// A small HTTP/1.1 server on 127.0.0.1 and a free port, for tests: it records
// every request and answers from its routes; any other GET gets a page titled
// "Page <path>".
class HttpServer : public QObject
{
    Q_OBJECT

public:
    explicit HttpServer(QObject *parent = nullptr);
    // The same over TLS, with the given certificate and key: root() is
    // "https://127.0.0.1:<port>".
    explicit HttpServer(const QSslConfiguration &tls, QObject *parent = nullptr);
    ~HttpServer() override;

    // A certificate for 127.0.0.1 that no one vouches for, and its key, made
    // by openssl in folder; a null configuration where openssl cannot.
    static QSslConfiguration selfSignedTls(const QString &folder);

    bool isListening() const;
    QString root() const; // "http://127.0.0.1:<port>", or https
    // TLS connections that ended before their handshake was done: a client
    // that turned the certificate down.
    int refusedHandshakes() const { return m_refusedHandshakes; }
    QString url(const QString &target) const { return root() + target; }

    void route(const QByteArray &path, const HttpResponse &response);

    const QList<HttpRequest> &requests() const { return m_requests; }
    QList<HttpRequest> requestsTo(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

    static QByteArray page(const QByteArray &title, const QByteArray &body = QByteArray());

Q_SIGNALS:
    void requestReceived(const HttpRequest &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const HttpRequest &request);

    void listen();

    QTcpServer *m_server;
    bool m_tls = false;
    int m_refusedHandshakes = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QByteArray, HttpResponse> m_routes;
    QList<HttpRequest> m_requests;
};
