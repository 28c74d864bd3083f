#pragma once
// The console runner: one run of the motor without a window, for scripts,
// data logging and machines without a display. It reads its settings from
// the command line, writes one line of read-outs per refresh step (aligned
// columns in the user's locale, or CSV in the file form), and ends the run
// after a given duration or on SIGINT or SIGTERM, always with the drive
// lines cleared.

#include "motor/uPortOptions.h"
#include "motor/uRunLoop.h"

#include <QString>

class QCommandLineParser;
class QTextStream;

// The run a console start asks for. The run values use the window's bounds.
struct TConsoleOptions {
    TPortOptions Port;
    long double Frequency = 100;          // drive frequency, Hz
    long double CrumbPercent = 50;        // drive power, percent of each period
    long double RotationsPerSecond = 10;  // wanted rotation rate for feedback
    long double InterruptsPerSecond = 10; // refresh steps (output lines) per second
    long double Seconds = 0;              // run time; 0: until SIGINT or SIGTERM
    bool Feedback = false;                // correct the power towards RotationsPerSecond
    bool Auto = false;                    // random drive frequencies 100..199 Hz
    bool Csv = false;                     // CSV output instead of aligned columns
};

// Bounds of --seconds: 0 (until stopped) up to one year.
inline constexpr TValueBounds SecondsBounds{0, 0, 365 * 24 * 3600};

// Registers the runner's options on Parser, the back-end options of
// AddPortOptions among them.
void AddConsoleOptions(QCommandLineParser& Parser);

// Reads the options AddConsoleOptions registered from Parser after it parsed
// the command line, into Options (values not given keep theirs). Numbers are
// read in the file form ("." decimal point), empty values are refused.
// Returns "" or a message naming the first bad option and why (the caller
// shows it and exits with status 2); Options is then unchanged.
QString ReadConsoleOptions(const QCommandLineParser& Parser, TConsoleOptions& Options);

// The run parameters Options ask for, tick values computed for TickRate.
TRunParameters ConsoleRunParameters(const TConsoleOptions& Options, int64_t TickRate);

// The first output line: the CSV header "count,time_s,rotations,rps,
// correction,crumb" or the headings of the aligned columns.
QString ReadoutHeader(bool Csv);

// One output line for Readouts: slices, elapsed seconds (six decimals),
// rotations, measured rotations per second (empty in CSV and "-" in columns
// while no rotation period is known), the last correction and the crumb in
// percent. CSV uses "." and no grouping whatever the locale.
QString ReadoutLine(const TRunReadouts& Readouts, bool Csv);

// The whole console program over the application's arguments: parses them
// (--help and --version print and exit), creates the back end, makes one run
// and returns the exit status: 0 when the run ended (by its duration or a
// stop signal), 1 when the back end cannot be used or failed, 2 for a bad
// command line. Read-outs go to Out; the start line, the end line (with the
// last control word the back end received) and errors go to Err. The caller
// has installed the stop signal handlers.
int RunConsole(QTextStream& Out, QTextStream& Err);
