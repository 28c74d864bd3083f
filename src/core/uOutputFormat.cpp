/*
 * Turns integers, fixed-point values, reals, byte counts, durations, dates and digit masks into
 * text, either in the fixed file forms (ofIO, ofIOGrouped) or in the locale display form. Integer
 * and fixed-point text all goes through LayOut, which writes from the right end using the
 * separators, group sizes and sign placement that LayoutOf picks for the format. Reals first
 * become digits: in base 10 for file output, the shortest digits that read back; otherwise the
 * value is scaled to an integer plus a count of decimals. The display settings live in one
 * function-local static, filled from the system locale on first use and replaced by
 * SetFormatSettings. NumericBase and UseThousandSeparator are read again on every call.
 */
#include "core/uOutputFormat.h"

#include "core/uTranslate.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include <locale.h>

uint8_t NumericBase = 10;
bool UseThousandSeparator = true;

namespace {

constexpr char DigitChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int64_t MsPerDay = 86400000;
// 2^63, the smallest magnitude outside the int64 range.
constexpr long double TwoTo63 = 9223372036854775808.0L;

QString OutOfRangeText() {
    return QStringLiteral("Out of 64-bit range");
}

QString UnknownText() {
    return QStringLiteral("unknown");
}

uint32_t BaseInUse() {
    // Out-of-range bases are clamped, so 0 or 1 formats in base 2 and 40 formats in base 36.
    return std::clamp<uint32_t>(NumericBase, 2, 36);
}

uint64_t Magnitude(int64_t Value) {
    // Negates in unsigned arithmetic, so INT64_MIN gives 9223372036854775808 without signed
    // overflow.
    return Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
}

// Writes the digits of M in Base so that they end at End; returns their
// count (0 for M = 0).
int32_t WriteDigits(uint64_t M, uint32_t Base, char* End) {
    // Writes backwards from End; the caller must leave room for up to 64 digits (base 2).
    char* P = End;
    if (Base == 10) {
        for (; M != 0; M /= 10)
            *--P = static_cast<char>('0' + M % 10);
    } else {
        for (; M != 0; M /= Base)
            *--P = DigitChars[M % Base];
    }
    return static_cast<int32_t>(End - P);
}

// The settings in use and the integer group size derived from them.
struct TActiveSettings {
    TFormatSettings Settings;
    int32_t IntegerGroup = 0;
};

int32_t IntegerGroupOf(const QString& Grouping) {
    bool IsNumber = false;
    const int32_t Size = Grouping.section(u';', 0, 0).trimmed().toInt(&IsNumber);
    // Takes the first field of Grouping: "3;2;0" gives 3, a negative number gives 0 (no grouping),
    // and text that is not a number gives 3.
    return IsNumber ? std::max(Size, 0) : 3;
}

TActiveSettings MakeActive(const TFormatSettings& Settings) {
    return {Settings, IntegerGroupOf(Settings.Grouping)};
}

TActiveSettings& Active() {
    static TActiveSettings Value = MakeActive(LocaleFormatSettings(QLocale::system()));
    return Value;
}

// Separators and group sizes of one format.
struct TLayout {
    QStringView DecimalSep;
    QStringView GroupSep; // empty: no grouping
    int32_t IntegerGroup = 0;
    int32_t FractionGroup = 0;
    const TFormatSettings* Display = nullptr; // locale values for ofDisplay
};

TLayout LayoutOf(TOutputFormat Format) {
    switch (Format) {
    case ofIO:
        // No group separator, so the group sizes have no effect here. ofIOGrouped groups both
        // integer and fraction digits in threes.
        return {u".", {}, 3, 3, nullptr};
    case ofIOGrouped:
        return {u".", UseThousandSeparator ? u"," : QStringView(), 3, 3, nullptr};
    default: {
        const TActiveSettings& A = Active();
        // The display form groups only the integer digits; its fraction group is 0.
        return {A.Settings.DecimalSep,
                UseThousandSeparator ? QStringView(A.Settings.ThousandSep) : QStringView(),
                A.IntegerGroup, 0, &A.Settings};
    }
    }
}

// A text written from its right end to its left.
class TBackText {
public:
    // Put writes below FPos without a check, so Capacity must be at least the total length put.
    explicit TBackText(qsizetype Capacity) : FBuffer(Capacity), FPos(Capacity) {}
    void Put(char16_t C) { FBuffer[--FPos] = C; }
    void Put(QStringView S) {
        FPos -= S.size();
        std::copy(S.utf16(), S.utf16() + S.size(), FBuffer.data() + FPos);
    }
    QString Text() const {
        return QString(reinterpret_cast<const QChar*>(FBuffer.data() + FPos),
                       FBuffer.size() - FPos);
    }

private:
    QVarLengthArray<char16_t, 192> FBuffer;
    qsizetype FPos;
};

// Count digit characters (most significant first) as a fixed-point number
// with |Decimals| fraction positions, the rules of NumToText; Suffix follows
// the number inside the negative form.
QString LayOut(const char* Digits, int64_t Count, int64_t Decimals, bool Negative,
               const TLayout& Layout, QStringView Suffix = {}) {
    // Positive Decimals prints exactly that many fraction digits. Negative Decimals prints at most
    // |Decimals| of them, with trailing zeros dropped.
    const int64_t Positions = std::abs(Decimals);
    const bool Trim = Decimals < 0;
    // Negative orders, from NegativeOrderOf: 0 "(1)", 1 "-1", 2 "- 1", 3 "1-", 4 "1 -". Without
    // display settings, order 1 with "-".
    const int32_t NegativeOrder = Layout.Display ? Layout.Display->NegativeOrder : 1;
    const QStringView Sign =
        Layout.Display ? QStringView(Layout.Display->NegativeSign) : QStringView(u"-");
    // Each digit position may carry one separator. The +1 covers a lone leading zero, and the +2
    // covers parentheses or a space. Count may be less than Positions, because missing digits are
    // padded.
    const int64_t Room = (std::max(Count, Positions) + 1) * (Layout.GroupSep.size() + 1) +
                         Layout.DecimalSep.size() + Suffix.size() + Sign.size() + 2;
    TBackText Text(Room);

    // Text grows leftwards, so the parts after the number are put first.
    if (Negative) {
        if (NegativeOrder == 0)
            Text.Put(u')');
        else if (NegativeOrder == 3)
            Text.Put(Sign);
        else if (NegativeOrder == 4) {
            Text.Put(Sign);
            Text.Put(u' ');
        }
    }
    // Suffix (for example an exponent) sits between the digits and any trailing sign.
    Text.Put(Suffix);

    int64_t Next = Count - 1;
    bool FractionPrinted = false;
    const int32_t FractionGroup = Layout.GroupSep.isEmpty() ? 0 : Layout.FractionGroup;
    for (int64_t J = Positions; J >= 1; --J) {
        // Once the digits run out inside the fraction, zeros are used: digits "12" with Decimals 4
        // give "0.0012".
        const char C = Next >= 0 ? Digits[Next--] : '0';
        // Trimming: digits "1200" with Decimals -3 skip the two rightmost zeros, print "2", then
        // "1" before the point, giving "1.2".
        if (Trim && !FractionPrinted && C == '0')
            continue;
        // J is the position after the point, so a separator follows positions 3, 6 and so on
        // ("0.123,45"). It is only put after a digit has been printed, so it never ends the text.
        if (FractionPrinted && FractionGroup > 0 && J % FractionGroup == 0)
            Text.Put(Layout.GroupSep);
        Text.Put(char16_t(C));
        FractionPrinted = true;
    }
    // If trimming removed every fraction digit, no point is printed: 1000 with Decimals -3 gives
    // "1".
    const bool SeparatorPrinted = Positions > 0 && (!Trim || FractionPrinted);
    if (SeparatorPrinted)
        Text.Put(Layout.DecimalSep);

    if (Next < 0) {
        // Without a point the zero is always printed; the display form omits it before a point
        // unless LeadingZero is 1 (".5" versus "0.5").
        if (!SeparatorPrinted || !Layout.Display || Layout.Display->LeadingZero == 1)
            Text.Put(u'0');
    } else {
        const bool Grouped = Layout.IntegerGroup > 0 && !Layout.GroupSep.isEmpty();
        for (int64_t I = 0; Next >= 0; ++I) {
            if (Grouped && I > 0 && I % Layout.IntegerGroup == 0)
                Text.Put(Layout.GroupSep);
            Text.Put(char16_t(Digits[Next--]));
        }
    }

    if (Negative) {
        if (NegativeOrder == 0)
            Text.Put(u'(');
        else if (NegativeOrder == 2) {
            Text.Put(u' ');
            Text.Put(Sign);
        } else if (NegativeOrder != 3 && NegativeOrder != 4)
            Text.Put(Sign);
    }
    return Text.Text();
}

// --- Reals ---

// A non-zero decimal value: Digits[0].Digits[1..Count-1] x 10^Exponent, no
// leading or trailing zeros.
struct TDecimal {
    char Digits[48];
    int32_t Count = 0;
    int32_t Exponent = 0;
    bool Negative = false;
};

// The shortest decimal that reads back to Value (non-zero, finite) in type T.
// The plain and the exponent form of std::to_chars are both read: for long
// double the plain call is much the faster one.
template <typename T>
TDecimal ShortestDecimal(T Value) {
    char Text[64];
    const char* End =
        std::is_same_v<T, long double>
            ? std::to_chars(Text, Text + sizeof Text, Value).ptr
            : std::to_chars(Text, Text + sizeof Text, Value, std::chars_format::scientific).ptr;
    TDecimal D;
    const char* P = Text;
    if (*P == '-') {
        D.Negative = true;
        ++P;
    }
    int32_t IntegerDigits = 0; // significant digits before the point
    int32_t LeadingZeros = 0;  // zeros after the point before the first significant digit
    bool AfterPoint = false;
    // "0.00123" gives LeadingZeros 2, digits "123" and Exponent -3. "1.5e+03" gives digits "15",
    // IntegerDigits 1, then Exponent 0+3. Zeros after the first significant digit are kept as
    // digits.
    for (; P < End && *P != 'e'; ++P) {
        if (*P == '.')
            AfterPoint = true;
        else if (D.Count == 0 && *P == '0')
            LeadingZeros += AfterPoint;
        else {
            D.Digits[D.Count++] = *P;
            IntegerDigits += !AfterPoint;
        }
    }
    // Keeps at least one digit; "1200" becomes "12" with Exponent 3.
    while (D.Count > 1 && D.Digits[D.Count - 1] == '0')
        --D.Count;
    D.Exponent = IntegerDigits > 0 ? IntegerDigits - 1 : -LeadingZeros - 1;
    if (P < End) {
        int32_t Exponent = 0;
        // Skips a '+' after 'e', which std::from_chars does not accept.
        std::from_chars(P + 1 + (P[1] == '+'), End, Exponent);
        D.Exponent += Exponent;
    }
    return D;
}

// The value the "C" locale's strtold reads from D.
long double ReadBack(const TDecimal& D) {
    // The "C" locale makes parsing independent of the process locale.
    static const locale_t CLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    char Text[80];
    char* P = Text;
    if (D.Negative)
        *P++ = '-';
    P = std::copy(D.Digits, D.Digits + D.Count, P);
    *P++ = 'e';
    // Written as an integer mantissa: digits "15" with Exponent 3 become "15e2".
    P = std::to_chars(P, Text + sizeof Text - 1, D.Exponent - (D.Count - 1)).ptr;
    *P = 0;
    return strtold_l(Text, nullptr, CLocale);
}

// The digits of the file form: the shortest ones of T when they read back
// through long double to Value, else those of the exact long double value.
template <typename T>
TDecimal FileDecimal(T Value) {
    TDecimal D = ShortestDecimal(Value);
    if constexpr (!std::is_same_v<T, long double>) {
        // Float and double text is read back as long double and then narrowed. If the shortest
        // digits of T do not survive that path, the digits of the exact long double value are used
        // instead.
        if (static_cast<T>(ReadBack(D)) != Value)
            D = ShortestDecimal(static_cast<long double>(Value));
    }
    return D;
}

QString ExponentText(const TDecimal& D, TOutputFormat Format) {
    TLayout Layout = LayoutOf(Format);
    // The exponent form is never grouped.
    Layout.GroupSep = {};
    char Exponent[8];
    char* End = std::to_chars(Exponent, Exponent + sizeof Exponent, std::abs(D.Exponent)).ptr;
    QString Suffix = D.Exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    Suffix += QLatin1StringView(Exponent, End - Exponent);
    // The mantissa has Count-1 trimmed decimals: digits "15" with Exponent 3 give "1.5E+3", and
    // "1" with Exponent -20 gives "1E-20".
    return LayOut(D.Digits, D.Count, -(D.Count - 1), D.Negative, Layout, Suffix);
}

template <typename T>
QString FileFloatText(TOutputFormat Format, T Value) {
    if (Value == 0)
        return QStringLiteral("0");
    TDecimal D = FileDecimal(Value);
    // The plain form is used only for exponents of -18 and above and magnitudes below 2^63.
    if (D.Exponent < -18 || std::fabs(static_cast<long double>(Value)) >= TwoTo63)
        return ExponentText(D, Format);
    const int32_t IntegerDigits = D.Exponent + 1;
    // Pads the integer part: digits "12" with Exponent 3 give "1200". For "123" with Exponent -3,
    // IntegerDigits is -2, so Decimals becomes -5 and LayOut pads to "0.00123".
    while (D.Count < IntegerDigits)
        D.Digits[D.Count++] = '0';
    return LayOut(D.Digits, D.Count, -(D.Count - IntegerDigits), D.Negative, LayoutOf(Format));
}

// Scales X by Base while its fractional part exceeds the growing tolerance,
// then writes it rounded with that many decimals.
template <typename T>
QString ScaledFloatText(TOutputFormat Format, T Value, uint32_t Base) {
    long double X = Value;
    if (X == 0)
        return QStringLiteral("0");
    if (std::fabs(X) >= TwoTo63)
        return Base == 10 ? ExponentText(ShortestDecimal(Value), Format) : OutOfRangeText();
    // Keeps X*Base inside the int64 range for llrint.
    const long double Bound = static_cast<long double>(std::numeric_limits<int64_t>::max() / Base);
    // The tolerance is scaled along with X, so representation error does not count as more digits.
    // For example, 0.5 in base 10 scales once to 5 with one decimal and gives "0.5".
    long double Tolerance = 5.6e-18L;
    int32_t Decimals = 0;
    for (;;) {
        const long double A = std::fabs(X);
        if (!(A - std::trunc(A) > Tolerance && A < Bound))
            break;
        X *= Base;
        Tolerance *= Base;
        ++Decimals;
    }
    const int64_t Rounded = std::llrint(X);
    // A value too small to survive the rounding goes to exponent form in base 10 and to "0" in
    // other bases.
    if (Rounded == 0)
        return Base == 10 ? ExponentText(ShortestDecimal(Value), Format) : QStringLiteral("0");
    // Negative decimals trim any trailing zeros the scaling left.
    return NumToText(-Decimals, Format, Rounded);
}

template <typename T>
QString FloatText(TOutputFormat Format, T Value) {
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const uint32_t Base = BaseInUse();
    // Only file output in base 10 uses the shortest round-trip digits.
    if (Base == 10 && Format != ofDisplay)
        return FileFloatText(Format, Value);
    return ScaledFloatText(Format, Value, Base);
}

// --- Locale values ---

QString GroupingOf(const QLocale& Locale) {
    const QString Separator = Locale.groupSeparator();
    if (Separator.isEmpty())
        return QStringLiteral("0");
    // Reads the sizes of the last two groups: "1,234,...,789" gives 3 and 3, so "3;0". A layout
    // like "12,34,56,789" gives 3 then 2, so "3;2;0". Dividing by DigitSize counts digits whose
    // zero takes two UTF-16 units.
    const QString Text = Locale.toString(Q_INT64_C(1234567890123456789));
    const qsizetype DigitSize = std::max<qsizetype>(Locale.zeroDigit().size(), 1);
    int32_t Sizes[2] = {0, 0};
    int32_t Found = 0;
    qsizetype End = Text.size();
    while (Found < 2) {
        const qsizetype At = Text.lastIndexOf(Separator, End - 1);
        if (At < 0)
            break;
        Sizes[Found++] = static_cast<int32_t>((End - At - Separator.size()) / DigitSize);
        End = At;
    }
    if (Found == 0)
        return QStringLiteral("0");
    if (Found == 1 || Sizes[1] == Sizes[0])
        return QStringLiteral("%1;0").arg(Sizes[0]);
    return QStringLiteral("%1;%2;0").arg(Sizes[0]).arg(Sizes[1]);
}

int32_t NegativeOrderOf(const QLocale& Locale, const QString& Sign) {
    const QString Text = Locale.toString(-1);
    // Classifies where the locale places the sign of -1; an unrecognised form counts as a leading
    // sign.
    if (Text.startsWith(u'('))
        return 0;
    if (Text.startsWith(Sign + u' '))
        return 2;
    if (Text.startsWith(Sign))
        return 1;
    if (Text.endsWith(u' ' + Sign))
        return 4;
    if (Text.endsWith(Sign))
        return 3;
    return 1;
}

// The characters between the hours and the next field of a time format.
QString TimeSepOf(const QString& Format) {
    bool Quoted = false;
    qsizetype I = 0;
    for (; I < Format.size(); ++I) {
        const QChar C = Format[I];
        if (C == u'\'')
            Quoted = !Quoted;
        else if (!Quoted && (C == u'h' || C == u'H'))
            break;
    }
    // Skips the hour field, then collects non-letter, non-quote characters: "HH:mm:ss" gives ":";
    // an empty result falls back to ":".
    while (I < Format.size() && (Format[I] == u'h' || Format[I] == u'H'))
        ++I;
    QString Separator;
    for (; I < Format.size() && !Format[I].isLetter() && Format[I] != u'\''; ++I)
        Separator += Format[I];
    return Separator.isEmpty() ? QStringLiteral(":") : Separator;
}

// Format without its time-zone fields ("t" outside quotes) and brackets left
// empty by them.
QString WithoutTimeZone(const QString& Format) {
    QString Result;
    bool Quoted = false;
    for (const QChar C : Format) {
        if (C == u'\'')
            Quoted = !Quoted;
        if (Quoted || C != u't')
            Result += C;
    }
    // Removes brackets emptied by dropping the 't' fields, then trims the spaces left around them.
    Result.replace(QStringLiteral("()"), QString());
    return Result.trimmed();
}

// --- Durations, dates and times ---

void AppendNumber(QString& Text, uint64_t Value, int32_t MinDigits) {
    char Digits[24];
    char* End = Digits + sizeof Digits;
    char* Start = End - WriteDigits(Value, 10, End);
    // A zero value writes no digits, so MinDigits must be at least 1 to print "0".
    while (End - Start < MinDigits)
        *--Start = '0';
    Text += QLatin1StringView(Start, End - Start);
}

// Value rounded to the nearest integer, saturating; NaN gives 0.
int64_t RoundToInt64(long double Value) {
    if (std::isnan(Value))
        return 0;
    if (Value >= TwoTo63)
        return std::numeric_limits<int64_t>::max();
    if (Value <= -TwoTo63)
        return std::numeric_limits<int64_t>::min();
    return std::llround(Value);
}

// Splits Value into its day (0 = 1899-12-30) and the millisecond of that day,
// rounded, a time of 24:00 carried into the next day. False when Value holds
// no day a QDate can reach.
bool SplitDateTime(TDateTime Value, int64_t& Day, int64_t& Ms) {
    // Also rejects NaN and infinities, since every comparison with NaN is false.
    if (!(std::fabs(Value) < 1e12))
        return false;
    const double Whole = std::trunc(Value);
    Day = static_cast<int64_t>(Whole);
    // The time comes from the absolute fraction, so -1.25 is day -1 at 06:00. A value of
    // 1.9999999999 rounds to 86400000 ms and is carried to day 2, 0 ms.
    Ms = std::llround(std::fabs(Value - Whole) * MsPerDay);
    if (Ms >= MsPerDay) {
        Ms -= MsPerDay;
        ++Day;
    }
    return true;
}

QDate DayToQDate(int64_t Day) {
    return QDate::fromJulianDay(DateTimeEpochJulianDay + Day);
}

} // namespace

