/*
 * Tests for formatting numbers, byte sizes, durations, dates and times in three forms. ofIO is the
 * plain file form, ofIOGrouped adds digit groups to it, and ofDisplay follows the format settings.
 * Format settings, NumericBase, UseThousandSeparator and the translate hook are global state. The
 * OutputFormat fixture therefore installs known "." settings before each test and restores all of
 * them afterwards. The read-back tests parse the file form with the C locale's strtold_l and
 * require the exact original value back.
 */
#include "core/uOutputFormat.h"
#include "core/uTranslate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include <locale.h>

namespace {

constexpr int64_t MaxS8 = std::numeric_limits<int64_t>::max();
constexpr int64_t MinS8 = std::numeric_limits<int64_t>::min();

// Installs a known "." locale for each test and restores every unit setting.
class OutputFormat : public testing::Test {
protected:
    // SetUp saves the current settings before replacing them, so TearDown can put them back.
    void SetUp() override {
        FSaved = FormatSettings();
        SetFormatSettings(DotSettings());
    }
    // TearDown resets every global a test may change, so a failing test cannot leak its base,
    // separator switch or hook into later tests.
    void TearDown() override {
        SetFormatSettings(FSaved);
        NumericBase = 10;
        UseThousandSeparator = true;
        SetTranslateHook(nullptr);
    }
    static TFormatSettings DotSettings() {
        TFormatSettings S;
        // "3;0" groups digits by three all the way, and LeadingZero 1 writes 0 before a leading
        // decimal separator.
        S.Grouping = QStringLiteral("3;0");
        S.LeadingZero = 1;
        return S;
    }
    static TFormatSettings CommaSettings() {
        TFormatSettings S = DotSettings();
        S.DecimalSep = QStringLiteral(",");
        S.ThousandSep = QStringLiteral(".");
        return S;
    }

private:
    TFormatSettings FSaved;
};

// What the "C" locale's strtold reads from Text.
long double ReadC(const QString& Text) {
    // The C locale object is created once. strtold_l then reads "." independently of the process
    // locale.
    static const locale_t CLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    const QByteArray Bytes = Text.toLatin1();
    char* End = nullptr;
    const long double Value = strtold_l(Bytes.constData(), &End, CLocale);
    // The whole text must be consumed, so trailing characters that strtold ignores still fail the
    // check.
    EXPECT_EQ(End, Bytes.constData() + Bytes.size()) << "unread rest in " << Bytes.constData();
    return Value;
}

TDateTime DateTimeOf(int Year, int Month, int Day, int H = 0, int M = 0, int S = 0, int Ms = 0) {
    return DateTimeFromQDateTime(QDateTime(QDate(Year, Month, Day), QTime(H, M, S, Ms)));
}

TEST_F(OutputFormat, NumToTextLaysOutFixedPointNumbers) {
    struct Case {
        int32_t Decimals;
        TOutputFormat Format;
        int64_t Value;
        const char* Expected;
    };
    // Decimals is the count of fixed-point digits in Value: 6 turns 5 into 0.000005. A negative
    // count drops trailing zeros, so -2 turns 150 into 1.5 and 100 into 1. ofIOGrouped also groups
    // fraction digits, as in "1.123,456". MinS8 must print without overflowing on negation.
    const Case Cases[] = {
        {6, ofDisplay, 5, "0.000005"},
        {6, ofDisplay, 0, "0.000000"},
        {6, ofDisplay, 1234567, "1.234567"},
        {6, ofDisplay, 1234567890123, "1,234,567.890123"},
        {2, ofIOGrouped, 123456789, "1,234,567.89"},
        {-2, ofIO, 150, "1.5"},
        {-2, ofIO, 100, "1"},
        {-2, ofIO, 0, "0"},
        {0, ofIO, 0, "0"},
        {0, ofIO, -42, "-42"},
        {3, ofIO, -5, "-0.005"},
        {-3, ofIO, -5, "-0.005"},
        {0, ofIOGrouped, 123, "123"},
        {0, ofIOGrouped, 123456, "123,456"},
        {0, ofIOGrouped, -1234, "-1,234"},
        {6, ofIOGrouped, 1123456, "1.123,456"},
        {-6, ofIOGrouped, 1120000, "1.12"},
        {-6, ofIOGrouped, 1000100, "1.000,1"},
        {0, ofIO, MaxS8, "9223372036854775807"},
        {0, ofIO, MinS8, "-9223372036854775808"},
        {2, ofIOGrouped, MinS8, "-92,233,720,368,547,758.08"},
        {0, ofDisplay, MaxS8, "9,223,372,036,854,775,807"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Decimals << " " << int(C.Format) << " " << C.Value);
        EXPECT_EQ(NumToText(C.Decimals, C.Format, C.Value), QString::fromLatin1(C.Expected));
    }
    // Unlike NumToText, NumToText32 takes the value first and the decimals second.
    EXPECT_EQ(NumToText32(-1234, 1, ofIOGrouped), QStringLiteral("-123.4"));
    EXPECT_EQ(IntToText(-2147483647 - 1, ofIO), QStringLiteral("-2147483648"));
    EXPECT_EQ(Int64ToText(ofDisplay, 1000), QStringLiteral("1,000"));
}

TEST_F(OutputFormat, NegativeNumbersFollowTheLocalesOrder) {
    // NegativeOrder chooses among parentheses, a leading sign with or without a space, and a
    // trailing sign with or without a space. Order 5 gives the same text as order 1.
    const char* Expected[] = {"(4,200)", "-4,200", "- 4,200", "4,200-", "4,200 -", "-4,200"};
    for (int32_t Order = 0; Order <= 5; ++Order) {
        TFormatSettings S = DotSettings();
        S.NegativeOrder = Order;
        SetFormatSettings(S);
        EXPECT_EQ(NumToText(0, ofDisplay, -4200), QString::fromLatin1(Expected[Order]))
            << "order " << Order;
        // The file forms always use a leading "-", whatever the order setting says.
        EXPECT_EQ(NumToText(0, ofIOGrouped, -4200), QStringLiteral("-4,200"));
    }
    TFormatSettings S = DotSettings();
    // A multi-character negative sign is inserted as a whole in front of the number.
    S.NegativeSign = QStringLiteral("\u200e\u2212");
    SetFormatSettings(S);
    EXPECT_EQ(NumToText(1, ofDisplay, -15), QStringLiteral("\u200e\u22121.5"));
}

TEST_F(OutputFormat, LeadingZeroFlagAppliesOnlyBeforeAPrintedSeparator) {
    TFormatSettings S = DotSettings();
    S.LeadingZero = 0;
    SetFormatSettings(S);
    // With LeadingZero 0, only the display form drops the zero before the separator. ofIO keeps
    // "0.000005".
    EXPECT_EQ(NumToText(6, ofDisplay, 5), QStringLiteral(".000005"));
    EXPECT_EQ(NumToText(-2, ofDisplay, -50), QStringLiteral("-.5"));
    EXPECT_EQ(NumToText(6, ofIO, 5), QStringLiteral("0.000005"));
    // A zero with nothing after it is still a zero, not an empty text.
    EXPECT_EQ(NumToText(0, ofDisplay, 0), QStringLiteral("0"));
    EXPECT_EQ(NumToText(-2, ofDisplay, 0), QStringLiteral("0"));
}

TEST_F(OutputFormat, GroupingComesFromTheFirstNumberOnly) {
    struct Case {
        const char* Grouping;
        const char* Expected;
    };
    // Only the first number of Grouping counts, so "3;2;0" still groups by three. An empty or
    // unreadable grouping falls back to three, while "0" or a negative value switches grouping
    // off.
    const Case Cases[] = {
        {"0", "1234567.123456"},    {"3;2;0", "1,234,567.123456"}, {"", "1,234,567.123456"},
        {"x", "1,234,567.123456"},  {"4;0", "123,4567.123456"},    {"-2", "1234567.123456"},
        {"2", "1,23,45,67.123456"},
    };
    for (const Case& C : Cases) {
        TFormatSettings S = DotSettings();
        S.Grouping = QString::fromLatin1(C.Grouping);
        SetFormatSettings(S);
        EXPECT_EQ(NumToText(6, ofDisplay, 1234567123456), QString::fromLatin1(C.Expected))
            << "grouping '" << C.Grouping << "'";
    }
    SetFormatSettings(CommaSettings());
    EXPECT_EQ(NumToText(2, ofDisplay, -123456789), QStringLiteral("-1.234.567,89"));
    // ofIO ignores the locale and always writes "." without groups.
    EXPECT_EQ(NumToText(2, ofIO, -123456789), QStringLiteral("-1234567.89"));
}

TEST_F(OutputFormat, ThousandSeparatorSwitchEmptiesEveryGroupSeparator) {
    // Clearing the switch removes group separators from the grouped and display forms, floats
    // included.
    UseThousandSeparator = false;
    EXPECT_EQ(NumToText(6, ofIOGrouped, 1234567123456), QStringLiteral("1234567.123456"));
    EXPECT_EQ(NumToText(0, ofDisplay, 1234567), QStringLiteral("1234567"));
    EXPECT_EQ(FloatToText(ofIOGrouped, 1234.5L), QStringLiteral("1234.5"));
}

TEST_F(OutputFormat, OtherBasesUseTheDigitTable) {
    // In base 16, digits come from the digit table while grouping still uses groups of three.
    NumericBase = 16;
    EXPECT_EQ(NumToText(0, ofIO, 255), QStringLiteral("FF"));
    EXPECT_EQ(NumToText(0, ofDisplay, 0x12345), QStringLiteral("12,345"));
    EXPECT_EQ(NumToText(0, ofIO, MinS8), QStringLiteral("-8000000000000000"));
    // The fraction is written in the base too: 2.5 is 2 + 8/16, which gives "2.8". Values beyond
    // 64 bits give a text instead of digits.
    EXPECT_EQ(FloatToText(ofIO, 2.5L), QStringLiteral("2.8"));
    EXPECT_EQ(FloatToText(ofIO, 1e30L), QStringLiteral("Out of 64-bit range"));
    NumericBase = 36;
    EXPECT_EQ(NumToText(0, ofIO, 35), QStringLiteral("Z"));
    // Bases outside 2..36 clamp to the nearer bound. Base 0 becomes 2, so 5 is "101". Base 200
    // becomes 36, and 71 = 1*36 + 35 gives "1Z".
    NumericBase = 0; // outside 2..36: the nearer bound
    EXPECT_EQ(NumToText(0, ofIO, 5), QStringLiteral("101"));
    NumericBase = 200;
    EXPECT_EQ(NumToText(0, ofIO, 71), QStringLiteral("1Z"));
}

TEST_F(OutputFormat, FloatToTextKeepsTheShortTextsOfExactValues) {
    struct Case {
        TOutputFormat Format;
        long double Value;
        const char* Expected;
    };
    // The file form writes the shortest text that reads back to the same long double, so 0.3L
    // gives "0.3" rather than its full binary expansion. -0.0 is written without a sign.
    const Case Cases[] = {
        {ofIO, 0.3L, "0.3"},
        {ofIO, 2.5L, "2.5"},
        {ofIO, 3.0L, "3"},
        {ofIO, 0.1L, "0.1"},
        {ofIO, -1234.5L, "-1234.5"},
        {ofIO, 0.0L, "0"},
        {ofIO, -0.0L, "0"},
        {ofIO, 1e-18L, "0.000000000000000001"},
        {ofIO, 9223372036854775807.0L, "9223372036854775807"},
        {ofIOGrouped, 1234567.25L, "1,234,567.25"},
        {ofDisplay, 0.3L, "0.3"},
        {ofDisplay, 2.5L, "2.5"},
        {ofDisplay, 3.0L, "3"},
        {ofDisplay, 0.1L, "0.1"},
        {ofDisplay, 1.0L / 3, "0.33333333333333333"},
        {ofDisplay, 2.0L / 3, "0.666666666666666667"},
        {ofDisplay, -1234567.5L, "-1,234,567.5"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Format) << " " << double(C.Value));
        EXPECT_EQ(FloatToText(C.Format, C.Value), QString::fromLatin1(C.Expected));
    }
    // Shorter types write their own shortest digits.
    EXPECT_EQ(FloatToText(ofIO, 0.1), QStringLiteral("0.1"));
    EXPECT_EQ(FloatToText(ofIO, 0.3f), QStringLiteral("0.3"));
    EXPECT_EQ(FloatToText(ofDisplay, 0.1), QStringLiteral("0.1"));
}

