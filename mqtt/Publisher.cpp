/*
 * Runs one detached thread that owns the libmosquitto client, and gives the other threads a small
 * locked area to leave work in. offerState and addEvent store under mu and write to an eventfd;
 * run wakes, moves the offers into its own fields and the spool, and publishes what is due while
 * connected. Callbacks only set flags, which afterLoopCall turns into phase changes,
 * acknowledgements or a call to fail. An event leaves the spool only once the broker has
 * acknowledged it, so a broken connection means it is sent again. Publisher and thread share the
 * core through a shared_ptr, so either may end first.
 */
#include "mqtt/Publisher.h"

#include "mqtt/Spool.h"

#include "mqtt/Library.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace mqtt {

namespace {

// Milliseconds on the steady clock, which a change of the wall clock does not move. Good for
// intervals and deadlines only, not for times shown to people.
int64_t steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Events that wait in the mailbox when the MQTT thread is held up (a resolver that
// hangs): beyond this the oldest go, and are counted as the spool counts its own.
constexpr size_t kMailboxEvents = 1000;

// A key file with a passphrase would make OpenSSL ask on the terminal; there is none
// to give, so it is refused instead.
int noPassphrase(char*, int, int, void*) { return 0; }

// Used only once a client exists, which the loaded library made.
const Mosquitto& mq() { return *mosquittoLibrary(nullptr); }

// Cuts the library's fixed opening and the final full stop so that the reason fits into a longer
// line: "Connection Refused: not authorised." becomes "the broker refused the connection: not
// authorised".
std::string connackText(int rc)
{
    std::string t = mq().connack_string(rc);
    while (!t.empty() && t.back() == '.')
        t.pop_back();
    const std::string refused = "Connection Refused: ";
    if (t.rfind(refused, 0) == 0)
        t.erase(0, refused.size());
    return "the broker refused the connection: " + t;
}

// Reads errno for MOSQ_ERR_ERRNO, so call it before anything else can change errno, or put the
// saved value back first as afterLoopCall does. An errno of 0 with that code means the peer closed
// the socket without a system error.
std::string errorText(int rc)
{
    if (rc == MOSQ_ERR_ERRNO && errno == 0)
        return "the broker closed the connection";
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mq().strerror(rc);
}

} // namespace

// Gives four entries in a fixed order in every state; the last is an empty string while connected
// or when nothing has failed yet, and is cut to 60 characters.
std::vector<QString> statusLines(const Status& s)
{
    QString state;
    switch (s.state) {
    case LinkState::connected:
        state = QStringLiteral("connected");
        break;
    case LinkState::connecting:
        state = QStringLiteral("not connected, connecting");
        break;
    case LinkState::waiting:
        state = QStringLiteral("not connected, retry in %1 s").arg(s.retryInSeconds);
        break;
    case LinkState::stopped:
        state = QStringLiteral("stopped");
        break;
    }
    QString events = QStringLiteral("Events waiting: %1").arg(s.eventsWaiting);
    if (s.eventsDropped)
        events += QStringLiteral(" (%1 dropped)").arg(s.eventsDropped);
    const QString why = s.state == LinkState::connected ? QString() : QString::fromStdString(s.lastError);
    return {QStringLiteral("MQTT: %1").arg(state), QStringLiteral("Broker: %1").arg(QString::fromStdString(s.broker)),
            events, why.left(60)};
}

// The result is ignored here: startAttempt asks for the library again and reports the reason if it
// cannot be loaded.
void initialiseLibrary()
{
    mosquittoLibrary(nullptr);
}

// Everything the thread needs, kept apart from Publisher so that it can outlive it. The fields up
// to wakeFd are shared with callers; those after it belong to the MQTT thread once that runs.
struct Publisher::Core {
    // topics and spool are built from the members config and options, not from the parameters,
    // which have been moved from by then. This relies on config and options being declared first.
    Core(Config c, PublisherOptions o) : config(std::move(c)), options(std::move(o)), topics(config.prefix), spool(options.spoolPath)
    {
        retryMs = options.firstRetryMs;
        status.broker = brokerText(config);
    }

    const Config config;
    const PublisherOptions options;
    const Topics topics;

