#include "remote/Server.h"
#include "remote/ListenAddress.h"
#include "remote/RequestHead.h"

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
    if (open_.size() >= limits_.maxConnections && !makeRoom()) {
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
    // The socket itself never holds more than a head (and one byte to tell it is too
    // long); what a client sends beyond stays in the kernel until we close.
    socket->setReadBufferSize(static_cast<qint64>(kMaxRequestHead) + 1);
    open_.append(socket);
    unfinished_.append(socket);
    QObject::connect(socket, &QObject::destroyed, this, [this, socket] { forget(socket); });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QIODevice::readyRead, this, [this, socket] { examine(socket); });

    // A client that sends nothing (or a header a byte at a time) is dropped after the
    // idle time; a connection kept open forever after the lifetime.
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(limits_.idleTimeout);
    const auto activity = [idle, this] { idle->start(limits_.idleTimeout); };
    QObject::connect(socket, &QIODevice::readyRead, idle, activity);
    QObject::connect(socket, &QIODevice::bytesWritten, idle, activity);
    QObject::connect(idle, &QTimer::timeout, socket, &QAbstractSocket::abort);
    QTimer::singleShot(limits_.headerTimeout, socket, [this, socket] {
        if (unfinished_.removeOne(socket)) {
            ++slow_;
            socket->abort();
        }
    });
    QTimer::singleShot(limits_.lifetime, socket, [socket] {
        if (socket->bytesToWrite() == 0)
            socket->abort();
        else
            socket->disconnectFromHost();
    });
}

void Listener::forget(QTcpSocket* socket)
{
    open_.removeOne(socket);
    unfinished_.removeOne(socket);
}

bool Listener::makeRoom()
{
    // Only a connection that has not finished its head gives way: it has shown no
    // token yet, and a request that has is answered at once and closes by itself.
    if (unfinished_.isEmpty())
        return false;
    QTcpSocket* oldest = unfinished_.takeFirst();
    open_.removeOne(oldest);
    ++evicted_;
    oldest->abort();
    return true;
}

void Listener::examine(QTcpSocket* socket)
{
    if (!unfinished_.contains(socket))
        return;
    const QByteArray head = socket->peek(static_cast<qint64>(kMaxRequestHead) + 1);
    const HeadCheck check = checkRequestHead(head.constData(), static_cast<size_t>(head.size()));
    if (check.verdict == HeadCheck::Verdict::incomplete)
        return;
    unfinished_.removeOne(socket);
    if (check.verdict == HeadCheck::Verdict::refuse) {
        refuse(socket, check.status, check.reason);
        return;
    }
    // Qt's server takes the socket from the pending connections and reads the head that
    // waits in its buffer at the next turn of the loop.
    addPendingConnection(socket);
    QTimer::singleShot(0, socket, [socket] { Q_EMIT socket->readyRead(); });
}

void Listener::refuse(QTcpSocket* socket, int status, const char* reason)
{
    ++gateAnswers_;
    socket->skip(socket->bytesAvailable());
    Response r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = QByteArray(reason) + '\n';
    addCommonHeaders(r);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\n";
    out += "Content-Type: " + r.contentType + "\r\nContent-Length: " + QByteArray::number(r.body.size()) +
           "\r\nConnection: close\r\n";
    for (const auto& [name, value] : r.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + r.body;
    socket->write(out);
    socket->disconnectFromHost();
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
    responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    // One request per connection: the next one comes on a new connection and passes the
    // listener's look at its head again.
    responder.writeHeader("Connection", "close");
    for (const auto& [name, value] : answer.headers)
        responder.writeHeader(name, value);
    if (r.method == "HEAD")
        responder.writeBody(QByteArray());
    else
        responder.writeBody(answer.body);
    socket->disconnectFromHost();
    return true;
}

void Server::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    socket->disconnectFromHost();
}

bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error)
{
    QString host;
    if (!checkListenAddress(text, &host, port, error))
        return false;
    *address = host == QLatin1String("localhost") ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host);
    return true;
}

} // namespace remote
