#pragma once
// Reading of the numbers a user types for the run parameters: a plain
// decimal number in the given locale (its decimal and group separators) or
// with a "." decimal point, checked against a minimum and a maximum, with a
// default for an empty text.

#include "motor/uRunLoop.h"

#include <QLocale>
#include <QString>

// Reads Text (blanks around it ignored) within Bounds. An empty text gives
// Bounds.Default, "MIN" and "MAX" (any case) give the bounds. Returns "" and
// sets Value on success; otherwise leaves Value alone and returns why, for the
// user: "'abc' is not a number." or "Value 1000 out of range 0.01..100." (the
// numbers in Locale's form). Infinities and NaN are not numbers here.
QString ReadTypedNumber(const QString& Text, const TValueBounds& Bounds, const QLocale& Locale,
                        long double& Value);
