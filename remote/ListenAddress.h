#pragma once
// The --remote argument checked without the network library, so that the command line
// is answered before (and without) the remote view's module.
#include <QString>

namespace remote {

// "ADDRESS:PORT", "[IPv6]:PORT" or "PORT" alone (loopback): *host receives the IP
// address or "localhost", *port the port. False (and *error says why) when it is none.
bool checkListenAddress(const QString& text, QString* host, quint16* port, QString* error);

} // namespace remote
