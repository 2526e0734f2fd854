// The request handling: routing, token, cookie and throttle, first on the Service
// directly (tables), then through the real server on loopback sockets.
#include "tests/remote/HttpClient.h"

#include "remote/Server.h"
#include "remote/RequestHead.h"
#include "remote/Service.h"

#include <gtest/gtest.h>

#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using remote::Request;
using remote::Response;
using remotetest::fetch;
using remotetest::getRequest;

// A fixed token of 32 characters, the length the end-to-end test expects of a real one.
const std::string kToken = "00112233445566778899aabbccddeeff";
const QByteArray kSecretState = "{\"moisture\":15.5}";

// Each source adds to the caller's counter when it is asked, so a test can tell a request refused
// at the door from one that reached the data. The counter must outlive the service, because the
// functions keep its address.
remote::Sources fakeSources(int* calls)
{
    remote::Sources s;
    s.stateJson = [calls] { ++*calls; return kSecretState; };
    // The length is given outright: one byte, PNG, a space and "fake" make nine.
    s.screenPng = [calls] { ++*calls; return QByteArray("\x89PNG fake", 9); };
    s.historyJson = [calls] { ++*calls; return QByteArray("{\"records\":[]}"); };
    s.chartJson = [calls] { ++*calls; return QByteArray("{\"records\":[]}"); };
    s.longTermCsv = [calls](QByteArray* out) { ++*calls; *out = "12:00:00AM,1,2\r\n"; return true; };
    // Reports failure without writing anything, which the table below expects to become a 503.
    s.historyExport = [calls](QByteArray* out) { ++*calls; return false; };
    s.staticFile = [calls](remote::Route) { ++*calls; return QByteArray("<!DOCTYPE html>"); };
    return s;
}

Request get(QByteArray path, QByteArray query = {}, std::vector<std::pair<QByteArray, QByteArray>> headers = {},
            QByteArray method = "GET")
{
    // All requests come from one client address unless a test changes it, and the throttle counts
    // by that address.
    return Request{method, path, query, std::move(headers), "127.0.0.1"};
}

std::pair<QByteArray, QByteArray> bearer(const std::string& t) { return {"Authorization", "Bearer " + QByteArray::fromStdString(t)}; }

