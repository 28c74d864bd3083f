/*
 * Checks ReadTypedNumber on texts in the C and German locales. Blank texts give the default, and
 * "min" and "max" give the bounds in any letter case. Values outside the bounds, or texts that are
 * not numbers, are refused with a message and leave the value as it was.
 */
#include "app/uTypedNumber.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// From the readings below: the lowest value is 0.01, an empty text gives 25, and the highest value
// is 100.
constexpr TValueBounds Bounds{0.01L, 25, 100};

struct TReading {
    const char* Text;
    QLocale::Language Language;
    long double Expected; // the value read; -1 when the text is refused
};

// Lets gtest name a failing reading by its text and language.
[[maybe_unused]] void PrintTo(const TReading& R, std::ostream* Out) {
    *Out << '"' << R.Text << "\" in " << QLocale::languageToString(R.Language).toStdString();
}

class TypedNumber : public testing::TestWithParam<TReading> {};

TEST_P(TypedNumber, ReadsWithinBoundsOrKeepsTheValue) {
    const TReading& R = GetParam();
    // -1 is outside the bounds, so it shows whether a refused text wrote anything.
    long double Value = -1;
    const QString Problem =
        ReadTypedNumber(QString::fromUtf8(R.Text), Bounds, QLocale(R.Language), Value);
    if (R.Expected < 0) {
        EXPECT_FALSE(Problem.isEmpty());
        EXPECT_EQ(Value, -1) << "a refused text must leave the value alone";
    } else {
        EXPECT_TRUE(Problem.isEmpty()) << Problem.toStdString();
        EXPECT_DOUBLE_EQ(static_cast<double>(Value), static_cast<double>(R.Expected));
    }
}

// German reads both "2,5" and "2.5"; the refused texts are out of range, negative, words, an inner
// space, nan, inf and an overflowing exponent.
INSTANTIATE_TEST_SUITE_P(
    Texts, TypedNumber,
    testing::Values(TReading{"", QLocale::C, 25}, TReading{"  ", QLocale::C, 25},
                    TReading{" 30 ", QLocale::C, 30}, TReading{"0.01", QLocale::C, 0.01L},
                    TReading{"100", QLocale::C, 100}, TReading{"max", QLocale::C, 100},
                    TReading{"MIN", QLocale::C, 0.01L}, TReading{"1e1", QLocale::C, 10},
                    TReading{"2,5", QLocale::German, 2.5}, TReading{"2.5", QLocale::German, 2.5},
                    TReading{"1000", QLocale::C, -1}, TReading{"0", QLocale::C, -1},
                    TReading{"-5", QLocale::C, -1}, TReading{"abc", QLocale::C, -1},
                    TReading{"5 5", QLocale::C, -1}, TReading{"nan", QLocale::C, -1},
                    TReading{"inf", QLocale::C, -1}, TReading{"1e999", QLocale::C, -1}));

TEST(TypedNumberMessage, NamesTheValueAndTheBounds) {
    long double Value = 10;
    EXPECT_EQ(ReadTypedNumber(QStringLiteral("1000"), Bounds, QLocale::c(), Value),
              QStringLiteral("Value 1000 out of range 0.01..100."));
    EXPECT_EQ(ReadTypedNumber(QStringLiteral("abc"), Bounds, QLocale::c(), Value),
              QStringLiteral("'abc' is not a number."));
    // The message writes the bounds in the locale's form too.
    EXPECT_EQ(ReadTypedNumber(QStringLiteral("0,001"), Bounds, QLocale(QLocale::German), Value),
              QStringLiteral("Value 0,001 out of range 0,01..100."));
    EXPECT_EQ(Value, 10);
}

} // namespace
