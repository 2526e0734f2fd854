/*
 * Accepts TCP connections under a cap and two time limits, and turns each HTTP request into a
 * plain Request for the Service. incomingConnection() wraps the descriptor in a socket, arms its
 * timers and queues it; the HTTP module, bound to the listener in listen(), takes it from there
 * and calls handleRequest(). That copies the request, gets the whole Response in one call and
 * writes it back. parseListenAddress() stands apart and prepares the arguments of listen().
 */
#include "Server.h"

#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

namespace remote {

namespace {

// Service::handle() compares these names as text, so "GET" and "HEAD" must keep this spelling; any
// other name ends in a 405 there.
QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// The name the throttle knows a client by. An IPv4 client arriving on an IPv6 socket has a mapped
// address, which is turned back to plain IPv4 so that both forms share one record.
std::string clientKey(const QHostAddress& a)
{
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    return (v4 ? QHostAddress(ip4) : a).toString().toStdString();
}

} // namespace

void Listener::incomingConnection(qintptr descriptor)
{
    if (open_ >= limits_.maxConnections) {
        // Refused before a byte is read: the client sees the connection close.
        ++refused_;
        ::close(static_cast<int>(descriptor));
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    ++open_;
    // The count falls when the socket object is destroyed, not when the line closes, so a socket
    // waiting for deleteLater() still takes a place. A descriptor that failed above was never
    // counted.
    QObject::connect(socket, &QObject::destroyed, this, [this] { --open_; });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);

    // A client that sends nothing (or a header a byte at a time) is dropped after the
    // idle time; a connection kept open forever after the lifetime.
    auto* idle = new QTimer(socket);
    // The timer is a child of the socket and dies with it. Each byte in or out starts the full
    // time again, so a slow download goes on as long as the client keeps taking data.
    idle->setSingleShot(true);
    idle->start(limits_.idleTimeout);
    const auto activity = [idle, this] { idle->start(limits_.idleTimeout); };
    QObject::connect(socket, &QIODevice::readyRead, idle, activity);
    QObject::connect(socket, &QIODevice::bytesWritten, idle, activity);
    QObject::connect(idle, &QTimer::timeout, socket, &QAbstractSocket::abort);
    // Unlike the idle timer this one is never restarted. An answer still being sent is let out
    // first, since disconnectFromHost() closes after the buffer has drained; the idle timer goes
    // on watching that.
    QTimer::singleShot(limits_.lifetime, socket, [socket] {
        if (socket->bytesToWrite() == 0)
            socket->abort();
        else
            socket->disconnectFromHost();
    });
    // Hands the socket to QTcpServer's queue, which the HTTP module empties; without it the
    // connection would stay open unanswered.
    addPendingConnection(socket);
}

Server::Server(Service& service, Limits limits, QObject* parent)
    : QAbstractHttpServer(parent), service_(service), limits_(limits)
{
}

bool Server::listen(const QHostAddress& address, quint16 port, QString* error)
{
    auto* l = new Listener(limits_);
    // Listening comes before bind(), which expects a listening server and takes ownership of it. A
    // listener that fails is still ours to delete.
    if (!l->listen(address, port)) {
        *error = l->errorString();
        delete l;
        return false;
    }
    listener_ = l;
    bind(l);
    return true;
}

// Asks the socket itself, so after listening on port 0 this is the port the system chose.
quint16 Server::port() const { return listener_ ? listener_->serverPort() : 0; }

bool Server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    ++requests_;
    Request r;
    r.method = methodName(request.method());
    const QUrl url = request.url();
    // Path and query stay percent-encoded: queryValue() splits at '&' and '=' before it decodes,
    // so an encoded '&' inside a value does not cut it short.
    r.path = url.path(QUrl::FullyEncoded).toUtf8();
    r.query = url.query(QUrl::FullyEncoded).toUtf8();
    r.headers.reserve(static_cast<size_t>(request.headers().size()));
    for (const auto& h : request.headers())
        r.headers.emplace_back(h.first, h.second);
    r.client = clientKey(request.remoteAddress());

    const Response answer = service_.handle(r, monotonicMs());
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(answer.status));
    if (!answer.contentType.isEmpty())
        responder.writeHeader("Content-Type", answer.contentType);
    // The length is that of the full body for HEAD too, although no body follows then.
    responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    for (const auto& [name, value] : answer.headers)
        responder.writeHeader(name, value);
    if (r.method == "HEAD")
        responder.writeBody(QByteArray());
    else
        responder.writeBody(answer.body);
    // True tells the HTTP module that the request is answered; false would make it call
    // missingHandler().
    return true;
}

void Server::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

// *address and *port are written only on success, *error only on failure.
bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error)
{
    QString host = QStringLiteral("127.0.0.1");
    QString portText = text;
    // The last colon, because an IPv6 host has colons of its own inside the brackets.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        portText = text.mid(colon + 1);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
    }
    bool ok = false;
    const uint p = portText.toUInt(&ok);
    // The range is checked before the cast to 16 bits, where 65536 would turn into 0.
    if (!ok || p > 65535 || portText.isEmpty()) {
        *error = QStringLiteral("--remote needs ADDRESS:PORT or PORT (0 to 65535), not '%1'.").arg(text);
        return false;
    }
    QHostAddress a;
    if (host == QLatin1String("localhost"))
        a = QHostAddress(QHostAddress::LocalHost);
    else if (!a.setAddress(host)) {
        *error = QStringLiteral("--remote: '%1' is not an IP address.").arg(host);
        return false;
    }
    *address = a;
    *port = static_cast<quint16>(p);
    return true;
}

} // namespace remote