    // ---- shared with the other threads, under mu ---------------------------------
    mutable std::mutex mu;
    // Signalled once, at the end of finish; stop waits on it for exited.
    std::condition_variable exitedCv;
    bool exited = false;
    bool stopRequested = false;
    bool stateOffered = false;
    // Only the newest offer is kept: a second one before the thread looks replaces the first.
    QByteArray offeredState, offeredComparable;
    QString offeredUnits;
    int offeredPlenums = 0;
    // Events on their way from addEvent to the spool. Callers never touch the spool itself, which
    // has no lock.
    std::deque<QByteArray> mailbox;
    uint64_t mailboxDropped = 0;
    Status status;
    // An eventfd that interrupts the thread's poll. Several writes before a read add up to a
    // single wake-up.
    int wakeFd = -1;

    // ---- the MQTT thread's own ---------------------------------------------------
    enum class Phase { idle, connecting, connected };
    Phase phase = Phase::idle;
    mosquitto* m = nullptr;
    Spool spool;
    // Zero lets the first pass of run connect at once.
    int64_t nextAttemptMs = 0;
    int64_t retryMs = 1000;
    int64_t attemptStartMs = 0;
    int64_t connectedAtMs = 0;
    std::mt19937 random{std::random_device{}()};

    // Set by libmosquitto's callbacks (which run inside its loop calls, where the
    // client must not be destroyed); looked at after each call.
    bool cbConnected = false;
    // The CONNACK code of a refusal, -1 for none; 0 would mean accepted and sets cbConnected
    // instead.
    int cbRefused = -1;
    bool cbDisconnected = false;
    std::vector<int> cbAcked;
    std::string cbTlsError;

    // What is on its way to the broker.
    std::map<int, int64_t> outstanding; // mid -> sent at
    // The message id still waiting for its acknowledgement, -1 for none. With one id each, at most
    // one state and one event are under way at a time.
    int stateMid = -1;
    int eventMid = -1;
    uint64_t eventSeq = 0;
    int offlineMid = -1;

    bool haveState = false;
    // The comparable copies decide whether to send; latestState is what is sent.
    QByteArray latestState, latestComparable, sentComparable;
    QString latestUnits;
    int latestPlenums = 0;
    bool statePending = false;
    int64_t lastStateMs = -1000000;
    QString discoveryUnits;
    // What the last discovery messages were made for; -1 matches no real count and so forces them
    // out again.
    int discoveryPlenums = -1;
    uint64_t eventsSent = 0, statesSent = 0, attempts = 0;

    void log(const std::string& line)
    {
        if (options.log)
            options.log(line);
    }

    // Takes mu, which is not recursive, so the caller must not hold it.
    void publishStatus(LinkState state, const std::string& error = {}, int retryIn = 0)
    {
        std::lock_guard<std::mutex> l(mu);
        status.state = state;
        // The reason stays on show while the next attempt runs.
        if (state == LinkState::connected)
            status.lastError.clear();
        else if (!error.empty())
            status.lastError = error;
        status.retryInSeconds = retryIn;
        refreshCountsLocked();
    }

    // The caller holds mu. It also reads the spool and the thread's own counters, so it may run
    // only on the MQTT thread, or in the constructor before that thread starts.
    void refreshCountsLocked()
    {
        status.eventsWaiting = spool.size() + mailbox.size();
        status.eventsDropped = spool.droppedTotal() + mailboxDropped;
        status.eventsSent = eventsSent;
        status.statesSent = statesSent;
        status.attempts = attempts;
    }

