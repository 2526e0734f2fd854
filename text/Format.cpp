#include "Text.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace text {

namespace {

// Wider fields than this are drawn nowhere; the cap keeps a card's "%99999d" harmless.
constexpr int kMaxWidth = 40;

QString formatOne(long long value, bool isUnsigned, bool longLong, bool leftAlign, bool zeroPad,
                  bool plusSign, bool spaceSign, int width)
{
    std::string digits;
    bool negative = false;
    if (isUnsigned) {
        unsigned long long u = longLong ? static_cast<unsigned long long>(value)
                                        : static_cast<std::uint32_t>(value);
        digits = std::to_string(u);
    } else {
        negative = value < 0;
        // Magnitude without overflow for the most negative value.
        unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value);
        digits = std::to_string(magnitude);
    }
    std::string sign;
    if (negative)
        sign = "-";
    else if (!isUnsigned && plusSign)
        sign = "+";
    else if (!isUnsigned && spaceSign)
        sign = " ";
    const int length = static_cast<int>(sign.size() + digits.size());
    std::string out;
    if (length >= width) {
        out = sign + digits;
    } else if (leftAlign) {
        out = sign + digits + std::string(width - length, ' ');
    } else if (zeroPad) {
        out = sign + std::string(width - length, '0') + digits;
    } else {
        out = std::string(width - length, ' ') + sign + digits;
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace

QString formatNumbers(const QString& pattern, std::initializer_list<long long> values)
{
    QString out;
    out.reserve(pattern.size() + 16);
    auto nextValue = values.begin();
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            out.append(c);
            ++i;
            continue;
        }
        if (i + 1 < n && pattern.at(i + 1) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            i += 2;
            continue;
        }
        // Parse "%[flags][width][length]conversion"; anything that is not an integer
        // conversion is copied as it stands.
        qsizetype j = i + 1;
        bool leftAlign = false, zeroPad = false, plusSign = false, spaceSign = false;
        for (; j < n; ++j) {
            const char16_t f = pattern.at(j).unicode();
            if (f == u'-')
                leftAlign = true;
            else if (f == u'0')
                zeroPad = true;
            else if (f == u'+')
                plusSign = true;
            else if (f == u' ')
                spaceSign = true;
            else
                break;
        }
        int width = 0;
        for (; j < n && pattern.at(j).unicode() >= u'0' && pattern.at(j).unicode() <= u'9'; ++j)
            width = std::min(width * 10 + (pattern.at(j).unicode() - u'0'), kMaxWidth);
        int longs = 0;
        for (int k = 0; k < 2 && j < n; ++k) {
            const char16_t m = pattern.at(j).unicode();
            if (m == u'l') {
                ++longs;
                ++j;
            } else if (m == u'h') {
                ++j;
            } else {
                break;
            }
        }
        const char16_t conversion = j < n ? pattern.at(j).unicode() : u'\0';
        const bool integer = conversion == u'd' || conversion == u'i' || conversion == u'u';
        if (!integer || nextValue == values.end()) {
            // Copy the '%' and go on after it: the rest is ordinary text.
            out.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        out.append(formatOne(*nextValue++, conversion == u'u', longs >= 2, leftAlign, zeroPad, plusSign,
                             spaceSign, width));
        i = j + 1;
    }
    return out;
}

} // namespace text
