/*
 * Decides from the raw bytes received so far whether a request head is unfinished, acceptable or
 * to be refused. checkRequestHead keeps no state: the caller passes everything from the first byte
 * again when more arrives, and the scan restarts. It cuts the head into lines, then checks the
 * request line, the headers, and last the body rules and leftover bytes. The string views point
 * into the caller's buffer, so no text is copied.
 */
#include "remote/RequestHead.h"

#include <cstring>
#include <string_view>

namespace remote {

namespace {

bool isTokenChar(char c)
{
    if (c >= '0' && c <= '9')
        return true;
    // Setting bit 0x20 folds capitals onto small letters: 'A' (0x41) becomes 'a' (0x61), so one
    // range test covers both.
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    // strchr also matches the terminating zero of its string, so a NUL byte has to be excluded
    // separately.
    return std::strchr("!#$%&'*+-.^_`|~", c) != nullptr && c != '\0';
}

bool isToken(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

bool containsNoCase(std::string_view hay, std::string_view needle)
{
    // Written as a sum because hay.size() - needle.size() would wrap around when the needle is
    // longer.
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (equalsNoCase(hay.substr(i, needle.size()), needle))
            return true;
    return false;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The reason pointer is kept, not copied, so callers pass string literals.
HeadCheck refuse(int status, const char* reason)
{
    HeadCheck c;
    c.verdict = HeadCheck::Verdict::refuse;
    c.status = status;
    c.reason = reason;
    return c;
}

} // namespace

const char* statusText(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

HeadCheck checkRequestHead(const char* data, size_t size, size_t maxHead)
{
    const std::string_view all(data, size);
    // Empty lines before the request line are allowed (and counted in the bound).
    size_t pos = 0;
    while (pos < all.size() && (all[pos] == '\r' || all[pos] == '\n') && pos < maxHead)
        ++pos;

    // Lines up to the empty one that ends the head, within the bound.
    std::string_view lines[128];
    size_t count = 0;
    size_t end = 0;
    bool complete = false;
    while (pos < all.size()) {
        const size_t nl = all.find('\n', pos);
        // A newline at index maxHead or beyond counts as not received, so an accepted head, empty
        // line included, fits in maxHead bytes.
        if (nl == std::string_view::npos || nl >= maxHead)
            break;
        std::string_view line = all.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        pos = nl + 1;
        if (line.empty()) {
            complete = true;
            end = pos;
            break;
        }
        // The request line takes one of the 128 places, which leaves room for 127 header lines.
        if (count == std::size(lines))
            return refuse(431, "Too many header lines.");
        lines[count++] = line;
    }
    // More bytes can help only while the bound is not reached: with the default bound, 8191 bytes
    // without an empty line are incomplete, 8192 are refused.
    if (!complete) {
        if (size >= maxHead)
            return refuse(431, "The request header is too large.");
        return {};
    }
    if (count == 0)
        return refuse(400, "No request line.");

    // Request line: METHOD SP TARGET SP HTTP/1.x
    const std::string_view requestLine = lines[0];
    const size_t sp1 = requestLine.find(' ');
    // When there is no first space, npos is carried into sp2, and the test below catches both
    // cases. For "GET / HTTP/1.1" sp1 is 3 and sp2 is 5; two spaces in a row make sp2 equal sp1 +
    // 1, an empty target.
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || requestLine.find(' ', sp2 + 1) != std::string_view::npos ||
        !isToken(requestLine.substr(0, sp1)) || sp2 == sp1 + 1)
        return refuse(400, "Malformed request line.");
    const std::string_view version = requestLine.substr(sp2 + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return refuse(400, "Only HTTP/1.0 and HTTP/1.1 are spoken here.");

    bool lengthSeen = false, transferEncoding = false;
    std::string_view length;
    for (size_t i = 1; i < count; ++i) {
        const std::string_view line = lines[i];
        if (line.front() == ' ' || line.front() == '\t')
            return refuse(400, "Folded header lines are not accepted.");
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return refuse(400, "Malformed header line.");
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (equalsNoCase(name, "content-length")) {
            bool digits = !value.empty() && value.size() <= 18;
            for (char c : value)
                digits = digits && c >= '0' && c <= '9';
            if (!digits)
                return refuse(400, "Malformed Content-Length.");
            // Repeats must match as text: "0" twice is accepted, "0" beside "00" is a conflict.
            if (lengthSeen && value != length)
                return refuse(400, "Conflicting Content-Length headers.");
            lengthSeen = true;
            length = value;
        } else if (equalsNoCase(name, "transfer-encoding")) {
            transferEncoding = true;
        } else if (equalsNoCase(name, "upgrade") && containsNoCase(value, "websocket")) {
            return refuse(400, "No protocol upgrade is offered.");
        }
    }
    if (lengthSeen && transferEncoding)
        return refuse(400, "Both Content-Length and Transfer-Encoding.");
    if (transferEncoding)
        return refuse(413, "The remote view takes no request body.");
    // A length made up of zeros announces no body and passes; no conversion to a number is needed.
    if (lengthSeen && length.find_first_not_of('0') != std::string_view::npos)
        return refuse(413, "The remote view takes no request body.");
    // One request per connection: anything after the head would reach Qt's parser
    // without this look.
    if (size > end)
        return refuse(400, "One request per connection.");
    HeadCheck c;
    c.verdict = HeadCheck::Verdict::pass;
    c.headLength = end;
    return c;
}

} // namespace remote
