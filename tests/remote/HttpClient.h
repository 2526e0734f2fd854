#pragma once
// A plain HTTP/1.1 client over a blocking loopback socket, run on a thread of its own
// while the test's thread keeps the Qt event loop (and so the server) going.
#include "tests/support/EventLoopWait.h"

#include <chrono>
#include <future>
#include <map>
#include <string>

namespace remotetest {

struct HttpAnswer {
    int status = 0; // 0: no answer (closed, refused, timed out)
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string raw;
    std::string header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// Connects, sends `request` as it is, reads until the answer is whole or the peer
// closes, and parses it. Blocking: call it from a thread, not the server's.
HttpAnswer httpExchange(int port, const std::string& request, std::chrono::milliseconds timeout = std::chrono::seconds(5));
std::string getRequest(const std::string& target, const std::string& extraHeaders = {}, const char* method = "GET");

// The same from the event loop's thread: the exchange runs on a thread while the loop
// turns.
inline HttpAnswer fetch(int port, const std::string& request, int timeoutMs = 5000)
{
    auto f = std::async(std::launch::async, [=] { return httpExchange(port, request, std::chrono::milliseconds(timeoutMs)); });
    testwait::waitUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs + 2000);
    return f.get();
}

// An open connection that the test drives byte by byte (slow clients).
int connectLoopback(int port);

} // namespace remotetest
