/*
 * Runs the motor once from the console. The option table and three flags are registered on the
 * parser, read into a copy of TConsoleOptions, and turned into the loop's TRunParameters. Port
 * writes pass from TRS232 through TControlWatch to the back end, so the watch sees each
 * line-control word. TConsoleHost takes the window's place as the loop's host: it prints each
 * refresh step and clicks Run a second time to stop once the time is up. RunConsole fixes the
 * order: parse, create the back end, wire watch, lines, host and loop, print the start line and
 * header, run, close the port, print the end line.
 */
#include "app/uConsoleRun.h"
#include "app/uCommandLine.h"

#include "app/uProgramLog.h"
#include "app/uReadoutText.h"
#include "app/uStopSignals.h"
#include "app/uTypedNumber.h"
#include "core/uLogger.h"
#include "motor/uRS232.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <memory>

namespace {

// One numeric option; Field points at the TConsoleOptions member it fills, so ReadConsoleOptions
// reads every entry in one loop through Result.*Field.
struct TNumberOption {
    const char* Name;
    long double TConsoleOptions::*Field;
    const TValueBounds* Bounds;
    const char* ValueName;
    const char* Help;
};

// This order is both the order in --help and the order of checking, so with two bad values the one
// listed first here is reported, whatever their order on the command line.
const TNumberOption NumberOptions[] = {
    {"frequency", &TConsoleOptions::Frequency, &FrequencyBounds, "HZ",
     "Drive frequency in Hz, 0.01..100 (default 100)."},
    {"crumb", &TConsoleOptions::CrumbPercent, &CrumbPercentBounds, "PERCENT",
     "Drive power in percent of each period, 0.01..100 (default 50)."},
    {"rps", &TConsoleOptions::RotationsPerSecond, &RotationsBounds, "HZ",
     "Wanted rotations per second for --feedback, 1..100 (default 10)."},
    {"interrupts", &TConsoleOptions::InterruptsPerSecond, &InterruptsBounds, "PER_SECOND",
     "Refresh steps, and so output lines, per second, 0.01..100 (default 10)."},
    {"seconds", &TConsoleOptions::Seconds, &SecondsBounds, "S",
     "Run time in seconds; the run ends at the first refresh step after it. 0 (the "
     "default) runs until SIGINT (Ctrl+C) or SIGTERM."},
};

const QString FeedbackOption = QStringLiteral("feedback");
const QString AutoOption = QStringLiteral("auto");
const QString CsvOption = QStringLiteral("csv");

// Passes every access on to the back end and notes the last control word
// that reached the selected port's line-control register.
class TControlWatch : public TPortAccess {
public:
    // Inner must outlive the watch; in RunConsole the back end is declared first and so is
    // destroyed last.
    explicit TControlWatch(TPortAccess& Inner) : FInner(Inner) {}

    // Only writes to the line-control register of the currently selected port are recorded; every
    // write, recorded or not, is passed on unchanged.
    void PortWriteWord(uint16_t Address, uint16_t Value) override {
        if (Address == PortAddresses[FIndex] + LineControlOffset) {
            FLastWord = Value;
            // Kept apart from FLastWord so that a written word of 0 can be told from no write at
            // all.
            FWritten = true;
        }
        FInner.PortWriteWord(Address, Value);
    }
    uint8_t PortReadByte(uint16_t Address) override { return FInner.PortReadByte(Address); }
    QString Description() const override { return FInner.Description(); }
    void SelectPort(int Index) override {
        // Clamped so that FIndex always indexes PortAddresses, e.g. Index 9 with four addresses
        // gives 3; the back end still receives Index as given.
        FIndex = qBound(0, Index, int(PortAddresses.size()) - 1);
        FInner.SelectPort(Index);
    }
    QString Open() override { return FInner.Open(); }
    void Close() override { FInner.Close(); }
    bool IsOpen() const override { return FInner.IsOpen(); }
    QString Failure() const override { return FInner.Failure(); }
    void EmergencyRelease() noexcept override { FInner.EmergencyRelease(); }

