/*
 * Runs a private Mosquitto process in a temporary folder and records what a client receives from
 * it. Broker::start prepares the files and ports once and ends in launch, which restart calls
 * again, so credentials, certificates and port numbers stay the same over a stop. The broker's log
 * file is also data: launch takes a count of its connection lines as a baseline and
 * connectionsLogged reports the difference. Subscriber works on two threads: libmosquitto's
 * network thread appends to the list through the callback, and the test thread reads copies under
 * the same mutex.
 */
#include "tests/mqtt/BrokerHarness.h"

#include <mosquitto.h>

#include <QDir>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <pwd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mqtttest {

using namespace std::chrono_literals;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool canConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

const char* mosquittoBinary()
{
    const char* configured = std::getenv("MOSQUITTO");
    return configured ? configured : "/usr/sbin/mosquitto";
}

} // namespace

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, which makes bind pick one; getsockname then tells
    // which. On failure the result stays 0.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

Broker::~Broker()
{
    stop();
    // QDir takes an empty path for the working directory, so a broker that never got a folder must
    // not reach removeRecursively.
    if (!dir_.empty() && qEnvironmentVariableIsEmpty("MQTT_TEST_KEEP"))
        QDir(QString::fromStdString(dir_)).removeRecursively();
}

bool Broker::start(bool tls)
{
    tls_ = tls;
    dir_ = simtest::makeTempDir("mqtt-broker");
    if (dir_.empty()) {
        error_ = "no temporary folder";
        return false;
    }
    const std::string d = dir_;
    // The first call creates the file with -c; the second must go without it, or it would start
    // the file anew and lose the first user.
    if (!run("mosquitto_passwd -b -c '" + d + "/passwd' " + kUser + " " + kPassword) ||
        !run("mosquitto_passwd -b '" + d + "/passwd' " + kWatcher + " " + kWatcherPassword)) {
        error_ = "mosquitto_passwd failed";
        return false;
    }
    if (tls) {
        // A CA, the broker's certificate for 127.0.0.1 and localhost, a client
        // certificate; and a second CA with a client certificate of its own, which the
        // broker does not know.
        const std::string ossl = "cd '" + d + "' && openssl ";
        const auto makeCa = [&](const std::string& name) {
            return run(ossl + "req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name + " -keyout " + name +
                       ".key -out " + name + ".crt");
        };
        const auto makeCert = [&](const std::string& name, const std::string& ca, const std::string& extra) {
            return run(ossl + "req -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout " + name + ".key -out " + name +
                       ".csr") &&
                   run(ossl + "x509 -req -in " + name + ".csr -CA " + ca + ".crt -CAkey " + ca + ".key -CAcreateserial -days 2 " +
                       extra + " -out " + name + ".crt");
        };
        // The temporary stream is closed at the end of this statement, so san.ext is complete
        // before openssl reads it. A client that verifies the broker compares the address it
        // connected to with these names.
        std::ofstream(d + "/san.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
        // Both CAs come first, because makeCert signs with the CA's key file; the chain stops at
        // the first failure.
        if (!makeCa("ca") || !makeCa("other-ca") || !makeCert("server", "ca", "-extfile san.ext") ||
            !makeCert("client", "ca", "") || !makeCert("other-client", "other-ca", "")) {
            error_ = "openssl failed";
            return false;
        }
        ::chmod((d + "/client.key").c_str(), 0600);
        ::chmod((d + "/other-client.key").c_str(), 0600);
    }
    port_ = freePort();
    tlsPort_ = tls ? freePort() : 0;
    return launch();
}

bool Broker::launch()
{
    // Taken before the process starts: after a restart the log can still hold the lines of earlier
    // runs, and those must not count.
    countedBefore_ = countConnections();
    const passwd* pw = ::getpwuid(::geteuid());
    std::ofstream conf(dir_ + "/mosquitto.conf");
    // With one set of settings for both listeners, the password file holds for the TLS port too.
    // Without persistence, retained messages and sessions are gone after a restart.
    conf << "per_listener_settings false\n"
         << "allow_anonymous false\n"
         << "password_file " << dir_ << "/passwd\n"
         << "persistence false\n"
         // Run as root, the broker would become the "mosquitto" user, who cannot read
         // this folder.
         << "user " << (pw && pw->pw_name ? pw->pw_name : "root") << "\n"
         << "log_dest file " << dir_ << "/broker.log\n"
         << "log_type all\n"
         << "log_timestamp true\n"
         << "log_timestamp_format %s\n"
         << "listener " << port_ << " 127.0.0.1\n";
    if (tls_)
        conf << "listener " << tlsPort_ << " 127.0.0.1\n"
             << "cafile " << dir_ << "/ca.crt\n"
             << "certfile " << dir_ << "/server.crt\n"
             << "keyfile " << dir_ << "/server.key\n"
             << "require_certificate true\n";
    conf.close();
    if (!process_.start(mosquittoBinary(), {"-c", dir_ + "/mosquitto.conf"}, dir_ + "/broker.out", dir_ + "/broker.err")) {
        error_ = "cannot start mosquitto";
        return false;
    }
    for (int i = 0; i < 100; ++i) {
        if (canConnect(port_) && (!tls_ || canConnect(tlsPort_))) {
            // Those two looks are connections too: not counted.
            for (int k = 0; k < 20 && countConnections() < countedBefore_ + (tls_ ? 2 : 1); ++k)
                std::this_thread::sleep_for(10ms);
            countedBefore_ = countConnections();
            return true;
        }
        // A broker that has exited, say over its config, will not listen any more; its own output
        // goes into error_ below.
        if (!process_.running())
            break;
        std::this_thread::sleep_for(50ms);
    }
    error_ = "mosquitto did not listen: " + readFile(dir_ + "/broker.err") + readFile(dir_ + "/broker.log");
    return false;
}

bool Broker::restart()
{
    stop();
    return launch();
}

void Broker::stop()
{
    if (process_.pid() > 0 && process_.running()) {
        // A process held by SIGSTOP cannot act on a request to end until it is continued, so a
        // frozen broker is woken first.
        process_.signal(SIGCONT);
        process_.stop(2000ms);
    }
}

void Broker::freeze(bool frozen) { process_.signal(frozen ? SIGSTOP : SIGCONT); }

bool Broker::running() { return process_.pid() > 0 && process_.running(); }

std::string Broker::logText() const { return readFile(dir_ + "/broker.log"); }

size_t Broker::connectionsLogged() const { return countConnections() - countedBefore_; }

size_t Broker::countConnections() const
{
    const std::string log = logText();
    size_t n = 0;
    for (size_t at = log.find("New connection from"); at != std::string::npos; at = log.find("New connection from", at + 1))
        ++n;
    return n;
}

Subscriber::~Subscriber() { stop(); }

void Subscriber::onMessage(mosquitto*, void* self, const mosquitto_message* msg)
{
    auto* s = static_cast<Subscriber*>(self);
    Received r;
    r.topic = msg->topic;
    // The length is given since a payload may hold zero bytes. Everything is copied, because the
    // library frees the message after the callback.
    r.payload.assign(static_cast<const char*>(msg->payload), static_cast<size_t>(msg->payloadlen));
    r.retained = msg->retain;
    r.monoMs = simtest::steadyNowMs();
    std::lock_guard<std::mutex> l(s->mu_);
    s->messages_.push_back(std::move(r));
}

bool Subscriber::start(int port, const std::vector<std::string>& filters)
{
    mosquitto_lib_init();
    // Without an id the library makes one up, which needs the clean session asked for here. The
    // this pointer comes back as self in onMessage, so the object must stay where it is until
    // stop.
    m_ = mosquitto_new(nullptr, true, this);
    if (!m_)
        return false;
    mosquitto_username_pw_set(m_, Broker::kWatcher, Broker::kWatcherPassword);
    mosquitto_message_callback_set(m_, onMessage);
    if (mosquitto_connect(m_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    for (const std::string& f : filters)
        if (mosquitto_subscribe(m_, nullptr, f.c_str(), 1) != MOSQ_ERR_SUCCESS)
            return false;
    if (mosquitto_loop_start(m_) != MOSQ_ERR_SUCCESS)
        return false;
    // The subscriptions take effect once the broker has read them.
    std::this_thread::sleep_for(200ms);
    return true;
}

void Subscriber::stop()
{
    if (!m_)
        return;
    mosquitto_disconnect(m_);
    // The network thread has to end before destroy, since it uses m_ and calls back into this
    // object.
    mosquitto_loop_stop(m_, true);
    mosquitto_destroy(m_);
    m_ = nullptr;
}

std::vector<Received> Subscriber::messages() const
{
    std::lock_guard<std::mutex> l(mu_);
    return messages_;
}

std::vector<Received> Subscriber::on(const std::string& topic) const
{
    std::vector<Received> out;
    for (const Received& r : messages())
        if (r.topic == topic)
            out.push_back(r);
    return out;
}

// Messages recorded before the call count as well, so call clear first when only new ones will do.
// The list is looked at once even with a zero timeout, and match runs on a copy, outside the lock.
// On a timeout *out is left as it was.
bool Subscriber::waitFor(const std::string& topic, const std::function<bool(const Received&)>& match,
                         std::chrono::milliseconds timeout, Received* out) const
{
    const int64_t end = simtest::steadyNowMs() + timeout.count();
    do {
        for (const Received& r : on(topic))
            if (match(r)) {
                if (out)
                    *out = r;
                return true;
            }
        std::this_thread::sleep_for(20ms);
    } while (simtest::steadyNowMs() < end);
    return false;
}

void Subscriber::clear()
{
    std::lock_guard<std::mutex> l(mu_);
    messages_.clear();
}

} // namespace mqtttest