    // The self pointer is the one startAttempt gave to create. The callback only notes the result,
    // since acting on it could destroy the client in the middle of a library call.
    static void onConnect(mosquitto*, void* self, int rc)
    {
        auto* c = static_cast<Core*>(self);
        if (rc == 0)
            c->cbConnected = true;
        else
            c->cbRefused = rc;
    }
    static void onDisconnect(mosquitto*, void* self, int) { static_cast<Core*>(self)->cbDisconnected = true; }
    static void onPublish(mosquitto*, void* self, int mid) { static_cast<Core*>(self)->cbAcked.push_back(mid); }
    static void onLog(mosquitto*, void* self, int level, const char* text)
    {
        // OpenSSL's reasons (a certificate that does not verify, a wrong key) come
        // only through the log.
        auto* c = static_cast<Core*>(self);
        if ((level & MOSQ_LOG_ERR) && text && c->cbTlsError.empty()) {
            // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed":
            // the reason is what follows the last "::".
            std::string t(text);
            // Only the first error of an attempt is kept, as later ones tend to be consequences;
            // startAttempt clears it. Without a "::" the whole text is used, and either is cut to
            // 120 characters.
            const size_t at = t.rfind("::");
            c->cbTlsError = (at == std::string::npos ? t : t.substr(at + 2)).substr(0, 120);
        }
    }

    // Message ids and flags mean something only for the client that produced them, so they go with
    // it; a stale id could otherwise match an acknowledgement on the next connection. An event
    // under way is still in the spool. Harmless when there is no client.
    void destroyClient()
    {
        if (m) {
            mq().destroy(m);
            m = nullptr;
        }
        cbConnected = false;
        cbRefused = -1;
        cbDisconnected = false;
        cbAcked.clear();
        outstanding.clear();
        stateMid = eventMid = offlineMid = -1;
    }

    // The one way out of a broken attempt or connection: drops the client, goes idle and sets the
    // time of the next attempt. On return m is null, so callers must not go on using the client.
    void fail(const std::string& why, int64_t now)
    {
        // A connection that held for a while starts the backoff again; one that
        // breaks at once (a broker that takes the login and drops it) keeps doubling.
        if (phase == Phase::connected && now - connectedAtMs >= 10000)
            retryMs = options.firstRetryMs;
        destroyClient();
        phase = Phase::idle;
        // Up to a fifth is added at random so that several panels do not all come back at the same
        // moment. With retryMs at 1000 the wait is 1000 to 1200 ms, then 2000 to 2400. The limit
        // applies before the addition, so a maximum of 60000 can give 72000.
        const int64_t wait = retryMs + std::uniform_int_distribution<int64_t>(0, retryMs / 5)(random);
        nextAttemptMs = now + wait;
        retryMs = std::min(retryMs * 2, options.maxRetryMs);
        // Rounded up, so the display does not promise too early a retry: 1000 ms shows 1 s, 1001
        // ms shows 2 s.
        const int seconds = static_cast<int>((wait + 999) / 1000);
        publishStatus(LinkState::waiting, why, seconds);
        log("MQTT: " + brokerText(config) + ": " + why + "; trying again in " + std::to_string(seconds) + " s");
    }

    // Makes a new client for each attempt and starts the connect; the outcome comes later through
    // afterLoopCall. Each step that fails ends in fail, which sets up the next attempt.
    void startAttempt(int64_t now)
    {
        destroyClient();
        ++attempts;
        attemptStartMs = now;
        cbTlsError.clear();
        std::string unloaded;
        if (!mosquittoLibrary(&unloaded)) {
            fail(unloaded, now);
            return;
        }
        // The session is a clean one: the broker keeps nothing for this client between
        // connections, and the spool is what remembers unsent events.
        m = mq().create(config.clientId.c_str(), true, this);
        if (!m) {
            fail("cannot make an MQTT client: " + std::string(std::strerror(errno)), now);
            return;
        }
        mq().int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mq().connect_callback_set(m, onConnect);
        mq().disconnect_callback_set(m, onDisconnect);
        mq().publish_callback_set(m, onPublish);
        mq().log_callback_set(m, onLog);
        static const char offline[] = "offline";
        // The will has to be set before connecting, because it travels in the CONNECT packet. The
        // broker publishes this retained "offline" if the connection dies without a disconnect.
        // The 7 is the length of the text without its final zero.
        int rc = mq().will_set(m, topics.availability.c_str(), 7, offline, 1, true);
        // Without a user name no login is sent, even if a password is configured.
        if (rc == MOSQ_ERR_SUCCESS && !config.username.empty())
            rc = mq().username_pw_set(m, config.username.c_str(),
                                           config.password.empty() ? nullptr : config.password.c_str());
        if (rc == MOSQ_ERR_SUCCESS && config.tls()) {
            rc = mq().tls_set(m, config.cafile.c_str(), nullptr,
                                   config.certfile.empty() ? nullptr : config.certfile.c_str(),
                                   config.keyfile.empty() ? nullptr : config.keyfile.c_str(), noPassphrase);
            if (rc != MOSQ_ERR_SUCCESS) {
                fail("TLS: cannot use the CA file or the client certificate (" + errorText(rc) + ")", now);
                return;
            }
            // The 1 is OpenSSL's SSL_VERIFY_PEER: the broker's certificate must verify against the
            // CA file.
            mq().tls_opts_set(m, 1, nullptr, nullptr);
        }
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mq().connect_async(m, config.host.c_str(), config.port, options.keepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS) {
            // The || as a whole is the condition, so a reason caught by onLog marks the failure as
            // TLS even when rc says something more general.
            fail(std::string(rc == MOSQ_ERR_TLS || !cbTlsError.empty() ? "TLS: " : "cannot connect: ") +
                     (cbTlsError.empty() ? errorText(rc) : cbTlsError),
                 now);
            return;
        }
        phase = Phase::connecting;
        publishStatus(LinkState::connecting);
    }