TFormatSettings LocaleFormatSettings(const QLocale& Locale) {
    TFormatSettings S;
    // Empty locale fields keep the TFormatSettings defaults.
    if (!Locale.decimalPoint().isEmpty())
        S.DecimalSep = Locale.decimalPoint();
    if (!Locale.groupSeparator().isEmpty())
        S.ThousandSep = Locale.groupSeparator();
    if (!Locale.negativeSign().isEmpty())
        S.NegativeSign = Locale.negativeSign();
    S.Grouping = GroupingOf(Locale);
    S.NegativeOrder = NegativeOrderOf(Locale, S.NegativeSign);
    // LeadingZero is 1 when 0.5 is formatted beginning with the locale's zero digit.
    S.LeadingZero = Locale.toString(0.5, 'f', 1).startsWith(Locale.zeroDigit()) ? 1 : 0;
    S.TimeSep = TimeSepOf(Locale.timeFormat(QLocale::ShortFormat));
    S.ShortDateFormat = Locale.dateFormat(QLocale::ShortFormat);
    S.LongTimeFormat = WithoutTimeZone(Locale.timeFormat(QLocale::LongFormat));
    S.DateTimeFormat = S.ShortDateFormat + u' ' + S.LongTimeFormat;
    S.Locale = Locale;
    return S;
}

