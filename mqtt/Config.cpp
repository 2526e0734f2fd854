/*
 * Turns the settings file into a checked Config. readConfig opens the file, refuses it by type,
 * owner, mode or size, and reads it into memory; parseConfig then splits the text into lines,
 * fills the fields, checks how they fit together and adds the defaults. The prefix check calls
 * into libmosquitto, so parsing a config also needs that library to load. Errors travel up as
 * text, with the line number and then the path put in front.
 */
#include "mqtt/Config.h"

#include "mqtt/Library.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mqtt {

namespace {

constexpr size_t kMaxConfigBytes = 64 * 1024;

// A carriage return counts as blank, so files with CRLF line ends parse the same. Text of blanks
// alone gives an empty string.
std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A '/' would add a topic level and is replaced like the rest: "dryer 2/a" becomes "dryer_2_a".
// The cast matters because isalnum is undefined for negative char values.
std::string safeName(const std::string& raw)
{
    std::string out;
    for (char c : raw)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
    return out.empty() ? std::string("panel") : out;
}

// Printable ASCII without spaces where a host, a file name or an id is expected, so
// that a stray control character in a file cannot reach a log line or a topic.
bool plainText(const std::string& v)
{
    // Spaces and bytes from 0x80 up pass, so validPrefix checks the UTF-8 encoding separately.
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool validPrefix(const std::string& p, std::string* why)
{
    if (p.empty() || p.size() > 200) {
        *why = "must be 1 to 200 characters";
        return false;
    }
    // Any of these would make an empty topic level: "/a", "a/" and "a//b" are refused, "a/b"
    // passes.
    if (p.front() == '/' || p.back() == '/' || p.find("//") != std::string::npos) {
        *why = "must not start or end with '/' or hold an empty level";
        return false;
    }
    const Mosquitto* mq = mosquittoLibrary(why);
    if (!mq)
        return false;
    // '+' and '#' are MQTT's wildcards for subscriptions and may not stand in a topic that is
    // published to.
    if (p.find_first_of("+#") != std::string::npos || !plainText(p) ||
        mq->pub_topic_check(p.c_str()) != MOSQ_ERR_SUCCESS ||
        mq->validate_utf8(p.c_str(), static_cast<int>(p.size())) != MOSQ_ERR_SUCCESS) {
        *why = "must not hold '+', '#' or control characters";
        return false;
    }
    return true;
}

} // namespace

std::string panelName()
{
    // The array starts zeroed and its last byte is withheld from gethostname, so the name ends in
    // a zero even if it was cut short.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return "panel";
    return safeName(name);
}

bool parseConfig(const std::string& text, Config* out, std::string* error)
{
    // Filled locally, so *out stays as it was unless every check passes.
    Config c;
    bool portGiven = false;
    size_t lineNo = 0;
    size_t start = 0;
    // With "<=" the last line is read even without a line end: for "a=b", end is 3 and start
    // becomes 4, which ends the loop. After a final line end one empty line follows and is
    // skipped.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // The comment sign works anywhere in a line, so a value cannot hold it: "prefix = farm#1"
        // gives "farm".
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line = trimmed(line);
        if (line.empty())
            continue;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        // The first '=' divides the line; later ones belong to the value.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            *error = where + "expected key = value";
            return false;
        }
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        std::string* target = nullptr;
        if (key == "host")
            target = &c.host;
        else if (key == "username")
            target = &c.username;
        else if (key == "password")
            target = &c.password;
        else if (key == "cafile")
            target = &c.cafile;
        else if (key == "certfile")
            target = &c.certfile;
        else if (key == "keyfile")
            target = &c.keyfile;
        else if (key == "client_id")
            target = &c.clientId;
        else if (key == "prefix")
            target = &c.prefix;
        else if (key == "port") {
            char* endp = nullptr;
            errno = 0;
            const long p = std::strtol(value.c_str(), &endp, 10);
            // An empty value needs its own test, because strtol then stops at the terminating zero
            // just as it does after a good number. For "80x" it stops at the 'x'.
            if (value.empty() || *endp != '\0' || errno != 0 || p < 1 || p > 65535) {
                *error = where + "port must be a number from 1 to 65535";
                return false;
            }
            c.port = static_cast<int>(p);
            portGiven = true;
            continue;
        } else {
            // The key is named only when it is plain text, never its value: a line
            // such as "pasword = secret" names "pasword" alone.
            *error = where + "unknown key \"" + (plainText(key) && key.size() <= 40 ? key : std::string("?")) + "\"";
            return false;
        }
        // An empty target means the key has not been seen yet. That holds because an empty value
        // is refused next.
        if (!target->empty()) {
            *error = where + key + " given twice";
            return false;
        }
        if (value.empty()) {
            *error = where + key + " has no value";
            return false;
        }
        if (!plainText(value) || value.size() > 1024) {
            *error = where + key + " holds control characters or is too long";
            return false;
        }
        *target = value;
    }
    if (c.host.empty()) {
        *error = "host is missing";
        return false;
    }
    if (c.password.size() && c.username.empty()) {
        *error = "password given without username";
        return false;
    }
    // True when exactly one of the two is given.
    if (c.certfile.empty() != c.keyfile.empty()) {
        *error = "certfile and keyfile go together";
        return false;
    }
    if (!c.certfile.empty() && c.cafile.empty()) {
        *error = "certfile and keyfile need cafile (TLS)";
        return false;
    }
    // Chosen only after the last line, as cafile may come after other keys and decides between the
    // two ports.
    if (!portGiven)
        c.port = c.tls() ? 8883 : 1883;
    const std::string name = panelName();
    if (c.clientId.empty())
        c.clientId = "tervel-" + name;
    // Tested after the default is filled in, so an id made from a long host name is held to the
    // same limit.
    if (c.clientId.size() > 128) {
        *error = "client_id is longer than 128 characters";
        return false;
    }
    if (c.prefix.empty())
        c.prefix = "tervel/" + name;
    std::string why;
    if (!validPrefix(c.prefix, &why)) {
        *error = "prefix " + why;
        return false;
    }
    *out = std::move(c);
    return true;
}

