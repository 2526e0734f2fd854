/*
 * Turns texts and pictures into the bytes of the card's files: UTF-16 text with a byte order mark,
 * and 8-bit BMP pictures with run-length compression. A picture is first reduced to at most 256
 * colours, then packed row by row, and only then gets its headers, since these hold the packed
 * size. All numbers are written byte by byte, low byte first, so the result does not depend on the
 * machine. writeFile is separate and stores whatever bytes it is given.
 */
#include "card/tool/CardFormats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstdint>
#include <vector>

namespace card {

namespace {

// Adds neither mark nor terminator, so calls can be chained. Characters beyond 16 bits are stored
// as their two surrogates, in order.
void appendUtf16(QByteArray& out, const QString& s)
{
    for (QChar c : s) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
}

void put16(QByteArray& out, std::uint16_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

// For example 40 becomes 28 00 00 00 in hex.
void put32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// 6 x 6 x 6 colour cube and 40 greys: every drawing colour of the card is close to one.
QList<QRgb> fixedPalette()
{
    // 216 + 40 makes exactly 256 entries, all that an 8-bit index can reach. The cube steps by 51
    // to end at 255, and the greys run from 6 to 240.
    QList<QRgb> palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.append(qRgb(r * 51, g * 51, b * 51));
    for (int i = 0; i < 40; ++i) {
        const int v = 6 + i * 6;
        palette.append(qRgb(v, v, v));
    }
    return palette;
}

// Up to 256 colours are kept exactly, in order of first appearance; a picture with more is mapped
// to the fixed palette.
QImage toIndexed(const QImage& source)
{
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> colours;
    QList<QRgb> table;
    // Counting stops at the 257th colour, since the exact table is then of no use.
    for (int y = 0; y < rgb.height() && table.size() <= 256; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // Alpha is forced to opaque so that it cannot split one colour into two; the lookup in
            // the second pass must build its key the same way.
            const QRgb c = line[x] | 0xFF000000u;
            if (!colours.contains(c)) {
                colours.insert(c, static_cast<int>(table.size()));
                table.append(c);
                if (table.size() > 256)
                    break;
            }
        }
    }
    if (table.size() <= 256) {
        QImage indexed(rgb.size(), QImage::Format_Indexed8);
        indexed.setColorTable(table);
        for (int y = 0; y < rgb.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uchar* out = indexed.scanLine(y);
            for (int x = 0; x < rgb.width(); ++x)
                out[x] = static_cast<uchar>(colours.value(line[x] | 0xFF000000u));
        }
        return indexed;
    }
    // Dithering is avoided because scattered pixels would break up the runs that the compression
    // lives on.
    return rgb.convertToFormat(QImage::Format_Indexed8, fixedPalette(),
                               Qt::ThresholdDither | Qt::AvoidDither);
}

// Packs one row as pairs of count and index, or as literal stretches where runs would not pay.
void encodeRow(QByteArray& out, const uchar* row, int width)
{
    int i = 0;
    while (i < width) {
        int run = 1;
        // The count is a single byte, so 300 equal pixels become runs of 255 and 45.
        while (i + run < width && run < 255 && row[i + run] == row[i])
            ++run;
        // The last one or two pixels also go out as runs, as a literal stretch needs at least
        // three: after a zero byte, 0, 1 and 2 are commands, not lengths.
        if (run >= 3 || width - i < 3) {
            out.append(static_cast<char>(run));
            out.append(static_cast<char>(row[i]));
            i += run;
            continue;
        }
        // Absolute mode: a stretch without runs of three, at least three pixels long.
        int n = 0;
        while (i + n < width && n < 255) {
            // Stops where three equal pixels begin, leaving them to the next run. The row 1 2 3 4
            // 4 4 becomes 00 03 01 02 03 00, then 03 04, then the end of line.
            if (i + n + 2 < width && row[i + n] == row[i + n + 1] && row[i + n] == row[i + n + 2])
                break;
            ++n;
        }
        // Too short for a literal stretch, so one pixel is written as a run of 1 and the search
        // starts again behind it.
        if (n < 3) {
            out.append(static_cast<char>(1));
            out.append(static_cast<char>(row[i]));
            ++i;
            continue;
        }
        out.append('\0');
        out.append(static_cast<char>(n));
        out.append(reinterpret_cast<const char*>(row + i), n);
        if (n & 1)
            out.append('\0'); // absolute runs end on a 16-bit boundary
        i += n;
    }
    out.append('\0');
    out.append('\0'); // end of line
}

} // namespace

// Every line gets a CR LF, the last one too; an empty list gives just the byte order mark.
QByteArray utf16Lines(const QStringList& lines)
{
    QByteArray out("\xFF\xFE", 2);
    for (const QString& line : lines) {
        appendUtf16(out, line);
        appendUtf16(out, QStringLiteral("\r\n"));
    }
    return out;
}

// The text is stored unchanged, so the caller must already have put CR LF in it.
QByteArray utf16Text(const QString& textWithCrLf)
{
    QByteArray out("\xFF\xFE", 2);
    appendUtf16(out, textWithCrLf);
    return out;
}

QByteArray encodeBmpRle8(const QImage& image)
{
    const QImage indexed = toIndexed(image);
    const int width = indexed.width();
    const int height = indexed.height();
    // A positive height in the header means the bottom row comes first, hence the loop from the
    // last row up.
    QByteArray pixels;
    for (int y = height - 1; y >= 0; --y)
        encodeRow(pixels, indexed.constScanLine(y), width);
    pixels.append('\0');
    pixels.append('\1'); // end of bitmap

    const int colours = static_cast<int>(indexed.colorCount());
    // File header, info header and colour table come before the pixels; with 256 colours they
    // start at byte 1078.
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    QByteArray out;
    out.append("BM", 2);
    put32(out, offset + pixels.size());
    put32(out, 0);
    put32(out, offset);
    put32(out, 40); // BITMAPINFOHEADER
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 8);
    put32(out, 1); // BI_RLE8
    put32(out, pixels.size());
    put32(out, 2835); // 72 dpi
    put32(out, 2835);
    put32(out, colours);
    put32(out, 0);
    // BMP stores a colour as blue, green, red and a zero byte.
    for (QRgb c : indexed.colorTable()) {
        out.append(static_cast<char>(qBlue(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qRed(c)));
        out.append('\0');
    }
    out.append(pixels);
    return out;
}

// Creates missing folders and replaces an existing file. A folder that cannot be made shows up as
// a failed open; a short write also returns false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace card
