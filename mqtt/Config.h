#pragma once
// The MQTT settings: one "key = value" a line in a file of the program's user that no
// one else may read (it holds the broker's password). No widget, no network here.
#include <string>

namespace mqtt {

struct Config {
    std::string host;
    int port = 0; // 0 until read: 1883, or 8883 with TLS
    std::string username;
    std::string password;
    std::string cafile;   // TLS on when given
    std::string certfile; // a client certificate, with its key
    std::string keyfile;
    std::string clientId; // default: tervel-<panel name>
    std::string prefix;   // default: tervel/<panel name>
    bool tls() const { return !cafile.empty(); }
};

// The panel's name: the host name, kept to the characters a topic level and a client
// id carry everywhere (others become '_').
std::string panelName();

// Parses the text of a config file; on error *error says which line and why (the
// password never appears in it) and false is returned. Defaults are filled in.
bool parseConfig(const std::string& text, Config* out, std::string* error);

// Reads the file at `path` and parses it. Refused: a symbolic link, not a regular file,
// not the program user's, open to the group or others, larger than 64 KiB.
bool readConfig(const std::string& path, Config* out, std::string* error);

// "host:port" with " (TLS)" when on; what the screens and the log name the broker by.
std::string brokerText(const Config& c);

} // namespace mqtt