const TFormatSettings& FormatSettings() {
    return Active().Settings;
}

void SetFormatSettings(const TFormatSettings& Settings) {
    Active() = MakeActive(Settings);
}

QString NumToText(int32_t Decimals, TOutputFormat Format, int64_t Value) {
    const uint32_t Base = BaseInUse();
    char Digits[64];
    if (Format == ofIO && Decimals == 0 && Base == 10) {
        const char* End = std::to_chars(Digits, Digits + sizeof Digits, Value).ptr;
        return QString::fromLatin1(Digits, End - Digits);
    }
    // The 64-character buffer holds the 64 binary digits of the largest magnitude.
    const int32_t Count = WriteDigits(Magnitude(Value), Base, Digits + sizeof Digits);
    return LayOut(Digits + sizeof Digits - Count, Count, Decimals, Value < 0, LayoutOf(Format));
}

QString NumToText32(int32_t Value, int32_t Decimals, TOutputFormat Format) {
    return NumToText(Decimals, Format, Value);
}

QString IntToText(int32_t Value, TOutputFormat Format) {
    return NumToText(0, Format, Value);
}

QString Int64ToText(TOutputFormat Format, int64_t Value) {
    return NumToText(0, Format, Value);
}

QString FloatToText(TOutputFormat Format, long double Value) {
    return FloatText(Format, Value);
}