TEST_F(OutputFormat, FloatToTextUsesTheExponentFormOutsideThePlainRange) {
    struct Case {
        TOutputFormat Format;
        long double Value;
        const char* Expected;
    };
    // The file form is plain from 1e-18 up to below 2^63. 2^63 itself and 9.5e-19 already switch
    // to the exponent form. The display form switches earlier at the small end: 4e-18 is shown
    // with an exponent.
    const Case Cases[] = {
        {ofIO, 1.5e20L, "1.5E+20"},
        {ofIO, -1e20L, "-1E+20"},
        {ofIO, 9223372036854775808.0L, "9.223372036854775808E+18"},
        {ofIO, 9.5e-19L, "9.5E-19"},
        {ofIO, std::numeric_limits<long double>::max(), "1.189731495357231765E+4932"},
        {ofIO, -std::numeric_limits<long double>::denorm_min(), "-4E-4951"},
        {ofIOGrouped, 1.2345678e25L, "1.2345678E+25"},
        {ofDisplay, 1.5e20L, "1.5E+20"},
        {ofDisplay, 4e-18L, "4E-18"},
        {ofDisplay, -1e-30L, "-1E-30"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << int(C.Format) << " " << double(C.Value));
        EXPECT_EQ(FloatToText(C.Format, C.Value), QString::fromLatin1(C.Expected));
    }
    EXPECT_EQ(FloatToText(ofIO, 1e300), QStringLiteral("1E+300"));
    TFormatSettings S = CommaSettings();
    S.NegativeOrder = 0;
    SetFormatSettings(S);
    // The display form applies the locale's decimal separator and negative order even in exponent
    // form, while ofIO keeps "-1.5E+20".
    EXPECT_EQ(FloatToText(ofDisplay, -1.5e20L), QStringLiteral("(1,5E+20)"));
    EXPECT_EQ(FloatToText(ofIO, -1.5e20L), QStringLiteral("-1.5E+20"));
}

