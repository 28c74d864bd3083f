/*
 * Tests the console runner's options: their defaults, the values they accept, the option each
 * refusal names, how options become run parameters, and how read-out lines are formatted as CSV
 * and for display.
 */
#include "app/uConsoleRun.h"

#include "core/uOutputFormat.h"

#include <QCommandLineParser>

#include <gtest/gtest.h>

namespace {

// Parses Arguments (after the program name) with the console runner's options.
QString Read(const QStringList& Arguments, TConsoleOptions& Options) {
    QCommandLineParser Parser;
    AddConsoleOptions(Parser);
    // QCommandLineParser takes the first argument as the program name, so one is prepended.
    if (!Parser.parse(QStringList{QStringLiteral("vortel-cli")} + Arguments))
        return Parser.errorText();
    return ReadConsoleOptions(Parser, Options);
}

TEST(ConsoleOptions, DefaultsAndGivenValues) {
    TConsoleOptions Options;
    ASSERT_EQ(Read({}, Options), QString());
    EXPECT_EQ(Options.Frequency, 100);
    EXPECT_EQ(Options.CrumbPercent, 50);
    EXPECT_EQ(Options.RotationsPerSecond, 10);
    EXPECT_EQ(Options.Seconds, 0);
    EXPECT_EQ(Options.Port.Access, pkSim);
    EXPECT_FALSE(Options.Feedback || Options.Auto || Options.Csv);

    // Both the "--name=value" and the "--name value" forms are used.
    ASSERT_EQ(Read({"--frequency=12.5", "--crumb", "0.01", "--rps=100", "--interrupts=0.5",
                    "--seconds=8", "--port=3", "--feedback", "--auto", "--csv"},
                   Options),
              QString());
    EXPECT_EQ(Options.Frequency, 12.5L);
    // CrumbPercent holds the typed percentage; the run parameter Crumb below is it divided by 100,
    // so 0.01 becomes 0.0001.
    EXPECT_DOUBLE_EQ(static_cast<double>(Options.CrumbPercent), 0.01);
    EXPECT_EQ(Options.RotationsPerSecond, 100);
    EXPECT_EQ(Options.InterruptsPerSecond, 0.5L);
    EXPECT_EQ(Options.Seconds, 8);
    // The port option counts from 1, the index from 0.
    EXPECT_EQ(Options.Port.PortIndex, 2);
    EXPECT_TRUE(Options.Feedback && Options.Auto && Options.Csv);

    // With 1000 as the second argument, TicksPerInterrupt is 1000 / 0.5 interrupts = 2000 and
    // WantedTicks is 1000 / 100 rotations per second = 10.
    const TRunParameters P = ConsoleRunParameters(Options, 1000);
    EXPECT_EQ(P.Frequency, 12.5L);
    EXPECT_EQ(P.TicksPerInterrupt, 2000);
    EXPECT_EQ(P.WantedTicks, 10);
    EXPECT_DOUBLE_EQ(static_cast<double>(P.Crumb), 0.0001);
}

TEST(ConsoleOptions, BadValuesAreNamedAndChangeNothing) {
    const struct {
        const char* Argument;
        const char* Named;
    } Cases[] = {
        {"--frequency=abc", "--frequency"},
        {"--frequency=1000", "--frequency"},
        {"--frequency=", "--frequency"},
        {"--crumb=0", "--crumb"},
        {"--rps=0.5", "--rps"},
        {"--interrupts=nan", "--interrupts"},
        {"--seconds=-1", "--seconds"},
        {"--access=serial", "--access"},
        {"--port=5", "--port"},
        {"--sim-top-speed=0", "--sim-top-speed"},
    };
    for (const auto& Case : Cases) {
        // Each case gets fresh Options, so a refused value that wrote into it would show in the
        // defaults checked below.
        TConsoleOptions Options;
        const QString Problem = Read({QString::fromLatin1(Case.Argument)}, Options);
        EXPECT_TRUE(Problem.contains(QLatin1StringView(Case.Named))) << Problem.toStdString();
        EXPECT_EQ(Options.Frequency, 100) << Case.Argument;
        EXPECT_EQ(Options.Port.Access, pkSim) << Case.Argument;
    }
}

TEST(ConsoleReadouts, CsvUsesTheFileFormWhateverTheLocale) {
    const TFormatSettings Saved = FormatSettings();
    TFormatSettings Comma;
    Comma.DecimalSep = QStringLiteral(",");
    Comma.ThousandSep = QStringLiteral(".");
    Comma.Grouping = QStringLiteral("3;0");
    Comma.LeadingZero = 1;
    // The display form takes "," and "." grouping from these settings; the CSV form must not.
    SetFormatSettings(Comma);

    // Time 2,500,000,000 reads as 2500 seconds with six decimals, and crumb 0.375 reads as 37.5
    // percent.
    TRunReadouts R{12345, 2'500'000'000, 7, true, 9.5L, -0.25L, 0.375L};
    EXPECT_EQ(ReadoutHeader(true), QStringLiteral("count,time_s,rotations,rps,correction,crumb"));
    EXPECT_EQ(ReadoutLine(R, true), QStringLiteral("12345,2500.000000,7,9.5,-0.25,37.5"));
    const QStringList Columns = ReadoutLine(R, false).split(u' ', Qt::SkipEmptyParts);
    EXPECT_EQ(Columns, (QStringList{"12345", "2.500,000000", "7", "9,5", "-0,25", "37,5"}));

    R.HasRotationRate = false;
    // Without a rotation rate, the CSV field is left empty and the display column shows "-".
    EXPECT_EQ(ReadoutLine(R, true), QStringLiteral("12345,2500.000000,7,,-0.25,37.5"));
    EXPECT_EQ(ReadoutLine(R, false).split(u' ', Qt::SkipEmptyParts).at(3), QStringLiteral("-"));
    SetFormatSettings(Saved);
}

} // namespace
