/*
 * Expands printf-style integer conversions in a QString pattern. formatNumbers scans the pattern
 * once from left to right, copies ordinary text and parses each conversion; formatOne then builds
 * the field for the next value from sign, padding and the digits that digitsOf supplies in
 * reverse. No state is kept between calls, and values beyond the last conversion are ignored.
 */
#include "text/Text.h"

#include <algorithm>
#include <cstdint>

namespace text {

namespace {

// Wider fields than this are drawn nowhere; the cap keeps a card's "%99999d" harmless.
constexpr int kMaxWidth = 40;

// Digits of a magnitude, least significant first.
int digitsOf(unsigned long long v, char* out)
{
    int n = 0;
    // The body runs before the test, so zero still gives one digit.
    do {
        out[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return n;
}

QString formatOne(long long value, bool isUnsigned, bool longLong, bool leftAlign, bool zeroPad,
                  bool plusSign, bool spaceSign, int width)
{
    // A 64-bit magnitude has at most 20 digits, and no terminator is written.
    char digits[24];
    int count;
    bool negative = false;
    if (isUnsigned) {
        // Without "ll" an unsigned value is cut to 32 bits, so -1 under "%u" gives 4294967295.
        count = digitsOf(longLong ? static_cast<unsigned long long>(value) : static_cast<std::uint32_t>(value), digits);
    } else {
        negative = value < 0;
        // Magnitude without overflow for the most negative value.
        count = digitsOf(negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value),
                         digits);
    }
    // NUL stands for no sign and adds nothing to the length.
    QLatin1Char sign('\0');
    if (negative)
        sign = QLatin1Char('-');
    else if (!isUnsigned && plusSign)
        sign = QLatin1Char('+');
    else if (!isUnsigned && spaceSign)
        sign = QLatin1Char(' ');
    const int length = count + (sign.unicode() ? 1 : 0);
    const int pad = width > length ? width - length : 0;
    QString out;
    out.reserve(length + pad);
    if (pad && !leftAlign && !zeroPad)
        out.append(QString(pad, QLatin1Char(' ')));
    if (sign.unicode())
        out.append(sign);
    // Zeros go between sign and digits: -5 under "%04d" gives "-005". With '-' also set, blanks
    // follow the digits instead.
    if (pad && !leftAlign && zeroPad)
        out.append(QString(pad, QLatin1Char('0')));
    for (int i = count - 1; i >= 0; --i)
        out.append(QLatin1Char(digits[i]));
    if (pad && leftAlign)
        out.append(QString(pad, QLatin1Char(' ')));
    return out;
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
        // Flags may come in any order or repeat; a leading '0' is taken here, so it never counts
        // as a width digit.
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
        // Capping after each digit keeps the product small: "%999d" goes 9, 40, 40.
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
        // With no value left the conversion stays visible: "%d %d" with only 7 gives "7 %d". A '%'
        // at the very end also lands here.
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
