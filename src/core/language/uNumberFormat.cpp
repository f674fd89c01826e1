/*
 * Formats doubles as text, rounding first and then writing them as a whole number or in general
 * form. FormatRounded passes its result through GeneralText, which applies the shared, cached
 * decimal separator; whole numbers need none.
 */
#include "core/language/uNumberFormat.h"

#include <atomic>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// 0 means not determined yet, so storing 0 makes the next DecimalSeparator call read the locale
// again.
std::atomic<char> g_separator{0};

std::string NonFiniteText(double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// General form with 15 significant digits: plain decimals for moderate exponents, otherwise
// mantissa "E" exponent (1.5E20, 1E-7).
std::string GeneralText(double value)
{
    char buffer[64];
    // to_chars ignores the locale and writes ".", hence the replacement below. 64 bytes are ample
    // for 15 digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    if (e != std::string::npos) {
        std::string mantissa = text.substr(0, e);
        // atoi drops the plus sign and leading zeros: "1e-07" becomes "1E-7".
        int exponent = std::atoi(text.c_str() + e + 1);
        text = mantissa + "E" + std::to_string(exponent);
    }
    const char separator = DecimalSeparator();
    if (separator != '.')
        for (char& c : text)
            if (c == '.')
                c = separator;
    return text;
}

} // namespace

char DecimalSeparator()
{
    char separator = g_separator.load();
    if (separator == 0) {
        const std::lconv* conv = std::localeconv();
        separator = (conv && conv->decimal_point && conv->decimal_point[0]) ? conv->decimal_point[0] : '.';
        g_separator.store(separator);
    }
    return separator;
}

void SetDecimalSeparator(char separator)
{
    g_separator.store(separator);
}

std::string FormatRoundedInteger(double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    char buffer[400];
    // The largest double has 309 digits, which fits the buffer. The zero test keeps -0.4 from
    // printing as "-0".
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded == 0 ? 0.0 : rounded);
    return buffer;
}

std::string FormatRounded(double value, int decimals)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    const double scale = std::pow(10.0, decimals);
    // With two decimals, 0.125 becomes 12.5, then 12, then 0.12.
    double rounded = std::nearbyint(value * scale) / scale;
    if (!std::isfinite(rounded))
        rounded = value; // too large to scale: it has no decimals worth rounding anyway
    if (rounded == 0)
        rounded = 0; // no "-0"
    return GeneralText(rounded);
}