bool readConfig(const std::string& path, Config* out, std::string* error)
{
    // Non-blocking, so that a FIFO at the path cannot hold the start up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        *error = errno == ELOOP ? path + " is a symbolic link; refused"
                                : "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // Asks about the open descriptor, not the path, so the file inspected is the one that is read
    // even if the path is replaced meanwhile.
    struct stat st {};
    std::string why;
    if (::fstat(fd, &st) != 0)
        why = "cannot inspect " + path + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        why = path + " is not a regular file; refused";
    else if (st.st_uid != ::geteuid())
        why = path + " belongs to another user; refused";
    else if ((st.st_mode & 077) != 0) {
        // Three octal digits at most after the mask, so eight bytes are enough: 0640 shows as
        // "640".
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        why = path + " is open to the group or others (mode " + mode + "); refused: it holds the broker's password, make it 600";
    } else if (static_cast<size_t>(st.st_size) > kMaxConfigBytes)
        why = path + " is larger than 64 KiB; refused";
    std::string text;
    if (why.empty()) {
        // One byte more than allowed, so that a file that grew after fstat is noticed: got reaches
        // 65537, which is beyond 65536.
        text.resize(kMaxConfigBytes + 1);
        size_t got = 0;
        // A read may deliver less than asked for, so it goes on until the end of the file or a
        // full buffer. An interrupted read is repeated.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN) {
                why = "cannot read " + path + ": " + std::strerror(errno);
                break;
            }
            if (n <= 0)
                break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
        if (why.empty() && got > kMaxConfigBytes)
            why = path + " is larger than 64 KiB; refused";
    }
    ::close(fd);
    // Failures after the open meet here, past the close, so that none of them leaks the
    // descriptor.
    if (!why.empty()) {
        *error = why;
        return false;
    }
    if (!parseConfig(text, out, &why)) {
        *error = path + ", " + why;
        return false;
    }
    return true;
}

std::string brokerText(const Config& c)
{
    // An IPv6 address has colons of its own and is bracketed to set the port apart: "::1" with
    // 1883 gives "[::1]:1883".
    const bool v6 = c.host.find(':') != std::string::npos;
    return (v6 ? "[" + c.host + "]" : c.host) + ":" + std::to_string(c.port) + (c.tls() ? " (TLS)" : "");
}

} // namespace mqtt