TEST_F(OutputFormat, FloatToTextNamesNonFiniteValues) {
    for (TOutputFormat Format : {ofIO, ofIOGrouped, ofDisplay}) {
        // Non-finite values get the same name in every form.
        EXPECT_EQ(FloatToText(Format, std::numeric_limits<long double>::quiet_NaN()),
                  QStringLiteral("NAN"));
        EXPECT_EQ(FloatToText(Format, std::numeric_limits<double>::infinity()),
                  QStringLiteral("INF"));
        EXPECT_EQ(FloatToText(Format, -std::numeric_limits<float>::infinity()),
                  QStringLiteral("-INF"));
    }
    // The C-locale strtold reads these names back as NaN and negative infinity.
    EXPECT_TRUE(std::isnan(ReadC(FloatToText(ofIO, std::nanl("")))));
    EXPECT_EQ(ReadC(FloatToText(ofIO, -HUGE_VALL)), -HUGE_VALL);
}

// The file form must give back exactly the value it was written from, plainly
// from 1e-18 up to below 2^63 and in exponent form elsewhere.
template <typename T>
void ExpectReadsBack(T Value) {
    // The read value is converted to T before comparing, so double and float values are checked at
    // their own precision.
    const QString Text = FloatToText(ofIO, Value);
    EXPECT_TRUE(static_cast<T>(ReadC(Text)) == Value)
        << "wrote " << Text.toStdString() << " for " << double(Value);
    const long double A = std::fabs(static_cast<long double>(Value));
    // Small margins around 1e-18 leave values near the boundary, whose form may go either way,
    // unchecked.
    if (A >= 9223372036854775808.0L || (A != 0 && A < 0.99999e-18L)) {
        EXPECT_TRUE(Text.contains(u'E')) << Text.toStdString();
    } else if (A == 0 || A > 1.00001e-18L) {
        EXPECT_FALSE(Text.contains(u'E')) << Text.toStdString();
    }
}

