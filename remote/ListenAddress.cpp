/*
 * Splits a listen argument into host and port and checks both without a socket or a name lookup,
 * writing the outputs only after everything has passed, so a failure leaves them as they were.
 */
#include "remote/ListenAddress.h"

#include <arpa/inet.h>

namespace remote {

bool checkListenAddress(const QString& text, QString* host, quint16* port, QString* error)
{
    QString h = QStringLiteral("127.0.0.1");
    QString portText = text;
    // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and "8080"; the
    // brackets then come off because inet_pton does not take them.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        h = text.left(colon);
        portText = text.mid(colon + 1);
        if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
            h = h.mid(1, h.size() - 2);
    }
    bool ok = false;
    const uint p = portText.toUInt(&ok);
    if (!ok || p > 65535 || portText.isEmpty()) {
        *error = QStringLiteral("--remote needs ADDRESS:PORT or PORT (0 to 65535), not '%1'.").arg(text);
        return false;
    }
    if (h != QLatin1String("localhost")) {
        // An IPv6 address may name its interface after a '%'.
        const QByteArray address = h.section(QLatin1Char('%'), 0, 0).toLatin1();
        unsigned char bytes[16];
        if (address.isEmpty() || (::inet_pton(AF_INET, address.constData(), bytes) != 1 &&
                                  ::inet_pton(AF_INET6, address.constData(), bytes) != 1)) {
            *error = QStringLiteral("--remote: '%1' is not an IP address.").arg(h);
            return false;
        }
    }
    *host = h;
    *port = static_cast<quint16>(p);
    return true;
}

} // namespace remote
