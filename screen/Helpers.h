#pragma once
// The small helpers of every "what to show" function.
#include <QChar>
#include <QString>

#include <cstdint>

namespace screen {

constexpr bool bit(uint32_t value, int n) { return (value >> n) & 1; }

// Language text n of the string table (empty when the card has none).
QString T(int number);
// A language text, or the program's own wording when the card has none for it.
QString textOr(int number, const char* fallback);

// The degree sign as the panel writes it: character 176.
inline QChar degreeSign() { return QChar(0xB0); }
// "F" or "C".
inline QChar unitLetter(bool si) { return si ? QLatin1Char('C') : QLatin1Char('F'); }
// A whole-degree F value as shown: degrees C (truncated toward zero) when si is set.
int shownDegrees(int fahrenheit, bool si);
// "212°F" / "100°C".
QString temperatureText(int fahrenheit, bool si);
// Degrees C in tenths from degrees F in tenths, truncated toward zero.
int tenthsFahrenheitToCelsius(int tenthsF);
// "12.3" of a value in tenths (also negative: "-0.5").
QString tenths(int value);
// "12.3%" of a value in tenths of a percent.
QString tenthsPercent(int value);
// At least two digits, as "%02d" prints: 5 -> "05", -5 -> "-5".
QString twoDigits(int value);
// The object name of a control: its id in decimal.
inline QString controlName(int id) { return QString::number(id); }

} // namespace screen