long double RandomLongDouble(std::mt19937_64& Generator) {
    // Sign, 15-bit exponent below the all-ones one, 64-bit mantissa whose
    // integer bit matches the exponent (0: subnormal).
    const uint64_t Mantissa = Generator();
    // Taking the exponent modulo 0x7FFF never yields the all-ones exponent, so every value built
    // here is finite.
    const uint16_t Exponent = static_cast<uint16_t>(Generator() % 0x7FFF);
    const uint16_t SignExponent = static_cast<uint16_t>(Exponent | (Generator() & 1) << 15);
    const uint64_t Bits =
        Exponent == 0 ? Mantissa & ~(uint64_t(1) << 63) : Mantissa | uint64_t(1) << 63;
    long double Value = 0;
    // The value is built with the mantissa in the first eight bytes and sign plus exponent in the
    // next two. This relies on long double having that 80-bit layout.
    std::memcpy(&Value, &Bits, sizeof Bits);
    std::memcpy(reinterpret_cast<char*>(&Value) + 8, &SignExponent, sizeof SignExponent);
    return Value;
}

TEST_F(OutputFormat, FloatToTextFileFormReadsBackEveryFiniteValue) {
    using L = std::numeric_limits<long double>;
    // The boundaries include the extremes of the type and values right at both edges of the plain
    // range: 1e-18 and its predecessor, and 2^63 - 1 and 2^63.
    const long double Boundaries[] = {
        L::denorm_min(),
        L::min(),
        L::min() - L::denorm_min(),
        L::max(),
        L::epsilon(),
        1.0L - L::epsilon() / 2,
        1.0L / 3,
        2.0L / 3,
        0.1L,
        1e-18L,
        std::nextafter(1e-18L, 0.0L),
        9223372036854775807.0L,
        9223372036854775808.0L,
        922337203685477580.0L,
        5.6e-18L,
        1e4932L,
        123456789.123456789L,
    };
    for (long double B : Boundaries) {
        ExpectReadsBack(B);
        ExpectReadsBack(-B);
    }
    // A fixed seed keeps the 100000 random values the same on every run.
    std::mt19937_64 Generator(20240611);
    for (int I = 0; I < 100000; ++I)
        ExpectReadsBack(RandomLongDouble(Generator));
    // Full-precision values around the plain range, where most settings live.
    std::uniform_int_distribution<int> Exponents(-25, 25);
    for (int I = 0; I < 20000; ++I) {
        // Setting the top bit and scaling by 2^-63 gives a mantissa in [1, 2) with all 64 bits
        // used. The power of ten then spreads the values from about 1e-25 to 1e25.
        const long double Mantissa =
            std::ldexp(static_cast<long double>(Generator() | 1ull << 63), -63);
        const long double Value = Mantissa * std::pow(10.0L, Exponents(Generator));
        ExpectReadsBack(Value);
        ExpectReadsBack(static_cast<double>(Value));
        ExpectReadsBack(static_cast<float>(Value));
    }
    for (int I = 0; I < 20000; ++I) {
        // Random bit patterns cover every double, and NaN and infinity patterns are skipped.
        uint64_t Bits = Generator();
        double D = 0;
        std::memcpy(&D, &Bits, sizeof D);
        if (std::isfinite(D))
            ExpectReadsBack(D);
    }
}

