// Language texts are never format strings: only integer placeholders are filled.
#include "text/Text.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Checks text::formatNumbers against a table in which each row gives a pattern, its integers and
// the exact text expected. The parameterized test passes a row to run(), which turns the row's
// vector into the braced list that the function takes, and compares the result. The first rows
// cover widths, flags and length modifiers; the later ones cover conversions and malformed
// patterns that must come through as plain text.
struct FormatCase {
    const char* label;
    QString pattern;
    std::vector<long long> values;
    QString expected;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.label; }

class FormatCases : public ::testing::TestWithParam<FormatCase> {};

// The length of a braced list is fixed at compile time, so the vector's size has to pick the call.
// The default branch passes exactly three values, which is the most a row can use.
QString run(const QString& pattern, const std::vector<long long>& v)
{
    switch (v.size()) {
    case 0: return text::formatNumbers(pattern, {});
    case 1: return text::formatNumbers(pattern, {v[0]});
    case 2: return text::formatNumbers(pattern, {v[0], v[1]});
    default: return text::formatNumbers(pattern, {v[0], v[1], v[2]});
    }
}

TEST_P(FormatCases, Formats)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(run(c.pattern, c.values), c.expected);
}

// A conversion kept as text uses up no value: in string_conversion %s stays and %d takes the first
// value, 1. In u_of_negative -1 is read as 32 bits and gives 4294967295, while most_negative shows
// %d printing a full 64-bit value. In huge_width the result is 39 blanks and one digit, 40
// characters.
INSTANTIATE_TEST_SUITE_P(
    Text, FormatCases,
    ::testing::Values(
        FormatCase{"stage_prompt", "RESTART DRY TIMER AT %d:%02d?", {1, 5}, "RESTART DRY TIMER AT 1:05?"},
        FormatCase{"hours_minutes", "%02d h %02d min", {12, 30}, "12 h 30 min"},
        FormatCase{"width_spaces", "[%4d]", {7}, "[   7]"},
        FormatCase{"left_aligned", "[%-4d]", {7}, "[7   ]"},
        FormatCase{"zero_pad_negative", "[%05d]", {-42}, "[-0042]"},
        FormatCase{"plus_sign", "%+d", {3}, "+3"},
        FormatCase{"i_and_u", "%i/%u", {-1, 200}, "-1/200"},
        FormatCase{"u_of_negative", "%u", {-1}, "4294967295"},
        FormatCase{"long_modifiers", "%ld %lld %hd", {1, 2, 3}, "1 2 3"},
        FormatCase{"percent_escape", "100%% %d", {5}, "100% 5"},
        FormatCase{"most_negative", "%d", {LLONG_MIN}, "-9223372036854775808"},
        // Everything that is not an integer conversion is text.
        FormatCase{"string_conversion", "%s and %d", {1, 2}, "%s and 1"},
        FormatCase{"n_conversion", "%n%d%n", {9}, "%n9%n"},
        FormatCase{"pointer_and_hex", "%p %x %d", {4}, "%p %x 4"},
        FormatCase{"float", "%5.2f min", {3}, "%5.2f min"},
        FormatCase{"positional", "%1$d", {3}, "%1$d"},
        FormatCase{"star_width", "%*d", {3, 4}, "%*d"},
        FormatCase{"trailing_percent", "50%", {1}, "50%"},
        FormatCase{"more_placeholders_than_values", "%d:%02d:%d", {1, 2}, "1:02:%d"},
        FormatCase{"no_placeholders", "COOL", {1, 2}, "COOL"},
        FormatCase{"non_latin", "\u0421\u0422\u0410\u0420\u0422 %d:%02d", {0, 9}, "\u0421\u0422\u0410\u0420\u0422 0:09"},
        // A huge width from an edited card is capped, not allocated.
        FormatCase{"huge_width", "%999999999d", {1}, QString(39, QLatin1Char(' ')) + "1"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
