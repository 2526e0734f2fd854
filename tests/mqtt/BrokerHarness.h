#pragma once
// A real Mosquitto broker for the tests, started on loopback ports of its own with its
// own config: a plain listener with a password file, and a TLS listener that asks for
// a client certificate, with a test CA made by openssl. And a subscriber that records
// every message it sees, with the time it arrived.
#include <chrono>
#include <functional>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/SimHarness.h"

struct mosquitto;
struct mosquitto_message;

namespace mqtttest {

struct Received {
    std::string topic;
    std::string payload;
    bool retained = false;
    int64_t monoMs = 0;
};

class Broker {
public:
    static constexpr const char* kUser = "panel";
    static constexpr const char* kPassword = "harvest-2027";
    static constexpr const char* kWatcher = "watcher";
    static constexpr const char* kWatcherPassword = "watching";

    ~Broker();
    // Makes the folder, the password file and (with tls) the CA and the certificates,
    // then starts the broker. Ports are chosen free ones.
    bool start(bool tls = false);
    bool restart(); // the same config and ports again
    void stop();
    // SIGSTOP / SIGCONT: a broker that holds its connections and answers nothing.
    void freeze(bool frozen);
    bool running();

    int port() const { return port_; }
    int tlsPort() const { return tlsPort_; }
    const std::string& dir() const { return dir_; }
    std::string caFile() const { return dir_ + "/ca.crt"; }
    std::string clientCert() const { return dir_ + "/client.crt"; }
    std::string clientKey() const { return dir_ + "/client.key"; }
    std::string otherCaFile() const { return dir_ + "/other-ca.crt"; }
    std::string otherClientCert() const { return dir_ + "/other-client.crt"; }
    std::string otherClientKey() const { return dir_ + "/other-client.key"; }
    std::string logText() const;
    // Connection attempts the broker logged ("New connection from") since it last
    // started, without the harness's own looks.
    size_t connectionsLogged() const;
    std::string error() const { return error_; }

private:
    bool launch();
    size_t countConnections() const;
    size_t countedBefore_ = 0;
    std::string dir_;
    std::string error_;
    int port_ = 0, tlsPort_ = 0;
    bool tls_ = false;
    simtest::ChildProcess process_;
};

// A free TCP port on 127.0.0.1 (bound and released).
int freePort();

// Runs a shell command; true when it exits 0.
bool run(const std::string& command);

class Subscriber {
public:
    ~Subscriber();
    // Connects as the watcher and subscribes to the topics (a filter each).
    bool start(int port, const std::vector<std::string>& filters);
    void stop();
    std::vector<Received> messages() const;
    std::vector<Received> on(const std::string& topic) const;
    // Waits until a message on the topic satisfies the test; returns it.
    bool waitFor(const std::string& topic, const std::function<bool(const Received&)>& match,
                 std::chrono::milliseconds timeout, Received* out = nullptr) const;
    void clear();

private:
    static void onMessage(mosquitto*, void*, const mosquitto_message*);
    mosquitto* m_ = nullptr;
    mutable std::mutex mu_;
    std::vector<Received> messages_;
};

} // namespace mqtttest
