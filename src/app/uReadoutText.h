#pragma once
// Text forms of the run's read-outs, shared by the window and the console
// runner: ofDisplay for the screen (the user's locale), ofIO for files and
// pipes ("." decimal point, no grouping).

#include "core/uOutputFormat.h"

#include <QString>

#include <cstdint>

// Elapsed run time in seconds with six decimals, from microseconds:
// 1234567 gives "1.234567" (ofDisplay groups the integer part).
QString ElapsedText(TOutputFormat Format, int64_t Microseconds);

// Value in general notation: the shortest text of Value rounded to 15
// significant digits, never grouped; ofDisplay uses the locale's decimal
// separator, the other formats ".". 0.1 gives "0.1", 1/3 "0.333333333333333",
// 2.5e-12 "0.0000000000025"; NaN "NAN", infinities "INF" and "-INF".
QString GeneralFloatText(TOutputFormat Format, long double Value);