    // Sends at QoS 1 and notes the time, for the answer timeout in run. False means fail has
    // already run and the client is gone: the caller must return at once.
    bool publish(const std::string& topic, const QByteArray& payload, bool retain, int* midOut, int64_t now)
    {
        int mid = 0;
        const int rc = mq().publish(m, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.constData(), 1, retain);
        if (rc != MOSQ_ERR_SUCCESS) {
            fail("cannot publish: " + errorText(rc), now);
            return false;
        }
        outstanding[mid] = now;
        if (midOut)
            *midOut = mid;
        return true;
    }

    // Runs after the loop call that brought the acceptance, not inside the callback. It resets
    // what was remembered of the last connection, so that discovery and the current state go out
    // again.
    void onConnected(int64_t now)
    {
        phase = Phase::connected;
        connectedAtMs = now;
        publishStatus(LinkState::connected);
        log("MQTT: connected to " + brokerText(config) + " as " + config.clientId + ", publishing under " + config.prefix);
        discoveryPlenums = -1; // sent again on every connection: a broker may have lost them
        // Empty differs from a real comparable state, so the state is sent even if it has not
        // changed since the last connection.
        sentComparable.clear();
        statePending = haveState;
        if (!publish(topics.availability, QByteArrayLiteral("online"), true, nullptr, now))
            return;
    }

    // Whatever can go to the broker now, in order: discovery, the state, the oldest event.
    void sendWhatIsDue(int64_t now)
    {
        if (phase != Phase::connected)
            return;
        // Discovery waits for a first state, since the units and the number of plenums come with
        // it, and is repeated when either changes.
        if (options.discovery && haveState && (discoveryPlenums != latestPlenums || discoveryUnits != latestUnits)) {
            // Noted before publishing: if one message fails, the connection is dropped and
            // onConnected resets the count, so the whole set goes again.
            discoveryPlenums = latestPlenums;
            discoveryUnits = latestUnits;
            for (const Message& msg : discoveryMessages(config.prefix, options.panel, latestUnits, latestPlenums))
                if (!publish(msg.topic, msg.payload, true, nullptr, now))
                    return;
        }
        // One state at a time, and not sooner than the interval after the last. Until then newer
        // offers simply replace latestState, so the broker gets the newest one and not a queue of
        // old ones.
        if (statePending && stateMid < 0 && now - lastStateMs >= options.minStateIntervalMs) {
            statePending = false;
            // Compared with what was sent, not with the previous offer: if a value changes and
            // changes back within the interval, nothing goes out.
            if (latestComparable != sentComparable) {
                if (!publish(topics.state, latestState, true, &stateMid, now))
                    return;
                sentComparable = latestComparable;
                lastStateMs = now;
            }
        }
        // The event stays at the front of the spool until takeAcks sees its id. If the connection
        // breaks first, it is sent again on the next one, so a subscriber may see it twice but the
        // order holds.
        if (eventMid < 0 && !spool.empty()) {
            const Spool::Outgoing e = spool.front();
            if (!publish(topics.event, e.payload, false, &eventMid, now))
                return;
            eventSeq = e.seq;
        }
    }