TEST_F(OutputFormat, BytesToTextPicksABinaryUnit) {
    struct Case {
        int64_t Value;
        const char* Expected;
    };
    const int64_t K = 1024, M = K * K, P = int64_t(1) << 50;
    // Sizes below 1024 are written in bytes, with "byte" for 1 and -1. Larger sizes use binary
    // units, with fewer decimals as the integer part grows: 1.07, 15.5, 100. Rounding stays in the
    // chosen unit: 10239 bytes is 9.999 KiB and prints as "10 KiB", and M - 1 prints as "1024
    // KiB". The limits end at 8 EiB.
    const Case Cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {1023, "1023 bytes"},
        {1024, "1 KiB"},
        {1536, "1.5 KiB"},
        {1100, "1.07 KiB"},
        {10239, "10 KiB"},
        {10240, "10 KiB"},
        {15 * K + 512, "15.5 KiB"},
        {100 * K, "100 KiB"},
        {M - 1, "1024 KiB"},
        {M, "1 MiB"},
        {-2048, "-2 KiB"},
        {-1, "-1 byte"},
        {3 * M * K / 2, "1.5 GiB"},
        {P * 1000, "1000 PiB"},
        {int64_t(1) << 60, "1 EiB"},
        {(int64_t(1) << 60) + (int64_t(1) << 59), "1.5 EiB"},
        {MaxS8, "8 EiB"},
        {MinS8, "-8 EiB"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Value);
        EXPECT_EQ(BytesToText(ofIO, C.Value), QString::fromLatin1(C.Expected));
    }
    SetFormatSettings(CommaSettings());
    // The display form uses the locale's separators, in plain byte counts too.
    EXPECT_EQ(BytesToText(ofDisplay, 1536), QStringLiteral("1,5 KiB"));
    EXPECT_EQ(BytesToText(ofDisplay, 1000), QStringLiteral("1.000 bytes"));
}

