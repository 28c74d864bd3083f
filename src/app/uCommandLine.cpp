/*
 * Applies a prepared QCommandLineParser to the application's arguments, handles --help and
 * --version itself, and reports the first parse error or stray argument with a hint to try --help.
 */
#include "app/uCommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

bool ParseCommandLine(QCommandLineParser& Parser, const QString& Program, QTextStream& Err) {
    const QString TryHelp = QStringLiteral("\nTry '%1 --help'.\n").arg(Program);
    if (!Parser.parse(QCoreApplication::arguments())) {
        Err << Program << ": " << Parser.errorText() << TryHelp;
        return false;
    }
    // showHelp and showVersion print and end the process, so neither branch returns here.
    if (Parser.isSet(QStringLiteral("help")))
        Parser.showHelp(0);
    if (Parser.isSet(QStringLiteral("version")))
        Parser.showVersion();
    // Only the first stray argument is named, e.g. "vortel-cli a b" reports "a".
    if (!Parser.positionalArguments().isEmpty()) {
        Err << Program << ": unexpected argument \"" << Parser.positionalArguments().first() << '"'
            << TryHelp;
        return false;
    }
    return true;
}
