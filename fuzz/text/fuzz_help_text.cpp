// Screen help files and warning help texts from an edited card.
#include "text/TextFiles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray help = all.left(1999);
    const QString shown = text::decodeHelpText(help);
    if (shown.size() > help.size() / 2 || shown.contains(QChar(0)))
        std::abort();
    const QByteArray warningHelp = all.left(static_cast<qsizetype>(text::kWarningHelpReadLimit));
    const QStringList lines = text::parseWarningHelpLines(warningHelp);
    qsizetype total = 0;
    for (const QString& line : lines) {
        if (line.contains(QLatin1Char('\t')) || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            std::abort();
        total += line.size();
    }
    // Each character read gives at most four (a TAB): nothing comes from beyond the bytes.
    if (total > 4 * (warningHelp.size() / 2))
        std::abort();
    return 0;
}