QString FloatToText(TOutputFormat Format, double Value) {
    return FloatText(Format, Value);
}

QString FloatToText(TOutputFormat Format, float Value) {
    return FloatText(Format, Value);
}

QString BytesToText(TOutputFormat Format, int64_t Value) {
    const uint64_t M = Magnitude(Value);
    QString Text;
    if (M < 1024) {
        Text = NumToText(0, Format, static_cast<int64_t>(M));
        Text += M == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes");
    } else if (M >= uint64_t(1) << 60) {
        // At or above 2^60, M*100 could overflow. Rounding to 128ths first and then to hundredths
        // of 2^53 eighths (2^7 * 2^53 = 2^60) keeps the product below 2^63.
        const uint64_t Eighths = (M + 64) / 128;
        const uint64_t Hundredths = (Eighths * 100 + (uint64_t(1) << 52)) >> 53;
        Text = NumToText(-2, Format, static_cast<int64_t>(Hundredths)) + QStringLiteral(" EiB");
    } else {
        static constexpr char16_t Units[] = u"KMGTP";
        int32_t Unit = 0;
        // Unit is 0 for KiB while M < 2^20, 1 for MiB, and so on. M = 1536 gives Size 1024,
        // (153600+512)/1024 = 150, so "1.5 KiB".
        while (M >= uint64_t(1) << (10 * Unit + 20))
            ++Unit;
        const uint64_t Size = uint64_t(1) << (10 * Unit + 10);
        const uint64_t Half = Size / 2;
        // Two, one or no decimals, depending on whether the value is below 10, below 100, or
        // larger.
        if (M < 10 * Size)
            Text = NumToText(-2, Format, static_cast<int64_t>((M * 100 + Half) / Size));
        else if (M < 100 * Size)
            Text = NumToText(-1, Format, static_cast<int64_t>((M * 10 + Half) / Size));
        else
            Text = NumToText(0, Format, static_cast<int64_t>((M + Half) / Size));
        Text += u' ';
        Text += QChar(Units[Unit]);
        Text += QStringLiteral("iB");
    }
    // The byte text always uses a plain leading '-', whatever the display negative order.
    return Value < 0 ? u'-' + Text : Text;
}

