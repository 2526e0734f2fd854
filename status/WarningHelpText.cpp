/*
 * Turns the bytes of a help file into list lines, two bytes per character; the file reader hands
 * what it has read to the same walk.
 */
#include "WarningHelpText.h"

#include <QFile>

namespace status {

// The bytes FF FE 41 00 0D 00 42 00 0A 00 give the single line "A": the B between CR and LF is
// dropped.
QStringList warningHelpLines(const char* bytes, size_t size)
{
    QStringList lines;
    QString line;
    bool ended = false; // a CR was seen: the rest up to LF is not part of the text
    for (size_t i = 2; i + 1 < size; i += 2) {
        // Without the uint8_t casts a signed char such as 0xE9 would spread its sign bit into the
        // high byte.
        const char16_t c = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
        if (c == u'\n') {
            lines.push_back(line);
            line.clear();
            ended = false;
        } else if (c == u'\r') {
            ended = true;
        } else if (ended) {
            continue;
        } else if (c == u'\t') {
            line += QStringLiteral("    ");
        } else {
            line += QChar(c);
        }
    }
    return lines;
}

std::optional<QStringList> readWarningHelpLines(const std::string& hostPath)
{
    QFile file(QString::fromStdString(hostPath));
    if (hostPath.empty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty list, not nullopt.
    const QByteArray data = file.read(16384);
    return warningHelpLines(data.constData(), static_cast<size_t>(data.size()));
}

} // namespace status
