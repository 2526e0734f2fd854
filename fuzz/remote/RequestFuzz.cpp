// Whatever a browser or anyone on the network sends reaches this handling: the method,
// the path, the query and every header. Nothing may crash it, let a request in without
// the token, or answer with anything but the sources' data.
#include "remote/RequestHead.h"
#include "remote/Service.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

const std::string kToken = "00112233445566778899aabbccddeeff";

remote::Sources sources(bool* called)
{
    remote::Sources s;
    s.stateJson = [called] { *called = true; return QByteArray("{}"); };
    s.screenPng = [called] { *called = true; return QByteArray("png"); };
    s.historyJson = [called] { *called = true; return QByteArray("{}"); };
    s.historyPage = [called](int64_t offset, int limit) {
        *called = true;
        if (offset < 0 || limit < 0 || limit > remote::kHistoryPageMax)
            std::abort(); // the parameters are checked before they come here
        return QByteArray("{}");
    };
    s.chartJson = [called] { *called = true; return QByteArray("{}"); };
    s.longTermCsv = [called](QByteArray* out) { *called = true; *out = "csv"; return true; };
    s.historyExport = [called](QByteArray* out) { *called = true; *out = "txt"; return true; };
    s.staticFile = [called](remote::Route) { *called = true; return QByteArray("html"); };
    return s;
}

} // namespace

// Input: method, path, query and header lines ("name: value"), one per line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> lines = input.split('\n');
    remote::Request r;
    r.method = lines.value(0);
    r.path = lines.value(1);
    r.query = lines.value(2);
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        r.headers.emplace_back(colon < 0 ? lines[i] : lines[i].left(colon), colon < 0 ? QByteArray() : lines[i].mid(colon + 1));
    }
    r.client = "127.0.0.1";
    bool called = false;
    remote::Service service(kToken, sources(&called), 4);
    const remote::Response answer = service.handle(r, 1000000);

    // Without the token anywhere in the request nothing is served.
    const bool tokenGiven = input.contains(QByteArray::fromStdString(kToken)) ||
                            input.contains(QByteArray::fromStdString(kToken).toUpper()) || input.contains('%');
    if (!tokenGiven && (called || answer.status == 200 || answer.status == 303))
        std::abort();
    if (answer.status == 200 && r.method != "GET" && r.method != "HEAD")
        std::abort();
    if (called && remote::routeOf(r.path) == remote::Route::none)
        std::abort();

    // The parsers alone, on the raw input.
    bool found = false;
    remote::queryValue(input, "token", &found);
    remote::cookieToken(input);
    remote::bearerToken(input);

    // The listener's first look at the raw bytes: a head that passes is whole, within
    // the bound and all there is; one that is refused says why.
    const remote::HeadCheck head = remote::checkRequestHead(reinterpret_cast<const char*>(data), size, 512);
    if (head.verdict == remote::HeadCheck::Verdict::pass && (head.headLength != size || size > 512))
        std::abort();
    if (head.verdict == remote::HeadCheck::Verdict::refuse && (head.status < 400 || head.reason[0] == '\0'))
        std::abort();
    if (head.verdict == remote::HeadCheck::Verdict::incomplete && size >= 512)
        std::abort();
    return 0;
}