    // For QoS 1 the library reports an id once the broker has acknowledged it. Only then does an
    // event leave the spool or a state count as sent; ids of discovery and availability messages
    // are merely taken off outstanding.
    void takeAcks()
    {
        for (int mid : cbAcked) {
            outstanding.erase(mid);
            if (mid == eventMid) {
                spool.acknowledge(eventSeq);
                eventMid = -1;
                ++eventsSent;
            } else if (mid == stateMid) {
                stateMid = -1;
                ++statesSent;
            } else if (mid == offlineMid) {
                offlineMid = -1;
            }
        }
        if (!cbAcked.empty()) {
            std::lock_guard<std::mutex> l(mu);
            refreshCountsLocked();
        }
        cbAcked.clear();
    }

    // After each of libmosquitto's loop calls: what its callbacks said.
    void afterLoopCall(int rc, int64_t now)
    {
        // Saved first, because the publishing and the spool work below may overwrite errno before
        // the error is put into words.
        const int loopErrno = errno;
        // Looked at before the disconnect, so that the broker's own reason is reported and not
        // just a closed connection.
        if (cbRefused >= 0) {
            fail(connackText(cbRefused), now);
            return;
        }
        if (cbConnected && phase == Phase::connecting) {
            cbConnected = false;
            onConnected(now);
        }
        // Before the check for errors: acknowledgements that arrived ahead of a break still count,
        // and fail would discard them.
        takeAcks();
        if (rc != MOSQ_ERR_SUCCESS || cbDisconnected) {
            errno = loopErrno;
            std::string why = rc == MOSQ_ERR_SUCCESS ? std::string("the broker closed the connection") : errorText(rc);
            if (rc == MOSQ_ERR_PROTOCOL || rc == MOSQ_ERR_MALFORMED_PACKET || rc == MOSQ_ERR_MALFORMED_UTF8)
                why = "the broker sent what is not MQTT (" + why + ")";
            // The logged TLS reason is used only for a TLS error or while connecting, so that an
            // old log line is not blamed when a working connection closes later.
            if (!cbTlsError.empty() && (rc == MOSQ_ERR_TLS || rc == MOSQ_ERR_TLS_HANDSHAKE ||
                                        phase == Phase::connecting))
                why = "TLS: " + cbTlsError;
            else if (phase == Phase::connecting && (rc == MOSQ_ERR_CONN_LOST || (rc == MOSQ_ERR_ERRNO && errno == 0)))
                why = "the connection was closed before the broker answered";
            fail(why, now);
        }
    }

    // Swaps the whole queue out under the lock and fills the spool after releasing it, so that
    // callers are not held up by the spool's work.
    void takeMailbox()
    {
        std::deque<QByteArray> events;
        {
            std::lock_guard<std::mutex> l(mu);
            events.swap(mailbox);
            if (stateOffered) {
                stateOffered = false;
                latestState = offeredState;
                latestComparable = offeredComparable;
                latestUnits = offeredUnits;
                latestPlenums = offeredPlenums;
                haveState = true;
                statePending = true;
            }
        }
        for (const QByteArray& e : events)
            spool.add(e);
        if (!events.empty()) {
            std::lock_guard<std::mutex> l(mu);
            refreshCountsLocked();
        }
    }

    // Reading sets the eventfd back to zero; otherwise poll would return at once every time. It is
    // non-blocking, so an early read does no harm.
    void drainWake()
    {
        uint64_t v;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd, &v, sizeof v);
    }

