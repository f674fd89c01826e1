// Number texts shown for constant values: rounding with halves to even, general decimal form, and the
// decimal separator of the user's locale.
#pragma once

#include <string>

// The separator used by FormatRounded; taken from the C locale the first time unless set.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// The value rounded to the nearest integer (halves to even), in decimal.
std::string FormatRoundedInteger(double value);
// The value rounded to `decimals` places (halves to even), shown with at most 15 significant digits
// and no trailing zeros: 0.5, 3.1416, 100.
std::string FormatRounded(double value, int decimals);