TEST_F(OutputFormat, MsToTextWritesDurationsInEachStyle) {
    struct Case {
        int32_t Style, Decimals;
        bool Pad;
        int64_t Value;
        const char* Expected;
    };
    const int64_t Day = 86400000, Week = 7 * Day, Year = 365 * Day;
    // The style picks the layout: 0 is the shortest form, 1 and 2 pad to a fixed width when Pad is
    // set, 3 writes hours with two or more digits, and 4 (like 9) prefixes 365-day years, weeks
    // and days. Fractions are cut, not rounded: 1050 ms at -1 gives "0:01" and 1150 ms gives
    // "0:01.1". More than three decimals gives none. Style 2 caps at 999:59:59.999.
    const Case Cases[] = {
        {0, 0, false, 5000, "5"},
        {0, 3, false, 5250, "5.250"},
        {0, -3, false, 5250, "5.25"},
        {0, 0, false, 0, "0"},
        {0, 0, false, 90000, "1:30"},
        {3, 0, false, 90000, "00:01:30"},
        {4, 0, false, 90061000, "1 day; 1:01:01"},
        {4, 0, false, 2 * Year + Week + 2 * Day + 3600000, "2 years; 1 week; 2 days; 1:00:00"},
        {4, 0, false, 5000, "0:00:05"},
        {2, 0, false, 3723000, "1:02:03"},
        {2, 0, true, 3723000, " 1:02:03"},
        {2, 0, false, 5000, "0:00:05"},
        {1, 0, false, 5000, "0:05"},
        {1, 0, true, 5000, "    0:05"},
        {1, 0, true, 600000, "   10:00"},
        {1, 0, false, 3723000, "1:02:03"},
        {3, 0, false, 360000000, "100:00:00"},
        {1, 1, false, 1000, "0:01.0"},
        {1, -1, false, 1050, "0:01"},
        {1, -1, false, 1150, "0:01.1"},
        {1, 2, false, 1005, "0:01.00"},
        {1, -2, false, 1005, "0:01"},
        {1, -2, true, 1500, "    0:01.50"},
        {1, -3, false, 1500, "0:01.5"},
        {1, 4, false, 1500, "0:01"},
        {1, 0, false, -90000, "-1:30"},
        {2, 3, false, 4294967295000, "999:59:59.999"},
        {2, 0, false, MinS8, "-999:59:59"},
        {9, 0, false, 90061000, "1 day; 1:01:01"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << C.Style << " " << C.Decimals << " " << C.Pad << " " << C.Value);
        EXPECT_EQ(MsToText(C.Style, C.Decimals, C.Pad, ofIO, C.Value),
                  QString::fromLatin1(C.Expected));
    }
}

TEST_F(OutputFormat, MsToTextUsesLocaleSeparatorsAndTranslatedWords) {
    TFormatSettings S = CommaSettings();
    S.TimeSep = QStringLiteral(".");
    SetFormatSettings(S);
    // The hook uppercases every translated word.
    SetTranslateHook([](const QString& Line) { return Line.toUpper(); });
    // 691261500 ms is one week (604800000), one day (86400000) and 61500 ms, which gives
    // "0.01.01,500". In display form the parts are joined by the list separator with no space
    // after it, unlike the file form below.
    EXPECT_EQ(MsToText(4, 3, false, ofDisplay, 691261500),
              QStringLiteral("1 WEEK;1 DAY;0.01.01,500"));
    EXPECT_EQ(MsToText(4, 0, false, ofIO, 86400000), QStringLiteral("1 DAY; 0:00:00"));
}