    // Each pass takes in new work, checks the deadlines, sends, saves the spool and then waits.
    // Work is taken in before sending, so what woke the thread can go out in the same pass.
    void run()
    {
        int64_t lastFlushMs = 0;
        publishStatus(LinkState::connecting);
        while (true) {
            {
                std::lock_guard<std::mutex> l(mu);
                if (stopRequested)
                    break;
            }
            int64_t now = steadyNowMs();
            takeMailbox();
            if (phase == Phase::idle && now >= nextAttemptMs)
                startAttempt(now);
            if (phase == Phase::connecting && now - attemptStartMs >= options.connectTimeoutMs)
                fail("no answer from the broker within " + std::to_string(options.connectTimeoutMs / 1000) + " s", now);
            if (phase == Phase::connected && !outstanding.empty()) {
                // Judged by the oldest unacknowledged message. With a limit of 30000 ms, one sent
                // at 5000 fails the connection from 35000 on, even if later ones were answered.
                int64_t oldest = now;
                for (const auto& [mid, at] : outstanding)
                    oldest = std::min(oldest, at);
                if (now - oldest >= options.answerTimeoutMs)
                    fail("the broker stopped answering", now);
            }
            sendWhatIsDue(now);
            // Batches the writing to at most once in 500 ms, so a burst of events costs one flush;
            // finish writes whatever is left.
            if (spool.dirty() && now - lastFlushMs >= 500) {
                spool.flush();
                lastFlushMs = now;
                std::lock_guard<std::mutex> l(mu);
                refreshCountsLocked();
            }

            // This loop call does not watch wakeFd, so a stop or a new offer is noticed only when
            // it returns, after about 100 ms at most.
            if (phase == Phase::connecting) {
                // libmosquitto's own loop finishes the connect and the TLS handshake.
                const int rc = mq().loop(m, 100, 1);
                afterLoopCall(rc, steadyNowMs());
                continue;
            }

            // An upper limit, which the cases below shorten.
            int64_t timeout = 10000;
            if (phase == Phase::idle)
                timeout = std::max<int64_t>(0, nextAttemptMs - now);
            if (statePending && stateMid < 0)
                timeout = std::min(timeout, std::max<int64_t>(0, lastStateMs + options.minStateIntervalMs - now));
            if (spool.dirty())
                timeout = std::min<int64_t>(timeout, 500);
            // Wakes at least once a second, so that an answer that never comes is noticed close to
            // its deadline.
            if (phase == Phase::connected && !outstanding.empty())
                timeout = std::min<int64_t>(timeout, 1000);
            pollfd fds[2] = {{wakeFd, POLLIN, 0}, {-1, 0, 0}};
            nfds_t count = 1;
            if (phase == Phase::connected && m && mq().socket(m) >= 0) {
                fds[1].fd = mq().socket(m);
                // Asks for POLLOUT only while the library has data left to write; a socket is
                // nearly always writable and would otherwise keep the thread spinning.
                fds[1].events = static_cast<short>(POLLIN | (mq().want_write(m) ? POLLOUT : 0));
                count = 2;
            }
            // Long retry waits are slept in pieces of at most 10 s; each pass works out the rest
            // again.
            const int n = ::poll(fds, count, static_cast<int>(std::min<int64_t>(timeout, 10000)));
            if (n > 0 && (fds[0].revents & POLLIN))
                drainWake();
            // The wait may have lasted seconds, so the earlier time is too old to stamp a message
            // or a connection with.
            now = steadyNowMs();
            if (phase == Phase::connected && count == 2) {
                int rc = MOSQ_ERR_SUCCESS;
                // A hang-up or an error goes through the read as well, which is how the library
                // finds out and returns the code for the reason.
                if (fds[1].revents & (POLLIN | POLLHUP | POLLERR))
                    rc = mq().loop_read(m, 1);
                if (rc == MOSQ_ERR_SUCCESS && phase == Phase::connected && m && (fds[1].revents & POLLOUT))
                    rc = mq().loop_write(m, 1);
                // Keeps the keep-alive going: the library sends its pings and notices missing
                // replies here, so it runs even when the socket was quiet.
                if (rc == MOSQ_ERR_SUCCESS && phase == Phase::connected && m)
                    rc = mq().loop_misc(m);
                if (phase == Phase::connected)
                    afterLoopCall(rc, now);
            }
        }
        finish();
    }