QString MsToText(int32_t Style, int32_t Decimals, bool Pad, TOutputFormat Format, int64_t Value) {
    QStringView TimeSep = u":";
    QStringView DecimalSep = u".";
    QStringView ListSep = u"; ";
    if (Format == ofDisplay) {
        const TFormatSettings& S = FormatSettings();
        TimeSep = S.TimeSep;
        DecimalSep = S.DecimalSep;
        ListSep = S.ListSep;
    }
    QString Text;
    uint64_t M = Magnitude(Value);
    if (Value < 0)
        Text += u'-';
    // Style 0 is seconds only, switching to 1 from one minute up. Style 1 is m:ss, with hours only
    // when non-zero. Style 2 is h:mm:ss, style 3 is hh:mm:ss, and style 4 puts years, weeks and
    // days before the hours modulo 24.
    Style = std::clamp(Style, 0, 4);
    if (Style == 0 && M >= 60000)
        Style = 1;

    if (Style == 4) {
        static const struct {
            uint64_t Ms;
            const char* Word;
        } Units[] = {{31536000000, "year"}, {604800000, "week"}, {MsPerDay, "day"}};
        for (const auto& U : Units) {
            const uint64_t N = M / U.Ms;
            if (N == 0)
                continue;
            M -= N * U.Ms;
            Text += NumToText(0, Format, static_cast<int64_t>(N));
            Text += u' ';
            QString Word = QString::fromLatin1(U.Word);
            if (N != 1)
                Word += u's';
            Text += TranslateText(Word);
            Text += ListSep;
        }
    }

    uint64_t Hours = 999, Minutes = 59, Seconds = 59, Millis = 999;
    // From 4294967295000 ms up, the fields stay capped at 999:59:59.999.
    if (M < 4294967295000) {
        Hours = M / 3600000;
        Minutes = M / 60000 % 60;
        Seconds = M / 1000 % 60;
        Millis = M % 1000;
    }
    if (Style == 4)
        Hours %= 24;

    if (Style == 1 && Hours == 0) {
        if (Pad)
            Text += QStringLiteral("   ");
    } else if (Style != 0) {
        if (Style != 3 && Hours < 10 && Pad)
            Text += u' ';
        AppendNumber(Text, Hours, Style == 3 ? 2 : 1);
        Text += TimeSep;
    }
    if (Style != 0) {
        const bool TwoDigits = Style != 1 || Hours > 0 || Minutes >= 10;
        if (!TwoDigits && Pad)
            Text += u' ';
        AppendNumber(Text, Minutes, TwoDigits ? 2 : 1);
        Text += TimeSep;
    }
    AppendNumber(Text, Seconds, Style == 0 ? 1 : 2);

    // Zero milliseconds with Decimals of 0 or less gives no fraction; positive Decimals always
    // print one.
    if (Millis == 0 && Decimals <= 0)
        return Text;
    const int64_t Places = std::abs(int64_t(Decimals));
    // Only 1 to 3 places are supported; other counts print no fraction.
    if (Places < 1 || Places > 3)
        return Text;
    QString Fraction;
    AppendNumber(Fraction,
                 Places == 1   ? Millis / 100
                 : Places == 2 ? Millis / 10
                               : Millis,
                 static_cast<int32_t>(Places));
    // Negative Decimals trim trailing zeros, except when padded with 2 or 3 places. Millis 500
    // with Decimals -3 and no padding gives "5".
    if (Decimals < 0 && (Places == 1 || !Pad)) {
        while (Fraction.endsWith(u'0'))
            Fraction.chop(1);
    }
    if (!Fraction.isEmpty()) {
        Text += DecimalSep;
        Text += Fraction;
    }
    return Text;
}