TEST(RemoteParsing, HeadersCookiesAndQueries)
{
    EXPECT_EQ(remote::bearerToken("Bearer abc"), "abc");
    // The scheme is matched in any case, and blanks around the token are dropped. A blank after
    // the scheme is still required, as "Bearerabc" shows below.
    EXPECT_EQ(remote::bearerToken("bearer   abc  "), "abc");
    EXPECT_EQ(remote::bearerToken("Basic abc"), "");
    EXPECT_EQ(remote::bearerToken("Bearerabc"), "");
    EXPECT_EQ(remote::bearerToken(""), "");
    EXPECT_EQ(remote::cookieToken("a=1; tervel_remote=xyz; b=2"), "xyz");
    // The cookie's name has to match as a whole, so a longer name that ends in the same letters
    // gives nothing.
    EXPECT_EQ(remote::cookieToken("xtervel_remote=xyz"), "");
    EXPECT_EQ(remote::cookieToken("tervel_remote"), "");
    bool found = false;
    // %63 is the letter c, so the value decodes to abcd; the part without an equals sign after it
    // does no harm.
    EXPECT_EQ(remote::queryValue("a=1&token=ab%63d&z", "token", &found), "abcd");
    EXPECT_TRUE(found);
    // Names are decoded before they are compared: %65 is the letter e, which makes this "token".
    EXPECT_EQ(remote::queryValue("tok%65n=v", "token", &found), "v");
    EXPECT_TRUE(found);
    // found is still true from the call before, so this also proves that it is set back to false.
    // A longer name and a lone percent sign don't match.
    remote::queryValue("tokens=v&%", "token", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(remote::routeOf("/api/state"), remote::Route::state);
    // Routes match the exact path. A trailing slash, a climbing segment, other letter case or an
    // encoded zero byte is not tidied up into a known route.
    for (const char* p : {"/api/state/", "/api/../api/state", "/API/STATE", "/api/state%00", "//api/state", "/index.html",
                          "/remote-token", "/api", ""})
        EXPECT_EQ(remote::routeOf(p), remote::Route::none) << p;
}

TEST(RemoteService, AnswersOnlyWithTheTokenAndOnlyToReads)
{
    struct Case {
        const char* what;
        Request request;
        int status;
        bool source; // a source function was asked for data
    };
    // Differs from the real token in the last character only, so a comparison that stops early
    // would let it through.
    const std::string wrong = "00112233445566778899aabbccddeefe";
    // The order of the checks can be read from the statuses. The token comes first, so an unknown
    // path without one is 401 and tells nothing about which paths exist; with the token it is 404,
    // and a writing method is 405. A wrong Authorization header is refused even beside a right
    // cookie.
    const Case cases[] = {
        {"no token", get("/api/state"), 401, false},
        {"wrong bearer", get("/api/state", {}, {bearer(wrong)}), 401, false},
        {"short bearer", get("/api/state", {}, {bearer(kToken.substr(0, 31))}), 401, false},
        {"basic scheme", get("/api/state", {}, {{"Authorization", QByteArray::fromStdString("Basic " + kToken)}}), 401, false},
        {"token in the query of an API path", get("/api/state", QByteArray::fromStdString("token=" + kToken)), 401, false},
        {"wrong cookie", get("/api/state", {}, {{"Cookie", "tervel_remote=" + QByteArray::fromStdString(wrong)}}), 401, false},
        {"right bearer", get("/api/state", {}, {bearer(kToken)}), 200, true},
        {"lower-case header and scheme", get("/api/state", {}, {{"authorization", QByteArray::fromStdString("bearer " + kToken)}}), 200, true},
        {"right cookie", get("/api/state", {}, {{"Cookie", "x=y; tervel_remote=" + QByteArray::fromStdString(kToken)}}), 200, true},
        {"wrong bearer beside a right cookie",
         get("/api/state", {}, {bearer(wrong), {"Cookie", "tervel_remote=" + QByteArray::fromStdString(kToken)}}), 401, false},
        {"unknown path", get("/etc/passwd", {}, {bearer(kToken)}), 404, false},
        {"climbing path", get("/../remote-token", {}, {bearer(kToken)}), 404, false},
        {"unknown path without token", get("/nothing"), 401, false},
        {"POST", get("/api/state", {}, {bearer(kToken)}, "POST"), 405, false},
        {"PUT", get("/api/state", {}, {bearer(kToken)}, "PUT"), 405, false},
        {"DELETE", get("/api/history", {}, {bearer(kToken)}, "DELETE"), 405, false},
        {"HEAD", get("/api/state", {}, {bearer(kToken)}, "HEAD"), 200, true},
        {"screen", get("/api/screen.png", "t=5", {bearer(kToken)}), 200, true},
        {"export that cannot be read", get("/api/history.txt", {}, {bearer(kToken)}), 503, true},
        {"page", get("/", {}, {bearer(kToken)}), 200, true},
    };
    for (const Case& c : cases) {
        int calls = 0;
        // A new service for each case: with a shared one, the wait after one wrong token would
        // turn the next wrong one into a 429.
        remote::Service service(kToken, fakeSources(&calls));
        const Response r = service.handle(c.request, 1000000);
        EXPECT_EQ(r.status, c.status) << c.what;
        // Checks both ways: a refused request must not touch the data, and a served one must have
        // asked for it.
        EXPECT_EQ(calls > 0, c.source) << c.what;
        if (c.status != 200)
            EXPECT_FALSE(r.body.contains(kSecretState)) << c.what;
        EXPECT_EQ(r.header("Cache-Control"), "no-store") << c.what;
        EXPECT_FALSE(r.header("Content-Security-Policy").isEmpty()) << c.what;
        if (c.status == 401)
            EXPECT_TRUE(r.header("WWW-Authenticate").startsWith("Bearer")) << c.what;
        if (c.status == 405)
            EXPECT_EQ(r.header("Allow"), "GET, HEAD") << c.what;
    }
}

TEST(RemoteService, TokenOnThePageAddressBecomesAStrictHttpOnlyCookieAndIsDroppedFromTheAddress)
{
    int calls = 0;
    remote::Service service(kToken, fakeSources(&calls));
    const Response r = service.handle(get("/", QByteArray::fromStdString("token=" + kToken)), 1000000);
    EXPECT_EQ(r.status, 303);
    // The address to go to has no query, so the token doesn't stay in the browser's address line.
    EXPECT_EQ(r.header("Location"), "/");
    const QByteArray cookie = r.header("Set-Cookie");
    EXPECT_TRUE(cookie.startsWith("tervel_remote=" + QByteArray::fromStdString(kToken) + ";")) << cookie.constData();
    EXPECT_TRUE(cookie.contains("HttpOnly"));
    EXPECT_TRUE(cookie.contains("SameSite=Strict"));
    EXPECT_TRUE(cookie.contains("Path=/"));
    EXPECT_EQ(calls, 0);

    // This is the first wrong token this service sees, so it gets 401 and not yet a 429.
    const Response wrong = service.handle(get("/", "token=nope"), 1000000);
    EXPECT_EQ(wrong.status, 401);
    EXPECT_TRUE(wrong.header("Set-Cookie").isEmpty());
}

TEST(RemoteService, WrongTokensAreSlowedDownPerAddressAndTheRightOneIsAlwaysServed)
{
    int calls = 0;
    remote::Service service(kToken, fakeSources(&calls));
    // The time is passed in, so the waits are tested to the millisecond without sleeping.
    const auto attempt = [&](const std::string& token, const std::string& client, int64_t now) {
        Request r = get("/api/state", {}, {bearer(token)});
        r.client = client;
        return service.handle(r, now);
    };
    int64_t now = 1000000;
    EXPECT_EQ(attempt("bad", "192.168.1.7", now).status, 401);
    const Response blocked = attempt("bad", "192.168.1.7", now + 100);
    EXPECT_EQ(blocked.status, 429);
    // The wait has 400 ms left here, but the header counts whole seconds, so it must say 1 and not
    // 0.
    EXPECT_EQ(blocked.header("Retry-After"), "1");
    // The owner behind the same address (a proxy, a NAT) is served meanwhile, and that
    // does not clear the wait of the wrong ones.
    EXPECT_EQ(attempt(kToken, "192.168.1.7", now + 100).status, 200);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(attempt("bad", "192.168.1.7", now + 200).status, 429);
    EXPECT_EQ(attempt("bad", "192.168.1.8", now + 100).status, 401) << "other addresses have their own wait";
    // The documented waits: half a second after the first wrong token, a second after the next.
    now += 500;
    // The wait is over exactly 500 ms after the first wrong token. The attempts at 100 and 200 ms
    // didn't make it longer, or this would still be 429.
    EXPECT_EQ(attempt("bad", "192.168.1.7", now).status, 401);
    // The second wrong token brings a wait of 1000 ms: 999 is too early and 1000 is enough. Had
    // the owner's request cleared the count, the wait would be 500 again and this would be 401.
    EXPECT_EQ(attempt("bad", "192.168.1.7", now + 1000 - 1).status, 429);
    EXPECT_EQ(attempt(kToken, "192.168.1.7", now + 1000 - 1).status, 200);
    EXPECT_EQ(attempt("bad", "192.168.1.7", now + 1000).status, 401);
    // A request without any token is answered 401 at once, never 429.
    EXPECT_EQ(service.handle(get("/api/state"), now + 1000 + 1).status, 401);
}

TEST(RemoteListenAddress, ParsesAddressAndPort)
{
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        quint16 port;
    };
    // A port alone means the loopback address, and port 0 is allowed so the system can choose.
    // IPv6 addresses stand in brackets. Host names other than localhost are refused, as are ports
    // over 65535 and ports followed by other characters.
    const Case cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080}, {"8080", true, "127.0.0.1", 8080},
        {"0.0.0.0:80", true, "0.0.0.0", 80},         {"[::1]:9000", true, "::1", 9000},
        {"localhost:1", true, "127.0.0.1", 1},       {"192.168.1.20:0", true, "192.168.1.20", 0},
        {"127.0.0.1:", false, "", 0},                {"127.0.0.1:65536", false, "", 0},
        {"example.com:80", false, "", 0},            {"", false, "", 0},
        {"127.0.0.1:-1", false, "", 0},              {"127.0.0.1:80x", false, "", 0},
    };
    for (const Case& c : cases) {
        QHostAddress a;
        quint16 p = 0;
        QString error;
        EXPECT_EQ(remote::parseListenAddress(QString::fromLatin1(c.text), &a, &p, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a, QHostAddress(QString::fromLatin1(c.address))) << c.text;
            EXPECT_EQ(p, c.port) << c.text;
        } else {
            // A refusal has to come with a text that can be shown.
            EXPECT_FALSE(error.isEmpty()) << c.text;
        }
    }
}

