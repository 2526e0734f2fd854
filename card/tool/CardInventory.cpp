/*
 * Reads the table of rooms that the card's strings must fit and tests texts against it.
 * readInventory turns the tab-separated file into entries keyed by string number. checkRoom takes
 * one such entry with a text and returns a message per broken constraint, so an empty list means
 * the text fits; it calls wrappedLines for the wrap constraints. No results are kept between
 * calls.
 */
#include "card/tool/CardInventory.h"

#include "card/tool/CardFaces.h"
#include "pictures/Fonts.h"

#include <QFile>
#include <QFontMetrics>
#include <QRegularExpression>

namespace card {

std::optional<std::map<int, InventoryEntry>> readInventory(const QString& path, QStringList* errors)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errors->append(path + QStringLiteral(": missing"));
        return std::nullopt;
    }
    std::map<int, InventoryEntry> entries;
    const QStringList lines = QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool ok = false;
        const int number = fields.value(0).toInt(&ok);
        // Exactly four fields, so a further tab inside the role makes the line invalid. A bad line
        // is reported and left out, and reading goes on so that one run lists them all.
        if (!ok || fields.size() != 4 || number < 1 || number > 1000) {
            errors->append(QStringLiteral("%1:%2: expected number, room, screen and role").arg(path).arg(i + 1));
            continue;
        }
        if (entries.count(number))
            errors->append(QStringLiteral("%1:%2: number %3 given twice").arg(path).arg(i + 1).arg(number));
        // A repeated number is reported above but still stored, so the later line wins.
        entries[number] = {number, fields[1], fields[2], fields[3]};
    }
    return entries;
}

QStringList wrappedLines(const QString& text, int width)
{
    QStringList lines;
    qsizetype pos = 0;
    const qsizetype length = text.size();
    while (pos < length && width > 0) {
        qsizetype breakAt;
        if (length <= pos + width) {
            breakAt = length;
        } else {
            breakAt = pos;
            // The search starts at the last of the width characters, so a line broken at a blank
            // holds at most width - 1 of them; only the tail may fill the width. "AB CD EF" at
            // width 5: the search from index 4 finds the blank at 2 and gives "AB", then "CD EF"
            // is the tail.
            for (qsizetype i = pos + width - 1; i >= pos; --i) {
                if (text.at(i) == QLatin1Char(' ')) {
                    breakAt = i;
                    break;
                }
            }
        }
        lines.append(text.mid(pos, breakAt - pos));
        // Steps over the blank at the break; after the tail this lands past the end and stops the
        // loop.
        pos = breakAt + 1;
    }
    return lines;
}

QStringList checkRoom(const InventoryEntry& entry, const QString& textIn, bool measure,
                      const std::function<QString(int)>& stringOf)
{
    static const QRegularExpression chars(QStringLiteral("^(\\d+)c$"));
    static const QRegularExpression pixels(QStringLiteral("^(\\d+)@(\\d+)/(\\d+)(?:=(.*))?$"));
    static const QRegularExpression wrap(QStringLiteral("^wrap(\\d+)/(\\d+)$"));
    static const QRegularExpression joined(QStringLiteral("^([^+]*)((?:\\+\\d+)+)$"));
    QStringList broken;
    for (const QString& constraint : entry.room.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString c = constraint.trimmed();
        QString text = textIn;
        // Joined strings are split off first so that the patterns below see a plain constraint:
        // "wrap20/2+14+15" becomes "wrap20/2", with strings 14 and 15 added to the text.
        if (const auto j = joined.match(c); j.hasMatch()) {
            c = j.captured(1);
            for (const QString& n : j.captured(2).split(QLatin1Char('+'), Qt::SkipEmptyParts))
                text += QLatin1Char(' ') + (stringOf ? stringOf(n.toInt()) : QString());
        }
        if (const auto m = chars.match(c); m.hasMatch()) {
            if (text.size() > m.captured(1).toInt())
                broken.append(QStringLiteral("%1 characters, room %2").arg(text.size()).arg(c));
        } else if (const auto m = pixels.match(c); m.hasMatch()) {
            // Skipped only after the pattern matched, so an unmeasured constraint is not reported
            // as unknown.
            if (!measure)
                continue;
            const QString sample = m.captured(4).isEmpty() ? text : QString(m.captured(4)).replace(QStringLiteral("%s"), text);
            // The font the screens draw with, so that a room means what the screen shows.
            const QFontMetrics metrics(pictures::tahomaFont(m.captured(2).toInt(), m.captured(3).toInt()));
            const int width = metrics.horizontalAdvance(sample);
            if (width > m.captured(1).toInt())
                broken.append(QStringLiteral("\"%1\" is %2 px wide, room %3").arg(sample).arg(width).arg(c));
        } else if (const auto m = wrap.match(c); m.hasMatch()) {
            const QStringList lines = wrappedLines(text, m.captured(1).toInt());
            if (lines.size() > m.captured(2).toInt())
                broken.append(QStringLiteral("wraps into %1 lines, room %2").arg(lines.size()).arg(c));
        } else {
            broken.append(QStringLiteral("unknown room \"%1\"").arg(c));
        }
    }
    return broken;
}

} // namespace card