TDateTime DateTimeFromQDate(QDate Date) {
    return Date.isValid() ? static_cast<TDateTime>(Date.toJulianDay() - DateTimeEpochJulianDay) : 0;
}

TDateTime DateTimeFromQDateTime(const QDateTime& DateTime) {
    if (!DateTime.isValid())
        return 0;
    const TDateTime Days = DateTimeFromQDate(DateTime.date());
    const TDateTime Time =
        static_cast<TDateTime>(DateTime.time().msecsSinceStartOfDay()) / MsPerDay;
    // For negative days the time is subtracted, matching the absolute fraction SplitDateTime reads
    // back.
    return Days < 0 ? Days - Time : Days + Time;
}

QDate DateTimeToQDate(TDateTime Value) {
    if (!(std::fabs(Value) < 1e12))
        return {};
    return DayToQDate(static_cast<int64_t>(std::trunc(Value)));
}

QDateTime DateTimeToQDateTime(TDateTime Value) {
    int64_t Day = 0, Ms = 0;
    if (!SplitDateTime(Value, Day, Ms))
        return {};
    const QDate Date = DayToQDate(Day);
    if (!Date.isValid())
        return {};
    return QDateTime(Date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(Ms)));
}

QString DateToText(TOutputFormat Format, TDateTime Value) {
    const QDate Date = DateTimeToQDate(Value);
    // Any value truncating to day 0, the epoch day, gives empty text.
    if (Date.isValid() && Date.toJulianDay() == DateTimeEpochJulianDay)
        return {};
    if (!Date.isValid())
        return UnknownText();
    if (Format == ofDisplay) {
        const TFormatSettings& S = FormatSettings();
        const QString Text = S.Locale.toString(Date, S.ShortDateFormat);
        return Text.isEmpty() ? UnknownText() : Text;
    }
    QString Text;
    const int Year = Date.year();
    if (Year < 0)
        Text += u'-';
    // The year has at least four digits, with a '-' before negative years.
    AppendNumber(Text, static_cast<uint64_t>(std::abs(Year)), 4);
    Text += u'-';
    AppendNumber(Text, static_cast<uint64_t>(Date.month()), 2);
    Text += u'-';
    AppendNumber(Text, static_cast<uint64_t>(Date.day()), 2);
    return Text;
}

