#pragma once
// The main log of a program run: opened once the command line has been read,
// closed at the end, its level chosen by the option --log=LEVEL (the GNU form
// of the "Log" parameter).

class QCommandLineParser;

// Adds --log=LEVEL to Parser. LEVEL is one of the level names (case and
// blanks ignored), or 0 for none; anything else means Information.
void AddLogOption(QCommandLineParser& Parser);

// The main log for the lifetime of the object. Main thread only; one at a time.
class TProgramLog {
public:
    // Sets the program paths (InitPaths), opens the main log (StartLog, which
    // writes "Started Version ..."), applies --log when Parser has it, and
    // makes an uncaught exception write itself at mlFatalError and flush the
    // log before the program aborts.
    explicit TProgramLog(const QCommandLineParser& Parser);
    // Closes the main log (FinishLog, which writes "Finished").
    ~TProgramLog();
    TProgramLog(const TProgramLog&) = delete;
    TProgramLog& operator=(const TProgramLog&) = delete;
};
