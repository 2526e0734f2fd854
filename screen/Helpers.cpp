/*
 * Formats language texts and integer readings for display; a value in tenths stays a whole number
 * until its decimal point is inserted as text.
 */
#include "screen/Helpers.h"

#include "text/Text.h"
#include "link/DryerState.h"

namespace screen {

QString T(int number) { return text::fetchText(number); }

QString textOr(int number, const char* fallback)
{
    QString t = text::fetchText(number);
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

int shownDegrees(int fahrenheit, bool si) { return si ? dryer::fahrenheitToCelsius(fahrenheit) : fahrenheit; }

QString temperatureText(int fahrenheit, bool si)
{
    return QString::number(shownDegrees(fahrenheit, si)) + degreeSign() + unitLetter(si);
}

// Multiplying before dividing keeps the precision: 2120 (212.0 F) gives 1800 * 5 / 9 = 1000, which
// is 100.0 C.
int tenthsFahrenheitToCelsius(int tenthsF) { return (tenthsF - 320) * 5 / 9; }

QString tenths(int value)
{
    // The sign is set aside first because -5 / 10 is 0 and would lose it; -5 splits into 0 and 5,
    // then reads "-0.5".
    const int magnitude = value < 0 ? -value : value;
    QString s = QString::number(magnitude / 10) + QLatin1Char('.') + QString::number(magnitude % 10);
    return value < 0 ? QLatin1Char('-') + s : s;
}

QString tenthsPercent(int value) { return tenths(value) + QLatin1Char('%'); }

QString twoDigits(int value)
{
    if (value >= 0 && value < 10)
        return QLatin1Char('0') + QString::number(value);
    return QString::number(value);
}

} // namespace screen