QString TimeToText(int32_t Decimals, TOutputFormat Format, TDateTime Value) {
    const int64_t Ms = RoundToInt64(static_cast<long double>(Value) * MsPerDay);
    // File form is hh:mm:ss without padding. Values of a day or more, or negative values, keep
    // their full hours instead of failing.
    if (Format != ofDisplay)
        return MsToText(3, Decimals, false, Format, Ms);
    if (Ms < 0 || Ms >= MsPerDay)
        return UnknownText();
    const TFormatSettings& S = FormatSettings();
    const QString Text =
        S.Locale.toString(QTime::fromMSecsSinceStartOfDay(static_cast<int>(Ms)), S.LongTimeFormat);
    return Text.isEmpty() ? UnknownText() : Text;
}

QString DateTimeToText(int32_t Decimals, TOutputFormat Format, TDateTime Value) {
    // Zero gives empty text, like DateToText.
    if (Value == 0)
        return {};
    int64_t Day = 0, Ms = 0;
    if (!SplitDateTime(Value, Day, Ms) || !DayToQDate(Day).isValid())
        return UnknownText();
    if (Format == ofDisplay) {
        const TFormatSettings& S = FormatSettings();
        const QDateTime DateTime(DayToQDate(Day),
                                 QTime::fromMSecsSinceStartOfDay(static_cast<int>(Ms)), Qt::UTC);
        const QString Text = S.Locale.toString(DateTime, S.DateTimeFormat);
        return Text.isEmpty() ? UnknownText() : Text;
    }
    // File form is the date and the time joined by one space.
    return DateToText(Format, static_cast<TDateTime>(Day)) + u' ' +
           MsToText(3, Decimals, false, Format, Ms);
}

