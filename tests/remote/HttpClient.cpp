/*
 * Sends a request's bytes over a new loopback connection and reads until the answer is whole, the
 * peer closes or the time runs out. Each read is added to the answer's raw bytes and the whole is
 * parsed again from the start, so the parser keeps nothing between reads. The request goes out
 * unchecked, which lets callers send malformed ones the same way. The status stays 0 when no head
 * starting with HTTP/ came back.
 */
#include "tests/remote/HttpClient.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace remotetest {

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string getRequest(const std::string& target, const std::string& extraHeaders, const char* method)
{
    // Each line in extraHeaders must bring its own line end, because the last one added here is
    // the blank line that closes the head.
    return std::string(method) + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders +
           "\r\n";
}

namespace {

bool parse(HttpAnswer& a, bool complete)
{
    const size_t end = a.raw.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    const std::string head = a.raw.substr(0, end);
    if (head.compare(0, 5, "HTTP/") != 0)
        return false;
    a.status = std::atoi(head.c_str() + head.find(' ') + 1);
    // Parsing starts over after each read, and values are appended below, so old headers would
    // double without this.
    a.headers.clear();
    size_t pos = head.find("\r\n");
    while (pos != std::string::npos) {
        const size_t next = head.find("\r\n", pos + 2);
        const std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            a.headers[name] += value;
        }
        pos = next;
    }
    a.body = a.raw.substr(end + 4);
    const std::string length = a.header("content-length");
    // With a length the body is whole once that many bytes are in; without one, only the peer's
    // close ends it.
    if (!length.empty())
        return a.body.size() >= static_cast<size_t>(std::stoul(length)) || complete;
    return complete;
}

} // namespace

HttpAnswer httpExchange(int port, const std::string& request, std::chrono::milliseconds timeout)
{
    HttpAnswer a;
    const int fd = connectLoopback(port);
    if (fd < 0)
        return a;
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // A failed send doesn't end the exchange: a server may refuse and close before taking the
        // whole request, and its answer can still be read.
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[65536];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            parse(a, true);
            break;
        }
        a.raw.append(buffer, static_cast<size_t>(n));
        if (parse(a, false))
            break;
    }
    ::close(fd);
    if (a.status == 0)
        a.body.clear();
    return a;
}

} // namespace remotetest