    bool Written() const { return FWritten; }
    uint16_t LastWord() const { return FLastWord; }

private:
    TPortAccess& FInner;
    int FIndex = 0;
    uint16_t FLastWord = 0;
    bool FWritten = false;
};

// Writes the read-outs of each refresh step and ends the run when its time
// is up. The console has no events and no Escape key.
class TConsoleHost : public TRunHost {
public:
    // Keeps references only: Options and Out must outlive the host, as they do in RunConsole.
    TConsoleHost(const TConsoleOptions& Options, QTextStream& Out) : FOptions(Options), FOut(Out) {}

    // Until Attach is called the host has no loop and never ends a run.
    void Attach(TRunLoop& Loop) { FLoop = &Loop; }

    void ProcessEvents() override {}
    bool EscapePressed() override { return false; }
    bool ScreenDown() override { return true; }
    bool FeedbackDown() override { return FOptions.Feedback; }
    bool AutoDown() override { return FOptions.Auto; }
    void SetRunDown(bool) override {}
    void ShowAutoFrequency(long double) override {}

    void ShowReadouts(const TRunReadouts& Readouts) override {
        FOut << ReadoutLine(Readouts, FOptions.Csv) << '\n';
        FOut.flush();
        // Seconds becomes microseconds, e.g. 2.5 s gives 2,500,000; the line whose elapsed time
        // first reaches that value is still printed, then the second Run click stops the loop.
        // With Seconds 0 the host never stops the run.
        if (FOptions.Seconds > 0 && Readouts.ElapsedMicroseconds >= FOptions.Seconds * 1'000'000 &&
            FLoop != nullptr)
            FLoop->ButtonRunClick();
    }

private:
    const TConsoleOptions& FOptions;
    QTextStream& FOut;
    TRunLoop* FLoop = nullptr;
};

// %1 takes Value, %2 Option and %3 Why, e.g. Invalid value "x" for --crumb: followed by the
// reason.
QString BadValue(const QString& Option, const QString& Value, const QString& Why) {
    return QStringLiteral("Invalid value \"%1\" for --%2: %3").arg(Value, Option, Why);
}

// rightJustified does not truncate: a text wider than Width widens the line and shifts the columns
// after it.
QString Padded(const QString& Text, int Width) {
    return Text.rightJustified(Width);
}

// The file form, as used for CSV, so the start line reads the same in any locale.
QString PlainNumber(long double Value) {
    return GeneralFloatText(ofIO, Value);
}

// Only the simulated back end gets the port name; with --auto the fixed frequency is left out, as
// the run uses random ones instead.
QString StartLine(const TConsoleOptions& Options, const TPortAccess& Access) {
    QString Line = QStringLiteral("vortel-cli: %1").arg(Access.Description());
    if (Options.Port.Access == pkSim)
        Line += QStringLiteral(" on ") + PortItemText(Options.Port.PortIndex);
    Line += Options.Auto ? QStringLiteral("; random frequencies 100..199 Hz")
                         : QStringLiteral("; %1 Hz").arg(PlainNumber(Options.Frequency));
    Line += QStringLiteral(", crumb %1 %").arg(PlainNumber(Options.CrumbPercent));
    if (Options.Feedback)
        Line += QStringLiteral(", feedback to %1 rotations/s")
                    .arg(PlainNumber(Options.RotationsPerSecond));
    Line += QStringLiteral(", %1 lines/s").arg(PlainNumber(Options.InterruptsPerSecond));
    Line += Options.Seconds > 0 ? QStringLiteral(", for %1 s").arg(PlainNumber(Options.Seconds))
                                : QStringLiteral(", until SIGINT (Ctrl+C) or SIGTERM");
    return Line;
}

// The wording follows the signal StopSignal reports, with "run ended" for any other value.
QString EndLine(const TRunLoop& Loop, const TControlWatch& Watch) {
    const TRunReadouts R = Loop.Readouts();
    QString Line = QStringLiteral("vortel-cli: ");
    switch (StopSignal()) {
    case SIGINT:
        Line += QStringLiteral("stopped by SIGINT");
        break;
    case SIGTERM:
        Line += QStringLiteral("stopped by SIGTERM");
        break;
    default:
        Line += QStringLiteral("run ended");
        break;
    }
    Line += QStringLiteral(" after %1 s: %2 slices, %3 rotations")
                .arg(ElapsedText(ofIO, R.ElapsedMicroseconds))
                .arg(R.Count)
                .arg(R.Rotations);
    if (!Watch.Written())
        return Line + QStringLiteral("; no control word written");
    const uint16_t Word = Watch.LastWord();
    // Four zero-padded hex digits, then bit 8 as DTR, bit 9 as RTS and bit 6 as Break; e.g. $0300
    // gives DTR 1, RTS 1, Break 0.
    return Line + QStringLiteral("; last control word $%1 (DTR %2, RTS %3, Break %4)")
                      .arg(Word, 4, 16, QChar(u'0'))
                      .arg((Word >> 8) & 1)
                      .arg((Word >> 9) & 1)
                      .arg((Word >> 6) & 1);
}

} // namespace