QString MaskToText(const QString& Mask, int64_t Value) {
    char Digits[24];
    char* End = Digits + sizeof Digits;
    // At least one digit is kept, and for 0 that digit is set to '0'.
    const char* Start = End - std::max(WriteDigits(Magnitude(Value), 10, End), 1);
    if (Value == 0)
        End[-1] = '0';
    const qsizetype Point = Mask.indexOf(u'.');
    const bool Negative = Value < 0;
    QString Text(Mask.size(), u' ');
    const char* Next = End;
    bool Written = false;
    // The mask is filled from the right. '0' takes a digit or '0'; '#' takes a digit, '0' right of
    // the point, or a blank. '.' appears only with a digit to its right, and ',' only with digits
    // left to place. With "#,##0.00", 123456 gives "1,234.56", and digits beyond the mask are
    // dropped.
    for (qsizetype I = Mask.size() - 1; I >= 0; --I) {
        const QChar C = Mask[I];
        QChar Out = C;
        switch (C.unicode()) {
        case u'0':
            Out = QChar(Next > Start ? *--Next : '0');
            Written = true;
            break;
        case u'#':
            if (Next > Start) {
                Out = QChar(*--Next);
                Written = true;
            } else if (Point >= 0 && I > Point) {
                Out = u'0';
                Written = true;
            } else
                Out = u' ';
            break;
        case u'.':
            Out = Written ? u'.' : u' ';
            break;
        case u',':
            Out = Next > Start ? u',' : u' ';
            break;
        case u'+':
            Out = Negative ? u'-' : u'+';
            break;
        case u'-':
            Out = Negative ? u'-' : u' ';
            break;
        default:
            break;
        }
        Text[I] = Out;
    }
    return Text;
}
