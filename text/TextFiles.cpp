#include "text/TextFiles.h"

#include "platform/SafeFile.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cerrno>

namespace text {

std::optional<QByteArray> readFilePrefix(const std::string& hostPathName, std::size_t maxBytes)
{
    // Never blocks on a pipe and never follows a planted link: anything but a regular
    // file is missing (and said once).
    platform::FileRead r = platform::readRegularFileReporting(hostPathName, maxBytes);
    if (!r.ok())
        return std::nullopt;
    return QByteArray::fromStdString(r.bytes);
}

QImage loadBitmapFile(const std::string& hostPathName)
{
    const std::optional<QByteArray> bytes = readFilePrefix(hostPathName, kBitmapReadLimit);
    if (!bytes)
        return {};
    // Qt's own BMP reader first: guessing the format by its content would load every
    // image format plugin into the terminal (JPEG, GIF and ICO with their libraries).
    // Only a file that is no BMP is guessed, as before.
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader bmp(&buffer, "BMP");
    bmp.setAutoDetectImageFormat(false);
    QImage image = bmp.read();
    if (image.isNull())
        image.loadFromData(*bytes, "BMP");
    return image;
}

namespace {

// onLineEnd returns false to stop the walk. With "AB", CR, "C", LF, onChar sees only A and B. An
// odd last byte is ignored.
template <typename OnChar, typename OnLineEnd>
void walkUtf16(const QByteArray& bytes, OnChar onChar, OnLineEnd onLineEnd)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    bool lineEnded = false; // a CR was seen: the rest up to the LF is ignored
    for (qsizetype i = 2; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == u'\n') {
            if (!onLineEnd())
                return;
            lineEnded = false;
        } else if (c == u'\r') {
            lineEnded = true;
        } else if (!lineEnded) {
            onChar(c);
        }
    }
}

} // namespace

int parseTextLines(const QByteArray& bytes, QString* entries, int firstEntry, int maxLines)
{
    // The line-end step stores first and counts afterwards, so without this check a limit of 0
    // would still write one entry.
    if (maxLines <= 0)
        return 0;
    QString line;
    line.reserve(kLineBufferLength);
    int stored = 0;
    walkUtf16(
        bytes,
        [&](char16_t c) {
            if (line.size() < kLineBufferLength)
                line.append(QChar(c));
        },
        [&] {
            // An entry is a terminated string: a NUL on the card ends its text.
            QString entry = line.left(kStoredLineLength);
            if (const qsizetype nul = entry.indexOf(QChar(0)); nul >= 0)
                entry.truncate(nul);
            entries[firstEntry + stored] = entry;
            ++stored;
            line.clear();
            return stored < maxLines;
        });
    // Text after the last LF is dropped, so a line cut in half by the read limit never replaces an
    // entry.
    return stored;
}

// Unlike parseTextLines, this limits neither the length nor the number of lines and does not end a
// line at NUL.
QStringList parseWarningHelpLines(const QByteArray& bytes)
{
    QStringList lines;
    QString line;
    walkUtf16(
        bytes,
        [&](char16_t c) {
            if (c == u'\t')
                line.append(QStringLiteral("    "));
            else
                line.append(QChar(c));
        },
        [&] {
            lines.append(line);
            line.clear();
            return true;
        });
    return lines;
}

QString decodeHelpText(const QByteArray& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    QString textOut;
    textOut.reserve(bytes.size() / 2);
    // Starts at byte 0, unlike walkUtf16, and keeps CR and LF in the text.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        textOut.append(QChar(c));
    }
    return textOut;
}

// "0F1A" gives node 0 * 16 + 15 = 15 and warning 1 * 16 + 10 = 26. Lower-case letters count as 0,
// and an empty text gives 0 for both.
WarningCode parseWarningCode(const QString& warningText)
{
    auto digit = [&](int i) {
        if (i >= warningText.size())
            return 0;
        const char16_t c = warningText.at(i).unicode();
        if (c >= u'0' && c <= u'9')
            return int(c - u'0');
        if (c >= u'A' && c <= u'F')
            return int(c - u'A' + 10);
        return 0;
    };
    return {digit(0) * 16 + digit(1), digit(2) * 16 + digit(3)};
}

} // namespace text
