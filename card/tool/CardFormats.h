#pragma once
// The on-card file formats the tool writes: UTF-16LE text with a byte-order mark and
// CR LF line ends, and Windows BMP pictures (8-bit palette, RLE8 compressed).
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace card {

// "\xFF\xFE" followed by every line and CR LF after each, including the last one.
QByteArray utf16Lines(const QStringList& lines);
// "\xFF\xFE" followed by the text as it stands (line ends already CR LF).
QByteArray utf16Text(const QString& textWithCrLf);

// A Windows BMP file of the image: 256-colour palette, run-length encoded (BI_RLE8),
// rows bottom-up. Images with more than 256 colours are mapped to the nearest colours
// of a fixed palette.
QByteArray encodeBmpRle8(const QImage& image);

bool writeFile(const QString& path, const QByteArray& bytes);

} // namespace card
