// Runs the built vortel-cli with the simulated motor.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <vector>

namespace {

// Bounds every wait on the process, in milliseconds.
constexpr int TimeoutMs = 60'000;

QString Cli() {
    // VORTEL_CLI is the path of the built program, given at compile time.
    return QStringLiteral(VORTEL_CLI);
}

struct TResult {
    int ExitCode;
    QProcess::ExitStatus Status;
    QString Out;
    QString Err;
};

// The environment of a run: its configuration folder (and so its log) in
// ConfigHome, never in the user's own.
QProcessEnvironment RunEnvironment(const QString& ConfigHome) {
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // On Linux, Qt resolves configuration locations from XDG_CONFIG_HOME.
    Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), ConfigHome);
    return Environment;
}

QString ScratchConfigHome() {
    // One temporary folder is shared by every run that gives no folder of its own; it is removed
    // when the test program ends.
    static QTemporaryDir Dir;
    return Dir.path();
}

TResult RunCli(const QStringList& Arguments, const QString& ConfigHome = ScratchConfigHome()) {
    QProcess Process;
    Process.setProcessEnvironment(RunEnvironment(ConfigHome));
    Process.start(Cli(), Arguments);
    // On a timeout the test fails, but the result is still returned with whatever was read.
    EXPECT_TRUE(Process.waitForFinished(TimeoutMs)) << "vortel-cli did not end";
    return {Process.exitCode(), Process.exitStatus(),
            QString::fromUtf8(Process.readAllStandardOutput()),
            QString::fromUtf8(Process.readAllStandardError())};
}

