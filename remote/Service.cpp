/*
 * Turns one parsed request into one response: it finds the credential, makes wrong ones wait,
 * checks route and method, and fetches the content through the callbacks in Sources.
 * Service::handle drives this in a fixed order, with the token decided before the reply reveals
 * anything about route or method, and passes an accepted request to Service::answer. The throttle
 * carries what is remembered between requests; token and sources are taken at construction. Time
 * comes in as an argument and must come from one steadily rising clock such as monotonicMs,
 * because waits are measured against earlier calls.
 */
#include "remote/Service.h"

#include "remote/Token.h"

#include <QByteArrayList>

#include <algorithm>
#include <chrono>

namespace remote {

namespace {

Response plain(int status, const char* text)
{
    Response r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = QByteArray(text) + '\n';
    return r;
}

bool equalsNoCase(const QByteArray& a, const char* b) { return a.compare(QByteArray(b), Qt::CaseInsensitive) == 0; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes a query component as a form would send it: "a%2Bb" gives "a+b" and "a+b" gives "a b". A
// percent sign without two hex digits after it stays as it is, so decoding cannot fail.
QByteArray percentDecoded(const QByteArray& s)
{
    QByteArray out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else if (c == '+') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QByteArray Response::header(const QByteArray& name) const
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

Route routeOf(const QByteArray& path)
{
    struct Entry {
        const char* path;
        Route route;
    };
    static const Entry table[] = {
        {"/", Route::page},
        {"/remote.css", Route::style},
        {"/remote.js", Route::script},
        {"/api/state", Route::state},
        {"/api/screen.png", Route::screen},
        {"/api/history", Route::history},
        {"/api/chart", Route::chart},
        {"/api/longterm.csv", Route::longTermLog},
        {"/api/history.txt", Route::historyExport},
    };
    // Exact paths only: nothing of the request ever names a file.
    for (const Entry& e : table)
        if (path == e.path)
            return e.route;
    return Route::none;
}

QByteArray headerValue(const Request& r, const QByteArray& name)
{
    for (const auto& [n, v] : r.headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QByteArray bearerToken(const QByteArray& authorization)
{
    const QByteArray a = authorization.trimmed();
    // Six letters and a blank make the 7 characters needed before a[6] can be read and mid(7)
    // taken. A bare "Bearer " is trimmed to 6 and gives no token.
    if (a.size() < 7 || !equalsNoCase(a.left(6), "bearer") || (a[6] != ' ' && a[6] != '\t'))
        return {};
    return a.mid(7).trimmed();
}

QByteArray cookieToken(const QByteArray& cookieHeader)
{
    const QByteArray prefix = QByteArray(kCookieName) + '=';
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.startsWith(prefix))
            return p.mid(prefix.size());
    }
    return {};
}

// The found flag tells a missing parameter from an empty one: "token" and "token=" both set it and
// return an empty value. The first matching name wins, and names are compared after decoding.
QByteArray queryValue(const QByteArray& query, const QByteArray& name, bool* found)
{
    *found = false;
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = percentDecoded(eq < 0 ? pair : pair.left(eq));
        if (key == name) {
            *found = true;
            return eq < 0 ? QByteArray() : percentDecoded(pair.mid(eq + 1));
        }
    }
    return {};
}

int64_t monotonicMs()
{
    // Far from zero, so that a first failure's wait is measured like any other.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() +
           1000000;
}

// Appends without looking for earlier entries, so a response should pass through here once. The
// policy starts from 'none' and opens scripts, styles, images and connections to the same origin,
// so an inline script or a font in the page would be blocked until a directive admits it.
void addCommonHeaders(Response& r)
{
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("X-Frame-Options", "DENY");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    r.headers.emplace_back("Content-Security-Policy",
                           "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                           "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
}

Service::Service(std::string token, Sources sources, size_t throttleCapacity)
    : token_(std::move(token)), sources_(std::move(sources)), throttle_(throttleCapacity)
{
}

Response Service::handle(const Request& request, int64_t nowMs)
{
    // The lambda gives the early returns below a single way out, so refusals, the redirect and
    // content alike receive the common headers.
    Response r = [&] {
        const Route route = routeOf(request.path);
        // The query is searched for a token on the page route alone; elsewhere a token parameter
        // is ignored and a header or cookie has to carry it.
        bool inQuery = false;
        const QByteArray fromQuery =
            route == Route::page ? queryValue(request.query, "token", &inQuery) : QByteArray();
        const QByteArray fromHeader = bearerToken(headerValue(request, "authorization"));
        QByteArray fromCookie;
        for (const auto& [n, v] : request.headers)
            if (fromCookie.isEmpty() && n.compare("cookie", Qt::CaseInsensitive) == 0)
                fromCookie = cookieToken(v);

        // The first credential given is the one that counts: a right cookie does not
        // make up for a wrong token beside it.
        const QByteArray presented = inQuery ? fromQuery : !fromHeader.isEmpty() ? fromHeader : fromCookie;
        // A token parameter counts as given even when empty, so "/?token=" goes on to the
        // comparison instead of being answered as missing.
        const bool given = inQuery || !fromHeader.isEmpty() || !fromCookie.isEmpty();
        if (!given) {
            Response u = plain(401, "A token is needed.");
            u.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"dryer\"");
            return u;
        }
        // The right token is served whatever came from the same address before: behind
        // a proxy or a shared NAT every client is one address, and wrong tokens from
        // another must not lock the owner out. Only wrong tokens wait.
        if (!tokenEquals(std::string_view(presented.constData(), static_cast<size_t>(presented.size())), token_)) {
            // A wrong token sent during the wait is answered 429 without calling failed(), so
            // attempts made while waiting are not reported as further failures.
            if (const int64_t wait = throttle_.waitMs(request.client, nowMs); wait > 0) {
                Response t = plain(429, "Too many wrong tokens; wait and try again.");
                // Retry-After is in whole seconds and rounds up, so the client is not invited back
                // too early: 1500 ms gives 2499 / 1000 = 2.
                t.headers.emplace_back("Retry-After", QByteArray::number((wait + 999) / 1000));
                return t;
            }
            throttle_.failed(request.client, nowMs);
            Response u = plain(401, "Wrong token.");
            u.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"dryer\", error=\"invalid_token\"");
            return u;
        }

        // HEAD is answered like GET with the body filled in; Server::handleRequest takes
        // Content-Length from it and then writes an empty body.
        const bool head = request.method == "HEAD";
        if (route == Route::none)
            return plain(404, "Not found.");
        if (request.method != "GET" && !head) {
            Response m = plain(405, "The remote view only reads.");
            m.headers.emplace_back("Allow", "GET, HEAD");
            return m;
        }
        if (inQuery) {
            // The token moves into a cookie the page's script cannot read, and the
            // address without it is what the browser keeps in its history.
            Response s = plain(303, "See /");
            s.headers.emplace_back("Location", "/");
            s.headers.emplace_back("Set-Cookie", QByteArray(kCookieName) + '=' + QByteArray::fromStdString(token_) +
                                                     "; Path=/; HttpOnly; SameSite=Strict; Max-Age=31536000");
            return s;
        }
        return answer(route, request.query);
    }();
    addCommonHeaders(r);
    return r;
}

namespace {

// A parameter of whole decimal digits, at most `max`; `fallback` when it is not given.
bool wholeParameter(const QByteArray& query, const char* name, int64_t fallback, int64_t max, int64_t* value)
{
    bool found = false;
    const QByteArray text = queryValue(query, name, &found);
    *value = fallback;
    if (!found)
        return true;
    // Twelve digits stay far below the 64-bit limit, so toLongLong cannot overflow. A value above
    // max is lowered to it, not refused; an empty or longer text is an error.
    if (text.isEmpty() || text.size() > 12)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    *value = std::min<int64_t>(text.toLongLong(), max);
    return true;
}

} // namespace

Response Service::answer(Route route, const QByteArray& query)
{
    Response r;
    switch (route) {
    case Route::page:
        r.contentType = "text/html; charset=utf-8";
        r.body = sources_.staticFile(route);
        break;
    case Route::style:
        r.contentType = "text/css; charset=utf-8";
        r.body = sources_.staticFile(route);
        break;
    case Route::script:
        r.contentType = "text/javascript; charset=utf-8";
        r.body = sources_.staticFile(route);
        break;
    case Route::state:
        r.contentType = "application/json";
        r.body = sources_.stateJson();
        break;
    case Route::screen:
        r.contentType = "image/png";
        r.body = sources_.screenPng();
        break;
    case Route::history: {
        int64_t offset = 0, limit = kHistoryPageDefault;
        // Without a historyPage source the parameters are not looked at, so malformed ones get the
        // historyJson answer and not a 400.
        if (sources_.historyPage) {
            if (!wholeParameter(query, "offset", 0, int64_t{1} << 40, &offset) ||
                !wholeParameter(query, "limit", kHistoryPageDefault, kHistoryPageMax, &limit))
                return plain(400, "offset and limit are whole numbers.");
        }
        r.contentType = "application/json";
        r.body = sources_.historyPage ? sources_.historyPage(offset, static_cast<int>(limit)) : sources_.historyJson();
        break;
    }
    case Route::chart:
        r.contentType = "application/json";
        r.body = sources_.chartJson();
        break;
    case Route::longTermLog:
    case Route::historyExport: {
        const bool log = route == Route::longTermLog;
        // The conditional picks one of the two callbacks and calls it with r.body as its output.
        // On false, a non-empty body is taken as the reason and joined to the 503 text.
        if (!(log ? sources_.longTermCsv : sources_.historyExport)(&r.body)) {
            Response u = plain(503, log ? "The long-term log cannot be read now." : "The history cannot be read now.");
            // plain() ended the text with a newline; trimmed() removes it so that the reason
            // follows on the same line.
            if (!r.body.isEmpty())
                u.body = u.body.trimmed() + ' ' + r.body + ".\n";
            return u;
        }
        r.contentType = log ? "text/csv; charset=utf-8" : "text/plain; charset=utf-8";
        r.headers.emplace_back("Content-Disposition", log ? "attachment; filename=\"LongTermDataLog.csv\""
                                                          : "attachment; filename=\"DryerShutdownHistory.txt\"");
        break;
    }
    case Route::none:
        return plain(404, "Not found.");
    }
    return r;
}

} // namespace remote
