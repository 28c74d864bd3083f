#pragma once
// Number and time output: integers, fixed-point values, reals, byte sizes,
// durations, dates and times as text, either in the fixed file form of INI and
// log files (never dependent on the locale) or in the user's locale form for
// the screen. Everything is built on one routine that lays out a 64-bit
// integer as a fixed-point number. Nothing raises; main thread only.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <cstdint>

// Text form of numbers, dates and times.
//   ofIO        "." decimal separator, no digit grouping (the file form)
//   ofIOGrouped "." decimal separator, "," after every 3 digits counted from
//               the decimal point, in the integer part and in the fraction
//   ofDisplay   the locale's decimal separator and integer grouping (see
//               TFormatSettings); the fraction is never grouped
enum TOutputFormat : uint8_t { ofIO, ofIOGrouped, ofDisplay };

// Base of the integer digits, 2..36, digits "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// default 10. A value outside 2..36 counts as the nearer bound. A caller that
// changes it sets it back.
extern uint8_t NumericBase;

// When false, no format writes a digit-group separator. Default true.
extern bool UseThousandSeparator;

// The locale values that ofDisplay uses; the defaults stand where a locale
// gives none. Tests fill one and install it with SetFormatSettings.
struct TFormatSettings {
    QString DecimalSep = QStringLiteral(".");
    QString ThousandSep = QStringLiteral(",");
    // Group sizes in the form "3;0": the number up to the first ";" is the size
    // of the integer digit groups (3 when it is not a number, no grouping when
    // it is 0 or less). Further numbers (the locale's secondary grouping) are
    // kept for reference; they never group the fraction.
    QString Grouping = QStringLiteral("0");
    QString NegativeSign = QStringLiteral("-");
    // 0 "(1)", 1 "-1" (and every other value), 2 "- 1", 3 "1-", 4 "1 -".
    int32_t NegativeOrder = 1;
    // 1: a "0" before the decimal separator when the integer part is empty;
    // any other value: none.
    int32_t LeadingZero = 2;
    QString ListSep = QStringLiteral(";");
    QString TimeSep = QStringLiteral(":");
    // Date and time formats in QLocale's format syntax, with Locale supplying
    // month and day names.
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
    QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QLocale Locale = QLocale::c();
};

// The values of Locale:
// - separators and the negative sign as the locale gives them;
// - Grouping from the digit groups of a 19-digit number the locale formats:
//   "G;0" (or "G;G2;0" when the second group differs), "0" when it groups none;
// - NegativeOrder and LeadingZero from how the locale formats -1 and 0.5
//   (1 and 1 for every locale Qt knows);
// - ListSep ";" (Qt has no list separator);
// - TimeSep: the characters after the hours in the locale's short time format
//   (":" when there are none);
// - ShortDateFormat: the locale's short date format; LongTimeFormat: its long
//   time format without the time-zone name; DateTimeFormat: the two joined by
//   a blank.
TFormatSettings LocaleFormatSettings(const QLocale& Locale);

// The settings in use: LocaleFormatSettings(QLocale::system()) until
// SetFormatSettings replaces them.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& Settings);

// Value as a fixed-point number with |Decimals| digits after the decimal
// separator, in NumericBase. Decimals >= 0 prints every fraction position;
// Decimals < 0 drops the fraction zeros right of the last non-zero fraction
// digit and the separator when no fraction digit is left. An empty integer part
// gets a "0" (in ofDisplay only with LeadingZero 1, and always when no digit
// would be printed at all). Negative values get "-" in front, in ofDisplay the
// locale's negative form. Every 64-bit value, both extremes included, prints
// its digits. NumToText(6, ofDisplay, 1234567) is "1.234567" with a "."
// locale; NumToText(2, ofIOGrouped, 123456789) is "1,234,567.89".
QString NumToText(int32_t Decimals, TOutputFormat Format, int64_t Value);
QString NumToText32(int32_t Value, int32_t Decimals, TOutputFormat Format);
// NumToText with no decimals.
QString IntToText(int32_t Value, TOutputFormat Format);
QString Int64ToText(TOutputFormat Format, int64_t Value);

// A real as decimal text with as many decimals as it needs.
//
// File forms (ofIO, ofIOGrouped) with base 10: the shortest decimal text that
// reads back (strtold in the "C" locale, narrowed to the value's type) to
// exactly Value: 0.3 gives "0.3", 2.5 "2.5", 3 "3", 1/3 (80-bit) gives
// "0.33333333333333333334". Magnitudes from 1e-18 up to below 2^63 are written
// plainly ("-1234.5"); others in exponent form: the first digit, the decimal
// separator and the further digits when there are any, "E", the exponent's
// sign and its digits ("1.5E+20", "-4E-4951"). Both zeros give "0".
//
// ofDisplay, and every format with another NumericBase: the value is scaled by
// the base while its fractional part exceeds a tolerance that starts at
// 5.6e-18 and scales with it (at most 18 digits), then rounded and written by
// NumToText without trailing fraction zeros: 1/3 gives "0.33333333333333333",
// 2/3 "0.666666666666666667". Values the scaling cannot hold (from 2^63 up, or
// non-zero values that round to 0) take the exponent form above in base 10 and
// "Out of 64-bit range" or "0" in other bases.
//
// NaN gives "NAN", infinities "INF" and "-INF", in every format.
QString FloatToText(TOutputFormat Format, long double Value);
QString FloatToText(TOutputFormat Format, double Value);
QString FloatToText(TOutputFormat Format, float Value);

