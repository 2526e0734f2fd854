// String and warning files from an edited card: any bytes, any length.
#include "text/TextFiles.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    struct Reader {
        std::size_t limit;
        int first, lines, entries;
    };
    const Reader readers[] = {
        {text::kStringFileReadLimit, 0, text::kStringEntries, text::kStringEntries},
        {text::kWarningFileReadLimit, 0, text::kWarningLines, text::kWarningEntries},
    };
    // The tables live for the whole run and are emptied after each input: made and
    // freed per input they cost more than the parser.
    static std::vector<QString> tables[] = {std::vector<QString>(text::kStringEntries),
                                            std::vector<QString>(text::kWarningEntries)};
    for (size_t k = 0; k < std::size(readers); ++k) {
        const Reader& r = readers[k];
        std::vector<QString>& table = tables[k];
        // The services read at most the limit; the parser gets what was read.
        const QByteArray bytes = all.left(static_cast<qsizetype>(r.limit));
        const int stored = text::parseTextLines(bytes, table.data(), r.first, r.lines);
        if (stored < 0 || stored > r.lines)
            std::abort();
        for (const QString& entry : table) {
            if (!entry.isEmpty() && (entry.size() > text::kStoredLineLength || entry.contains(QLatin1Char('\n')) ||
                                     entry.contains(QLatin1Char('\r'))))
                std::abort();
        }
        if (r.entries > r.lines && !table.back().isEmpty()) // entry 1000 of a warning table stays empty
            std::abort();
        (void)text::parseWarningCode(table.front());
        for (QString& entry : table)
            if (!entry.isNull())
                entry = QString();
    }
    return 0;
}