TEST(ConsoleEndToEnd, FeedbackSettlesOnTheWantedRate) {
    // Ten interrupts a second with a frequency of 100, CSV read-outs on standard output and
    // messages on standard error.
    const TResult R = RunCli(
        {"--feedback", "--rps=10", "--frequency=100", "--seconds=8", "--interrupts=10", "--csv"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err.toStdString();
    ASSERT_EQ(R.Status, QProcess::NormalExit);
    EXPECT_TRUE(R.Err.startsWith(QStringLiteral("vortel-cli: simulated motor on $03F8 (Com1)")))
        << R.Err.toStdString();
    EXPECT_TRUE(R.Err.contains(QStringLiteral("(DTR 0, RTS 0, Break 1)"))) << R.Err.toStdString();

    const QStringList Lines = R.Out.split(u'\n', Qt::SkipEmptyParts);
    // More than 50 read-out lines are expected from 8 seconds of run.
    ASSERT_GT(Lines.size(), 50);
    EXPECT_EQ(Lines[0], QStringLiteral("count,time_s,rotations,rps,correction,crumb"));
    // Single rates jump by the slice length (5 ms of a 100 ms turn): the
    // median of the last second's lines is the settled rate.
    std::vector<double> LastSecond;
    double LastTime = 0;
    for (qsizetype I = 1; I < Lines.size(); ++I) {
        const QStringList Fields = Lines[I].split(u',');
        // Each line has the six header columns.
        ASSERT_EQ(Fields.size(), 6) << Lines[I].toStdString();
        bool TimeOk = false;
        LastTime = Fields[1].toDouble(&TimeOk);
        ASSERT_TRUE(TimeOk) << Lines[I].toStdString();
        if (LastTime >= 7)
            LastSecond.push_back(Fields[3].toDouble());
    }
    // The last line must reach 8 seconds, which shows the run was not cut short.
    EXPECT_GE(LastTime, 8);
    ASSERT_GE(LastSecond.size(), 5u);
    std::sort(LastSecond.begin(), LastSecond.end());
    // For an even count, size / 2 picks the upper of the two middle values.
    EXPECT_NEAR(LastSecond[LastSecond.size() / 2], 10, 1) << R.Out.toStdString();
}

TEST(ConsoleEndToEnd, ABadOptionEndsWithStatusTwo) {
    const struct {
        const char* Argument;
        const char* Named;
    } Cases[] = {{"--frequency=abc", "--frequency"},
                 {"--access=serial", "--access"},
                 {"--frequency=1000", "out of range"},
                 {"--no-such-option", "no-such-option"}};
    for (const auto& Case : Cases) {
        const TResult R = RunCli({QString::fromLatin1(Case.Argument)});
        // Every refused option exits with status 2, names the option or the range problem on
        // standard error, and prints no read-out.
        EXPECT_EQ(R.ExitCode, 2) << Case.Argument;
        EXPECT_TRUE(R.Err.contains(QLatin1StringView(Case.Named))) << R.Err.toStdString();
        EXPECT_TRUE(R.Out.isEmpty()) << Case.Argument;
    }
}

TEST(ConsoleEndToEnd, SigintStopsTheRunAndClearsTheLines) {
    QProcess Process;
    Process.setProcessEnvironment(RunEnvironment(ScratchConfigHome()));
    Process.start(Cli(), {"--csv", "--interrupts=20"});
    ASSERT_TRUE(Process.waitForStarted(TimeoutMs));
    QByteArray Out;
    QElapsedTimer Clock;
    Clock.start();
    // Reads until five lines have arrived, the overall limit has passed, or a second has gone by
    // without output.
    while (Out.count('\n') < 5 && Clock.elapsed() < TimeoutMs && Process.waitForReadyRead(1000))
        Out += Process.readAllStandardOutput();
    ASSERT_GE(Out.count('\n'), 5) << "no read-outs came";

    // SIGINT is sent only once read-outs show the run is under way.
    ASSERT_EQ(kill(static_cast<pid_t>(Process.processId()), SIGINT), 0);
    ASSERT_TRUE(Process.waitForFinished(TimeoutMs));
    const QString Err = QString::fromUtf8(Process.readAllStandardError());
    EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
    // The signal is handled: the program ends normally with status 0 and reports the cleared
    // lines.
    EXPECT_EQ(Process.exitCode(), 0) << Err.toStdString();
    EXPECT_TRUE(Err.contains(QStringLiteral("stopped by SIGINT"))) << Err.toStdString();
    EXPECT_TRUE(Err.contains(QStringLiteral("last control word $0040 (DTR 0, RTS 0, Break 1)")))
        << Err.toStdString();
}

TEST(ConsoleEndToEnd, TheRunIsLoggedAtTheChosenLevel) {
    const struct {
        const char* Level;
        bool RunLogged;
    } Cases[] = {{"information", true}, {"0", false}};
    for (const auto& Case : Cases) {
        // Each case gets a fresh configuration folder, so each log holds only its own run.
        QTemporaryDir Config;
        const TResult R = RunCli({"--seconds=0.3", "--csv", QStringLiteral("--log=") + Case.Level},
                                 Config.path());
        ASSERT_EQ(R.ExitCode, 0) << R.Err.toStdString();
        QFile File(Config.path() + QStringLiteral("/Kelbrin/Vortel/Log/Vortel.log"));
        ASSERT_TRUE(File.open(QIODevice::ReadOnly)) << Case.Level;
        const QString Log = QString::fromUtf8(File.readAll());
        // The start line is logged at every level tried; the run lines and the closing line appear
        // only at "information".
        EXPECT_TRUE(Log.contains(QStringLiteral("\tI\tStarted Version "))) << Log.toStdString();
        EXPECT_EQ(Log.contains(QStringLiteral("\tI\tvortel-cli: simulated motor on $03F8")),
                  Case.RunLogged)
            << Log.toStdString();
        EXPECT_EQ(Log.contains(QStringLiteral("\tI\tvortel-cli: run ended after")), Case.RunLogged)
            << Log.toStdString();
        EXPECT_EQ(Log.endsWith(QStringLiteral("\tI\tFinished\r\n")), Case.RunLogged)
            << Log.toStdString();
    }
}

} // namespace
