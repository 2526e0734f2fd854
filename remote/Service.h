#pragma once
// The remote view's request handling, apart from the sockets: which path is which
// answer, the token (bearer header, cookie, or once on the page's address), and the
// throttle on failed attempts. Read-only: every answer is made by a source function
// that only reads. No widget and no socket here, so tests and the fuzz target feed it
// requests directly.
#include "remote/Throttle.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace remote {

constexpr const char* kCookieName = "tervel_remote";

struct Request {
    QByteArray method;        // "GET", "HEAD", ...
    QByteArray path;          // without the query, still percent-encoded
    QByteArray query;         // after the "?", without it
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    std::string client;       // the peer's address
};

struct Response {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray& name) const;
};

// The records of the history one request may ask for, and those it gets unasked.
inline constexpr int kHistoryPageMax = 1000;
inline constexpr int kHistoryPageDefault = 200;

enum class Route { page, style, script, state, screen, history, chart, longTermLog, historyExport, none };
Route routeOf(const QByteArray& path);

// The value of the first header of that name (names without regard to case).
QByteArray headerValue(const Request& r, const QByteArray& name);
// "Bearer TOKEN" (the scheme without regard to case); empty otherwise.
QByteArray bearerToken(const QByteArray& authorization);
// The value of our cookie in a Cookie header; empty when it is not there.
QByteArray cookieToken(const QByteArray& cookieHeader);
// The value of one query parameter (percent-decoded); `found` says whether it is there.
QByteArray queryValue(const QByteArray& query, const QByteArray& name, bool* found);

// What each answer is made of. Each is called on the user-interface thread when a
// request that passed the token asks for it.
struct Sources {
    std::function<QByteArray()> stateJson;
    std::function<QByteArray()> screenPng;
    std::function<QByteArray()> historyJson;
    // One page of the history, newest first; when set, /api/history answers with it
    // (its "offset" and "limit" parameters, checked, come in here).
    std::function<QByteArray(int64_t offset, int limit)> historyPage;
    std::function<QByteArray()> chartJson;
    // False when the data cannot be read now (503); what the argument then holds, if
    // anything, says why.
    std::function<bool(QByteArray*)> longTermCsv;
    std::function<bool(QByteArray*)> historyExport;
    // The page and its style and script, from the program's resources.
    std::function<QByteArray(Route)> staticFile;
};

class Service {
public:
    Service(std::string token, Sources sources, size_t throttleCapacity = 256);

    // The answer with its body; for HEAD the caller sends the headers only.
    Response handle(const Request& request, int64_t nowMs);
    FailureThrottle& throttle() { return throttle_; }

private:
    Response answer(Route route, const QByteArray& query);
    std::string token_;
    Sources sources_;
    FailureThrottle throttle_;
};

// Milliseconds of a steady clock, the time the throttle and the screen cache count in.
int64_t monotonicMs();

// The headers every answer carries (no caching, no framing, no sniffing).
void addCommonHeaders(Response& r);

} // namespace remote
