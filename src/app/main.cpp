// Entry of vortel, the main window program.

#include "app/uCommandLine.h"
#include "app/uMain.h"
#include "app/uMsgBox.h"
#include "app/uProgramLog.h"
#include "app/uStopSignals.h"
#include "core/uLogger.h"
#include "core/uMsg.h"
#include "core/uVersionInfo.h"
#include "motor/uPortOptions.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <unistd.h>

// Exits with 2 for a bad command line or bad port options and with 1 when the stop handlers cannot
// be installed; otherwise it closes the back end and returns the event loop's status.
int main(int argc, char** argv) {
    InstallCrashHandlers();
    QApplication Application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vortel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vortel"));
    QApplication::setApplicationVersion(QString::fromUtf8(VersionInfoEntries[0]));
    // The window sets its font to "MS Sans Serif" at 11 pixels, and these families stand in where
    // that one is not installed.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});

    QTextStream Err(stderr);
    QCommandLineParser Parser;
    Parser.setApplicationDescription(
        QStringLiteral("Drives a motor on a serial port's DTR and RTS lines and measures how fast "
                       "it turns. The default back end is the simulated motor."));
    Parser.addHelpOption();
    Parser.addVersionOption();
    AddPortOptions(Parser);
    AddLogOption(Parser);
    if (!ParseCommandLine(Parser, QStringLiteral("vortel"), Err))
        return 2;
    TPortOptions Options;
    const QString OptionProblem = ReadPortOptions(Parser, Options);
    if (!OptionProblem.isEmpty()) {
        Err << "vortel: " << OptionProblem << '\n';
        return 2;
    }
    const TProgramLog Log(Parser);

    // Installed only after the command line was read, so --help, --version and bad options end the
    // program before any handler exists.
    const QString SignalError = InstallStopSignals();
    if (!SignalError.isEmpty()) {
        Err << "vortel: cannot install the signal handlers: " << SignalError << '\n';
        return 1;
    }
    // A stop signal has already ended any run and dropped the lines; quit.
    QSocketNotifier StopNotifier(StopSignalFd(), QSocketNotifier::Read);
    // Drains the bytes waiting on the descriptor before quitting, so the read notifier does not
    // fire again for the same signal.
    QObject::connect(&StopNotifier, &QSocketNotifier::activated, &Application, [] {
        char Bytes[16];
        while (read(StopSignalFd(), Bytes, sizeof Bytes) > 0) {
        }
        QCoreApplication::quit();
    });

    QString AccessError;
    // Access is used even when AccessError is set: the window still opens, the back end's
    // Description names it in the log, and the error box follows once the window is visible.
    const std::unique_ptr<TPortAccess> Access = CreatePortAccess(Options, AccessError);
    MainLogAdd(QStringLiteral("Port back end: ") + Access->Description(), mlInformation);

    // Window keeps a reference to *Access; declared after Access, it is destroyed first.
    TfMain Window(*Access, Options.PortIndex);
    TMsgBoxPresenter Presenter(&Window);
    Window.show();
    if (!AccessError.isEmpty())
        ShowError(QStringLiteral("The %1 cannot be used: %2"),
                  {Access->Description(), AccessError});

    const int Result = QApplication::exec();
    // Closed once the event loop has returned, before Window and Access go out of scope.
    Access->Close();
    return Result;
}