TEST_F(OutputFormat, DateAndTimeFileForms) {
    struct Case {
        int32_t Decimals;
        TDateTime Value;
        const char* Expected;
    };
    const TDateTime Noon = DateTimeOf(2011, 1, 15, 12);
    // The file form is yyyy-mm-dd hh:mm:ss. Rounding carries over, so 86399999.6 ms rounds into
    // the next day. A value of 0 is empty, and a zero day part leaves a leading space before the
    // time. For -1.25, the whole part picks the day before the epoch day and the fraction's size,
    // 0.25, gives 06:00. NaN and out-of-range values give "unknown".
    const Case Cases[] = {
        {-3, Noon, "2011-01-15 12:00:00"},
        {3, DateTimeOf(2011, 1, 15, 13, 5, 9, 42), "2011-01-15 13:05:09.042"},
        {-3, DateTimeOf(2011, 1, 15, 13, 5, 9, 420), "2011-01-15 13:05:09.42"},
        {3, DateTimeOf(2011, 1, 15) + 86399999.6 / 86400000, "2011-01-16 00:00:00.000"},
        {0, DateTimeOf(1999, 12, 31) + 0.9999999999, "2000-01-01 00:00:00"},
        {-3, 0, ""},
        {-3, 0.5, " 12:00:00"},
        {-3, -1.25, "1899-12-29 06:00:00"},
        {-3, 1, "1899-12-31 00:00:00"},
        {-3, DateTimeOf(12345, 6, 7), "12345-06-07 00:00:00"},
        {-3, std::nan(""), "unknown"},
        {-3, 1e300, "unknown"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Decimals << " " << C.Value);
        EXPECT_EQ(DateTimeToText(C.Decimals, ofIO, C.Value), QString::fromLatin1(C.Expected));
    }
    EXPECT_EQ(DateToText(ofIO, Noon), QStringLiteral("2011-01-15"));
    EXPECT_EQ(DateToText(ofIO, DateTimeOf(987, 6, 5)), QStringLiteral("0987-06-05"));
    // A value with no day part has no date text.
    EXPECT_EQ(DateToText(ofIO, 0.75), QString());
    EXPECT_EQ(TimeToText(-3, ofIO, 0.5 + 500.0 / 86400000), QStringLiteral("12:00:00.5"));
    EXPECT_EQ(TimeToText(-3, ofIO, 0.25), QStringLiteral("06:00:00"));
}

TEST_F(OutputFormat, DateAndTimeDisplayForms) {
    SetFormatSettings(LocaleFormatSettings(QLocale(QLocale::English, QLocale::UnitedStates)));
    const TDateTime Value = DateTimeOf(2011, 1, 15, 13, 5, 9, 42);
    EXPECT_EQ(DateToText(ofDisplay, Value), QStringLiteral("1/15/11"));
    // The display forms come from the US locale. The time part is taken as the fraction left after
    // truncating Value.
    EXPECT_EQ(TimeToText(0, ofDisplay, Value - std::trunc(Value)), QStringLiteral("1:05:09 PM"));
    EXPECT_EQ(DateTimeToText(0, ofDisplay, Value), QStringLiteral("1/15/11 1:05:09 PM"));
    EXPECT_EQ(DateTimeToText(0, ofDisplay, DateTimeOf(2011, 1, 15) + 0.99999999999),
              QStringLiteral("1/16/11 12:00:00 AM"));
    // A time value of a day or more cannot be shown as a time of day, so the text is "unknown".
    EXPECT_EQ(TimeToText(0, ofDisplay, 1.5), QStringLiteral("unknown"));
    EXPECT_EQ(DateToText(ofDisplay, std::nan("")), QStringLiteral("unknown"));
    EXPECT_EQ(DateTimeToText(0, ofDisplay, 0), QString());
}