// ---- through the real server -------------------------------------------------------

class RemoteServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        service_ = std::make_unique<remote::Service>(kToken, fakeSources(&calls_));
        remote::Limits limits;
        // Small limits make the bound and the idle time quick to reach: eight connections, and 400
        // ms of silence.
        limits.maxConnections = 8;
        limits.idleTimeout = std::chrono::milliseconds(400);
        server_ = std::make_unique<remote::Server>(*service_, limits);
        QString error;
        ASSERT_TRUE(server_->listen(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
        port_ = server_->port();
    }
    std::string auth() const { return "Authorization: Bearer " + kToken + "\r\n"; }
    int calls_ = 0;
    std::unique_ptr<remote::Service> service_;
    // Declared after the service it refers to, so it is destroyed before it.
    std::unique_ptr<remote::Server> server_;
    int port_ = 0;
};

TEST_F(RemoteServer, AnswersOverLoopbackWithAndWithoutTheToken)
{
    // The server runs on this thread's event loop, so requests go through fetch, which keeps the
    // loop turning. A blocking exchange here would wait for an answer the server never gets to
    // send.
    const auto ok = fetch(port_, getRequest("/api/state", auth()));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, kSecretState.toStdString());
    EXPECT_EQ(ok.header("content-type"), "application/json");

    const auto none = fetch(port_, getRequest("/api/state"));
    EXPECT_EQ(none.status, 401);
    EXPECT_EQ(none.body.find("moisture"), std::string::npos);

    EXPECT_EQ(fetch(port_, getRequest("/remote-token", auth())).status, 404);
    EXPECT_EQ(fetch(port_, getRequest("/api/state", auth(), "POST")).status, 405);

    const auto head = fetch(port_, getRequest("/api/state", auth(), "HEAD"));
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());

    // The cookie from the page's address lets the next request in.
    const auto redirect = fetch(port_, getRequest("/?token=" + kToken));
    ASSERT_EQ(redirect.status, 303);
    const std::string cookie = redirect.header("set-cookie");
    // Only the name and value go back, as a browser would send them; the attributes after the
    // first semicolon are instructions for the browser.
    const std::string pair = cookie.substr(0, cookie.find(';'));
    EXPECT_EQ(fetch(port_, getRequest("/api/chart", "Cookie: " + pair + "\r\n")).status, 200);
}