    // "offline" on the way out (a clean disconnect sends no last will), waited for a
    // moment only.
    void finish()
    {
        const int64_t start = steadyNowMs();
        if (phase == Phase::connected && m) {
            int mid = -1;
            if (publish(topics.availability, QByteArrayLiteral("offline"), true, &mid, start)) {
                offlineMid = mid;
                // Ends when the acknowledgement clears offlineMid, when the connection fails, or
                // after one second. A failure clears m too, hence the check after the loop.
                while (offlineMid >= 0 && m && steadyNowMs() - start < 1000) {
                    const int rc = mq().loop(m, 50, 1);
                    afterLoopCall(rc, steadyNowMs());
                    if (phase != Phase::connected)
                        break;
                }
            }
            if (m) {
                mq().disconnect(m);
                mq().loop(m, 50, 1);
            }
        }
        destroyClient();
        spool.flush();
        std::lock_guard<std::mutex> l(mu);
        status.state = LinkState::stopped;
        refreshCountsLocked();
        // Set last and under mu: once stop sees it, this thread no longer uses wakeFd and it can
        // be closed.
        exited = true;
        exitedCv.notify_all();
    }
};

Publisher::Publisher(Config config, PublisherOptions options) : config_(config)
{
    initialiseLibrary();
    // config_ has its own copy by now, so the parameter can be moved; config and status use that
    // copy after the core is gone.
    core_ = std::make_shared<Core>(std::move(config), std::move(options));
    core_->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    {
        // Done before the thread starts, the only time another thread may read the spool. Events
        // the spool already holds show in the status from the outset.
        std::lock_guard<std::mutex> l(core_->mu);
        core_->refreshCountsLocked();
    }
    // The thread holds its own reference, so the core stays valid after the Publisher is
    // destroyed.
    std::shared_ptr<Core> core = core_;
    std::thread([core] { core->run(); }).detach();
}

Publisher::~Publisher() { stop(); }

// Sets the request first and then wakes the thread, which checks it at the top of each pass. A
// second call, such as the destructor's after an explicit stop, finds core_ empty and returns.
void Publisher::stop(int64_t graceMs)
{
    if (!core_)
        return;
    {
        std::lock_guard<std::mutex> l(core_->mu);
        core_->stopRequested = true;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(core_->wakeFd, &one, sizeof one);
    std::unique_lock<std::mutex> l(core_->mu);
    core_->exitedCv.wait_for(l, std::chrono::milliseconds(graceMs), [this] { return core_->exited; });
    // A thread still in a resolver keeps its core alive and ends on its own; its eventfd
    // is closed with the process.
    if (core_->exited) {
        // Only after the thread has ended: closing the descriptor under a running one could hand
        // its number to another file, which the thread would then poll and read.
        l.unlock();
        ::close(core_->wakeFd);
        core_->wakeFd = -1;
    }
    // From here on offers and events are ignored, and status reports stopped.
    core_.reset();
}

void Publisher::offerState(QByteArray message, QByteArray comparable, QString units, int plenums)
{
    if (!core_)
        return;
    {
        std::lock_guard<std::mutex> l(core_->mu);
        core_->offeredState = std::move(message);
        core_->offeredComparable = std::move(comparable);
        core_->offeredUnits = std::move(units);
        core_->offeredPlenums = plenums;
        core_->stateOffered = true;
    }
    // Written after the lock is released, so the woken thread does not run straight into it.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(core_->wakeFd, &one, sizeof one);
}

void Publisher::addEvent(QByteArray eventObject)
{
    if (!core_)
        return;
    {
        std::lock_guard<std::mutex> l(core_->mu);
        // When full, the oldest event makes room for the new one and is counted as dropped.
        if (core_->mailbox.size() >= kMailboxEvents) {
            core_->mailbox.pop_front();
            ++core_->mailboxDropped;
        }
        core_->mailbox.push_back(std::move(eventObject));
        // A provisional count, as the spool may not be read from here; refreshCountsLocked works
        // it out afresh on the MQTT thread.
        ++core_->status.eventsWaiting;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(core_->wakeFd, &one, sizeof one);
}

// Returns a copy made under the lock, so its fields belong together. After stop only the state and
// the broker are filled in; the counters are back at zero.
Status Publisher::status() const
{
    if (!core_) {
        Status s;
        s.state = LinkState::stopped;
        s.broker = brokerText(config_);
        return s;
    }
    std::lock_guard<std::mutex> l(core_->mu);
    return core_->status;
}

const Config& Publisher::config() const { return config_; }

} // namespace mqtt