// A byte count with a binary unit: below 1024 "N byte" / "N bytes"; then
// KiB, MiB, GiB, TiB, PiB with 2 decimals below 10 units, 1 below 100 and none
// above (trailing fraction zeros dropped, rounded half up); EiB from 2^60 with
// 2 decimals. "-" in front for negative values. 1536 gives "1.5 KiB".
QString BytesToText(TOutputFormat Format, int64_t Value);

// A duration of Value milliseconds.
// Style 0: seconds only ("5", "5.250"), becoming style 1 from one minute up;
// style 1: [h:]m:ss, no hours when they are 0 ("1:30"); style 2: h:mm:ss;
// style 3: hh:mm:ss; style 4: years of 365 days, weeks and days as words
// (translated through TranslateText) separated by the list separator, then
// h:mm:ss ("1 day; 1:01:01"). Styles outside 0..4 count as the nearer bound.
// Pad puts a blank before one-digit leading hours or minutes and three blanks
// for missing hours in style 1. |Decimals| 1, 2 or 3 adds tenths, hundredths or
// milliseconds; a negative Decimals drops trailing fraction zeros (and the
// separator with them) unless Pad, and nothing is added when the milliseconds
// are 0. From 4294967295000 ms up the clock part saturates at 999:59:59.999.
// ofDisplay uses the locale's time, decimal and list separators; the other
// formats ":", "." and "; ". Negative values get "-" in front.
QString MsToText(int32_t Style, int32_t Decimals, bool Pad, TOutputFormat Format, int64_t Value);

// Date-time values: days since 1899-12-30 00:00 local time plus the fraction of
// the day. Before that day the sign belongs to the days only and the fraction
// still counts forward into the day: -1.25 is 1899-12-29 06:00.
using TDateTime = double;

// Julian day number of day 0 (1899-12-30).
inline constexpr int64_t DateTimeEpochJulianDay = 2415019;

// Date-time of Date at 00:00 (0 for an invalid date).
TDateTime DateTimeFromQDate(QDate Date);
// Date-time of the date and time DateTime holds, without time-zone conversion
// (0 for an invalid one).
TDateTime DateTimeFromQDateTime(const QDateTime& DateTime);
// The whole-day part of Value as a date; invalid for non-finite values and
// days QDate cannot hold.
QDate DateTimeToQDate(TDateTime Value);
// Value as local date and time, rounded to the millisecond (a time that rounds
// to 24:00 is 00:00 of the next day); invalid where DateTimeToQDate is.
QDateTime DateTimeToQDateTime(TDateTime Value);

// The date of Value's whole days; 0 gives "". ofDisplay: the locale's short
// date; otherwise year "-" month "-" day, zero-padded to 4, 2 and 2 digits
// (years beyond 9999 keep all digits, years before 1 get "-"). A day count
// that is no date gives "unknown".
QString DateToText(TOutputFormat Format, TDateTime Value);

// The time of day Value (a fraction of a day). ofDisplay: the locale's long
// time ("unknown" outside 0 <= Value < 1 day); otherwise
// MsToText(3, Decimals, false, Format, round(Value * 86400000)).
QString TimeToText(int32_t Decimals, TOutputFormat Format, TDateTime Value);

// Date and time of Value; 0 gives "". ofDisplay: the locale's date-and-time
// format ("unknown" when Value is no date); otherwise DateToText of the days,
// " ", TimeToText of the time of day, the time rounded to milliseconds first
// and carried into the next day when it reaches 24:00. The log writes
// DateTimeToText(3, ofIO, ...) = "2011-01-15 13:05:09.042".
QString DateTimeToText(int32_t Decimals, TOutputFormat Format, TDateTime Value);

// Value laid into Mask, both read from their right ends against the decimal
// digits of |Value|: "0" the next digit or "0"; "#" the next digit, or when
// none is left a blank ("0" when the "#" stands right of the mask's "."); "."
// "." once a digit was written, else a blank; "," "," while digits remain,
// else a blank; "+" "-" or "+" by the sign; "-" "-" or a blank by the sign;
// any other character itself. Digits the mask has no room for are dropped.
// MaskToText("0000", 7) is "0007".
QString MaskToText(const QString& Mask, int64_t Value);
