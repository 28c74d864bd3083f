// Entry of vortel-cli, the console runner.

#include "app/uConsoleRun.h"
#include "app/uStopSignals.h"
#include "core/uVersionInfo.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    InstallCrashHandlers();
    QCoreApplication Application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vortel-cli"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(VersionInfoEntries[0]));

    QTextStream Out(stdout);
    QTextStream Err(stderr);
    // A failure here exits with 1 before the command line is read, so not even --help is reached.
    const QString SignalError = InstallStopSignals();
    if (!SignalError.isEmpty()) {
        Err << "vortel-cli: cannot install the signal handlers: " << SignalError << '\n';
        return 1;
    }
    // RunConsole parses the arguments itself, and its 0, 1 or 2 becomes the process status.
    return RunConsole(Out, Err);
}
