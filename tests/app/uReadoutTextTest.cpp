/*
 * Checks read-out texts under a comma-decimal locale: the IO form keeps "." and 15 significant
 * digits, the display form uses the locale, and elapsed times show six decimals.
 */
#include "app/uReadoutText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Installs a locale form with "," as decimal and "." as group separator.
class CommaLocale : public testing::Test {
protected:
    // Saves the current settings so the destructor can restore them for later tests.
    CommaLocale() : FSaved(FormatSettings()) {
        TFormatSettings Settings;
        Settings.DecimalSep = QStringLiteral(",");
        Settings.ThousandSep = QStringLiteral(".");
        Settings.Grouping = QStringLiteral("3;0");
        SetFormatSettings(Settings);
    }
    ~CommaLocale() override { SetFormatSettings(FSaved); }

private:
    TFormatSettings FSaved;
};

TEST_F(CommaLocale, GeneralFloatsKeepFifteenDigitsAndNeverGroup) {
    EXPECT_EQ(GeneralFloatText(ofIO, 0.1L), QStringLiteral("0.1"));
    EXPECT_EQ(GeneralFloatText(ofIO, 1.0L / 3), QStringLiteral("0.333333333333333"));
    // 10,000,000 / 1,000,003 = 9.99997000008999973..., which at 15 digits rounds to
    // 9.99997000009000; the trailing zeros are dropped.
    EXPECT_EQ(GeneralFloatText(ofIO, 10'000'000.0L / 1'000'003), QStringLiteral("9.99997000009"));
    EXPECT_EQ(GeneralFloatText(ofIO, 25), QStringLiteral("25"));
    EXPECT_EQ(GeneralFloatText(ofDisplay, 1234.5L), QStringLiteral("1234,5"));
    EXPECT_EQ(GeneralFloatText(ofDisplay, std::numeric_limits<long double>::quiet_NaN()),
              QStringLiteral("NAN"));
}

TEST_F(CommaLocale, ElapsedTimeHasSixDecimals) {
    // ElapsedText takes microseconds: 1,234,567 is 1.234567 seconds, and the display form groups
    // 1234 as "1.234".
    EXPECT_EQ(ElapsedText(ofIO, 1'234'567), QStringLiteral("1.234567"));
    EXPECT_EQ(ElapsedText(ofIO, 5), QStringLiteral("0.000005"));
    EXPECT_EQ(ElapsedText(ofDisplay, 1'234'567'890), QStringLiteral("1.234,567890"));
}

} // namespace