TEST_F(RemoteServer, BoundsConnectionsAndDropsIdleOnes)
{
    // Beyond the bound the oldest silent connection makes room for the new one; the
    // others are dropped when they stay silent, and the server answers afterwards as
    // before.
    std::vector<int> fds;
    for (int i = 0; i < 12; ++i) {
        fds.push_back(remotetest::connectLoopback(port_));
        // Waits until the server has counted this connection before opening the next, so the order
        // of arrival is certain. For the ninth, i is 8 and eight open plus one evicted make 9.
        testwait::waitUntil([&] { return server_->listener()->openConnections() + server_->listener()->evictedConnections() > i; }, 2000);
    }
    // Twelve connections against a bound of eight leave eight open and four evicted. These counts
    // must be read soon after connecting, since connections are dropped after 400 ms of silence.
    EXPECT_EQ(server_->listener()->openConnections(), 8);
    EXPECT_EQ(server_->listener()->evictedConnections(), 4);
    EXPECT_EQ(server_->listener()->refusedConnections(), 0);
    for (int i = 0; i < 4; ++i) {
        char c;
        // A read of 0 means the peer closed. A connection still open and silent would give -1
        // here, as the read doesn't wait.
        EXPECT_EQ(::recv(fds[static_cast<size_t>(i)], &c, 1, MSG_DONTWAIT), 0) << "the oldest gave way: " << i;
    }
    testwait::waitUntil([&] { return server_->listener()->openConnections() == 0; }, 3000);
    EXPECT_EQ(server_->listener()->openConnections(), 0);
    for (int fd : fds) {
        char c;
        EXPECT_EQ(::recv(fd, &c, 1, MSG_DONTWAIT), 0) << "closed by the server";
        ::close(fd);
    }
    EXPECT_EQ(fetch(port_, getRequest("/api/state", auth())).status, 200);
}