// Port and log options come first, then the table's numeric options, each taking a value named by
// ValueName, then three flags that take no value.
void AddConsoleOptions(QCommandLineParser& Parser) {
    AddPortOptions(Parser);
    AddLogOption(Parser);
    for (const TNumberOption& Option : NumberOptions)
        Parser.addOption({QString::fromLatin1(Option.Name), QString::fromLatin1(Option.Help),
                          QString::fromLatin1(Option.ValueName)});
    Parser.addOption(
        {FeedbackOption, QStringLiteral("Correct the drive power towards --rps (default off).")});
    Parser.addOption(
        {AutoOption, QStringLiteral("Drive at random frequencies 100..199 Hz (default off).")});
    Parser.addOption(
        {CsvOption, QStringLiteral("Write CSV (count,time_s,rotations,rps,correction,crumb; "
                                   "\".\" decimal point) instead of aligned columns.")});
}

QString ReadConsoleOptions(const QCommandLineParser& Parser, TConsoleOptions& Options) {
    // Works on a copy that is assigned only at the end, so any error leaves Options as it was.
    TConsoleOptions Result = Options;
    const QString PortProblem = ReadPortOptions(Parser, Result.Port);
    if (!PortProblem.isEmpty())
        return PortProblem;

    for (const TNumberOption& Option : NumberOptions) {
        const QString Name = QString::fromLatin1(Option.Name);
        if (!Parser.isSet(Name))
            continue;
        const QString Value = Parser.value(Name);
        // A blank value such as --seconds= is refused here with its own hint rather than passed to
        // ReadTypedNumber.
        if (Value.trimmed().isEmpty())
            return BadValue(Name, Value, QStringLiteral("give a number."));
        const QString Problem =
            ReadTypedNumber(Value, *Option.Bounds, QLocale::c(), Result.*Option.Field);
        if (!Problem.isEmpty())
            return BadValue(Name, Value, Problem);
    }
    // Flags can only switch a setting on: one already true in Options stays true when its flag is
    // absent.
    Result.Feedback = Result.Feedback || Parser.isSet(FeedbackOption);
    Result.Auto = Result.Auto || Parser.isSet(AutoOption);
    Result.Csv = Result.Csv || Parser.isSet(CsvOption);

    Options = Result;
    return {};
}

TRunParameters ConsoleRunParameters(const TConsoleOptions& Options, int64_t TickRate) {
    // Seconds, Feedback, Auto and Csv are not part of the parameters; the host reads them from the
    // options during the run.
    return RunParametersFor(Options.Frequency, Options.CrumbPercent, Options.InterruptsPerSecond,
                            Options.RotationsPerSecond, TickRate);
}

QString ReadoutHeader(bool Csv) {
    if (Csv)
        return QStringLiteral("count,time_s,rotations,rps,correction,crumb");
    // The widths 10, 16, 11, 18, 24 and 20 match those in ReadoutLine, so each heading sits
    // right-aligned over its column.
    return Padded(QStringLiteral("count"), 10) + Padded(QStringLiteral("time [s]"), 16) +
           Padded(QStringLiteral("rotations"), 11) + Padded(QStringLiteral("rps"), 18) +
           Padded(QStringLiteral("correction [%]"), 24) + Padded(QStringLiteral("crumb [%]"), 20);
}

