#pragma once
// The remote view's HTTP server: Qt's HTTP server module on a listener of our own that
// bounds the open connections and drops idle or endless ones, handing every request
// to the Service on the user-interface thread.
#include "remote/Service.h"

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QTcpServer>

#include <chrono>

namespace remote {

struct Limits {
    int maxConnections = 32;
    std::chrono::milliseconds idleTimeout{10000};   // no byte in or out
    std::chrono::milliseconds lifetime{300000};     // a browser reconnects after it
    std::chrono::milliseconds headerTimeout{5000};  // the whole request head by then
};

// Holds each connection until its request head is whole and passes checkRequestHead
// (RequestHead.h), and only then hands it to Qt's server, which never sees a byte more
// than the bound. A connection whose head is not whole in time is dropped, and when
// every slot is taken the oldest connection still sending its head makes room.
class Listener : public QTcpServer {
    Q_OBJECT
public:
    explicit Listener(Limits limits, QObject* parent = nullptr) : QTcpServer(parent), limits_(limits) {}
    int openConnections() const { return static_cast<int>(open_.size()); }
    long refusedConnections() const { return refused_; }
    // Connections dropped to make room, or because their head took too long.
    long evictedConnections() const { return evicted_; }
    long slowConnections() const { return slow_; }
    // Requests answered here, before Qt's server (too large, a body, malformed).
    long gateAnswers() const { return gateAnswers_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void examine(QTcpSocket* socket);
    void refuse(QTcpSocket* socket, int status, const char* reason);
    bool makeRoom();
    void forget(QTcpSocket* socket);

    Limits limits_;
    QList<QTcpSocket*> open_;
    QList<QTcpSocket*> unfinished_; // oldest first
    long refused_ = 0;
    long evicted_ = 0;
    long slow_ = 0;
    long gateAnswers_ = 0;
};

class Server : public QAbstractHttpServer {
    Q_OBJECT
public:
    Server(Service& service, Limits limits = {}, QObject* parent = nullptr);

    // Listens on one address; false (and *error says why) when it cannot.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;
    Listener* listener() const { return listener_; }
    long requests() const { return requests_; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Service& service_;
    Limits limits_;
    Listener* listener_ = nullptr;
    long requests_ = 0;
};

// "ADDRESS:PORT", "[IPv6]:PORT" or "PORT" alone (loopback). False when it is none.
bool parseListenAddress(const QString& text, QHostAddress* address, quint16* port, QString* error);

} // namespace remote