TEST_F(OutputFormat, DateTimeConversionsShareTheEpoch) {
    // Day 0 is 1899-12-30. An invalid QDate also maps to 0.
    EXPECT_EQ(DateTimeFromQDate(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(DateTimeFromQDate(QDate(2011, 1, 15)), 40558);
    EXPECT_EQ(DateTimeFromQDate(QDate()), 0);
    EXPECT_EQ(DateTimeOf(1899, 12, 29, 6), -1.25);
    EXPECT_EQ(DateTimeToQDate(-1.25), QDate(1899, 12, 29));
    EXPECT_EQ(DateTimeToQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(DateTimeToQDateTime(40558.5), QDateTime(QDate(2011, 1, 15), QTime(12, 0)));
    EXPECT_FALSE(DateTimeToQDateTime(std::nan("")).isValid());
    const QDateTime Moment(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    // A leap-day moment survives the round trip through TDateTime down to the millisecond.
    EXPECT_EQ(DateTimeToQDateTime(DateTimeFromQDateTime(Moment)), Moment);
}

TEST_F(OutputFormat, MaskToTextFillsADigitMask) {
    struct Case {
        const char* Mask;
        int64_t Value;
        const char* Expected;
    };
    // The value fills the digit places from the right. "0" always prints a digit, "#" turns a
    // leading zero into a space, and "," prints only once digits have begun. "+" always shows the
    // sign, while "-" shows it only for negatives and leaves a space otherwise. Other characters
    // are copied, and a short mask keeps only the lowest digits, so MinS8 gives 5808.
    const Case Cases[] = {
        {"0000", 7, "0007"},
        {"00", 2011, "11"},
        {"#,##0.00", 5, "    0.05"},
        {"#,##0.00", 123456, "1,234.56"},
        {"#,##0.00", 12345, "  123.45"},
        {"+000", -5, "-005"},
        {"+000", 5, "+005"},
        {"-##", 5, "  5"},
        {"-##", -5, "- 5"},
        {"#.##", 0, " .00"},
        {"## h", 7, " 7 h"},
        {"0000", MinS8, "5808"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Mask << " " << C.Value);
        EXPECT_EQ(MaskToText(QString::fromLatin1(C.Mask), C.Value),
                  QString::fromLatin1(C.Expected));
    }
}

TEST_F(OutputFormat, LocaleValuesComeFromQLocale) {
    const TFormatSettings Us =
        LocaleFormatSettings(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Us.DecimalSep, QStringLiteral("."));
    EXPECT_EQ(Us.ThousandSep, QStringLiteral(","));
    // A QLocale grouping is turned into the "3;0" notation that Grouping uses.
    EXPECT_EQ(Us.Grouping, QStringLiteral("3;0"));
    EXPECT_EQ(Us.NegativeOrder, 1);
    EXPECT_EQ(Us.LeadingZero, 1);
    EXPECT_EQ(Us.ListSep, QStringLiteral(";"));
    EXPECT_EQ(Us.TimeSep, QStringLiteral(":"));
    EXPECT_FALSE(Us.LongTimeFormat.contains(u't'));

    const TFormatSettings India = LocaleFormatSettings(QLocale(QLocale::English, QLocale::India));
    // India yields "3;2;0", but as shown above only the first number is used, so the output still
    // groups by three.
    EXPECT_EQ(India.Grouping, QStringLiteral("3;2;0"));
    SetFormatSettings(India);
    EXPECT_EQ(NumToText(6, ofDisplay, 1234567123456), QStringLiteral("1,234,567.123456"));

    const TFormatSettings German = LocaleFormatSettings(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(German.DecimalSep, QStringLiteral(","));
    EXPECT_EQ(German.ThousandSep, QStringLiteral("."));
    EXPECT_EQ(LocaleFormatSettings(QLocale(QLocale::Finnish, QLocale::Finland)).TimeSep,
              QStringLiteral("."));
    EXPECT_EQ(LocaleFormatSettings(QLocale(QLocale::Persian, QLocale::Iran)).LongTimeFormat,
              QStringLiteral("H:mm:ss"));

    QLocale Plain(QLocale::English, QLocale::UnitedStates);
    Plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // A locale that omits group separators yields grouping "0", which switches grouping off.
    EXPECT_EQ(LocaleFormatSettings(Plain).Grouping, QStringLiteral("0"));
}

} // namespace