QString ReadoutLine(const TRunReadouts& Readouts, bool Csv) {
    const TOutputFormat Format = Csv ? ofIO : ofDisplay;
    const QString Count = QString::number(Readouts.Count);
    const QString Time = ElapsedText(Format, Readouts.ElapsedMicroseconds);
    const QString Rotations = QString::number(Readouts.Rotations);
    // Until a rotation period is known the rate is left out: an empty CSV field, or "-" in the
    // columns.
    const QString Rate = Readouts.HasRotationRate
                             ? GeneralFloatText(Format, Readouts.RotationsPerSecond)
                             : (Csv ? QString() : QStringLiteral("-"));
    const QString Correction = GeneralFloatText(Format, Readouts.Correction);
    // Readouts.Crumb is scaled by 100 to percent, e.g. 0.5 is written as 50; the correction is
    // written as it comes.
    const QString Crumb = GeneralFloatText(Format, Readouts.Crumb * 100);
    if (Csv)
        return QStringList{Count, Time, Rotations, Rate, Correction, Crumb}.join(u',');
    return Padded(Count, 10) + Padded(Time, 16) + Padded(Rotations, 11) + Padded(Rate, 18) +
           Padded(Correction, 24) + Padded(Crumb, 20);
}

int RunConsole(QTextStream& Out, QTextStream& Err) {
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        QStringLiteral("Drives the motor on a serial port's DTR and RTS lines for one run and "
                       "writes the slice count, elapsed time, rotations, measured rotations per "
                       "second, last correction and crumb once per refresh step. The default "
                       "back end is the simulated motor.\n\nExit status: 0 when the run ended "
                       "(its time was up, or SIGINT or SIGTERM), 1 when the port cannot be "
                       "used, 2 for a bad command line."));
    Parser.addHelpOption();
    Parser.addVersionOption();
    AddConsoleOptions(Parser);
    if (!ParseCommandLine(Parser, QStringLiteral("vortel-cli"), Err))
        return 2;

    TConsoleOptions Options;
    const QString Problem = ReadConsoleOptions(Parser, Options);
    if (!Problem.isEmpty()) {
        Err << "vortel-cli: " << Problem << '\n';
        return 2;
    }
    const TProgramLog Log(Parser);

    QString AccessError;
    // On failure the back end object still exists and names itself in the message; the program
    // exits with 1 before any run.
    const std::unique_ptr<TPortAccess> Access = CreatePortAccess(Options.Port, AccessError);
    if (!AccessError.isEmpty()) {
        const QString Message =
            QStringLiteral("the %1 cannot be used: %2").arg(Access->Description(), AccessError);
        MainLogAdd(Message, mlError);
        Err << "vortel-cli: " << Message << '\n';
        return 1;
    }
    // The watch sits between TRS232 and the back end, so every line-control word the run writes
    // passes it; declared after Access, it is destroyed before it.
    TControlWatch Watch(*Access);
    TRS232 Lines(Watch);
    // Goes through the watch, so the watch's selected index and the back end's agree.
    Lines.SelectPort(Options.Port.PortIndex);

    TConsoleHost Host(Options, Out);
    // The loop calls back into the host; Attach then gives the host the loop it stops when the
    // time is up.
    TRunLoop Loop(Host, Lines);
    Host.Attach(Loop);
    // Parameters must be set before the Run click below, with tick values for the host's counter
    // rate.
    Loop.Parameters = ConsoleRunParameters(Options, Host.CounterFrequency());

    const QString Start = StartLine(Options, *Access);
    MainLogAdd(Start, mlInformation);
    // The start line, like the end line and the errors, goes to Err, so Out carries only the
    // header and the read-out lines, e.g. a plain CSV file.
    Err << Start << '\n';
    Err.flush();
    Out << ReadoutHeader(Options.Csv) << '\n';
    Out.flush();

    // This one Run click makes the whole run and returns once the run has ended; the end line then
    // reads the loop's final read-outs.
    Loop.ButtonRunClick();
    // The failure is taken before Close, and the end line is written after it whether or not the
    // port failed.
    const QString Failure = Access->Failure();
    Access->Close();

    const QString End = EndLine(Loop, Watch);
    MainLogAdd(End, mlInformation);
    Err << End << '\n';
    // A port failure gives status 1 even though the run itself ended and its end line was written.
    if (!Failure.isEmpty()) {
        MainLogAdd(QStringLiteral("the port failed during the run: ") + Failure, mlError);
        Err << "vortel-cli: the port failed during the run: " << Failure << '\n';
        return 1;
    }
    return 0;
}