TEST_F(RemoteServer, RefusesHugeHeadersAndGarbageAndGoesOn)
{
    const std::string huge = getRequest("/api/state", auth() + "X-Big: " + std::string(1 << 20, 'a') + "\r\n");
    const auto big = fetch(port_, huge, 3000);
    // Any refusal will do here, also a close without an answer, which the client reports as status
    // 0.
    EXPECT_NE(big.status, 200);
    static const char tlsHello[] = "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not http\r\n\r\n";
    // The length is given because the bytes contain zeros, at which a plain C string would end;
    // the 1 taken off is the closing zero.
    const auto garbage = fetch(port_, std::string(tlsHello, sizeof tlsHello - 1), 2000);
    EXPECT_NE(garbage.status, 200);
    const auto noVersion = fetch(port_, "GET /api/state\r\n\r\n", 2000);
    EXPECT_NE(noVersion.status, 200);
    // The huge request carried the right token, so this shows that the size was refused before any
    // data was asked for.
    EXPECT_EQ(calls_, 0);
    EXPECT_EQ(fetch(port_, getRequest("/api/state", auth())).status, 200);
}

} // namespace

namespace {

TEST_F(RemoteServer, RefusesBodiesUpgradesAndOversizedHeadsBeforeQtSeesThem)
{
    // Each is answered by the listener itself, with the token or without: Qt's server
    // never gets the request, so it neither buffers it nor prints a line for it.
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // Ends after the Authorization line without the blank line, so each case can add its own
    // headers and close the head itself, or leave it open.
    const std::string get = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n" + auth();
    // A well-formed body is 413, even without a token, so that check comes before the token's.
    // Lengths that are signed, too large or contradictory are 400. The head that never ends has no
    // blank line, so its 431 has to come from counting bytes as they arrive.
    const Case cases[] = {
        {"a body announced", "POST /api/state HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n", 413},
        {"a small body with the token", get + "Content-Length: 5\r\n\r\nhello", 413},
        {"a chunked body", "POST /api/state HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 413},
        {"negative length", get + "Content-Length: -1\r\n\r\n", 400},
        {"signed length", get + "Content-Length: +5\r\n\r\n", 400},
        {"23-digit length", get + "Content-Length: 10000000000000000000000\r\n\r\n", 400},
        {"two lengths", get + "Content-Length: 0\r\nContent-Length: 7\r\n\r\n", 400},
        {"length and chunked", get + "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"a WebSocket upgrade", "GET / HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n", 400},
        {"a head over the bound", get + "X-Big: " + std::string(remote::kMaxRequestHead, 'a') + "\r\n\r\n", 431},
        {"a head that never ends", get + "X-Big: " + std::string(64 << 10, 'a'), 431},
        {"two requests at once", get + "\r\n" + get + "\r\n", 400},
        {"a folded header", get + "X-A: b\r\n c\r\n\r\n", 400},
        {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count is compared before and after each case, because the status alone wouldn't show
        // which of the two servers gave the answer.
        const long before = server_->requests();
        const auto a = fetch(port_, c.request, 3000);
        EXPECT_EQ(a.status, c.status) << a.raw.substr(0, 200);
        EXPECT_EQ(a.header("connection"), "close");
        EXPECT_EQ(server_->requests(), before) << "Qt's server did not get it";
    }
    // Many of the cases carry the right token, yet none of them reached a source.
    EXPECT_EQ(calls_, 0);
    // A zero length is no body; the ordinary requests go on.
    EXPECT_EQ(fetch(port_, get + "Content-Length: 0\r\n\r\n").status, 200);
    EXPECT_EQ(fetch(port_, getRequest("/api/state", auth())).status, 200);
    EXPECT_EQ(fetch(port_, getRequest("/api/state")).status, 401);
}

} // namespace
