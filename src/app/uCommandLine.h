#pragma once
// The command-line handling both programs share: GNU long options read with
// QCommandLineParser, --help and --version, and the exit status 2 for a bad
// command line.

#include <QString>

class QCommandLineParser;
class QTextStream;

// Parses the process's command line with Parser, whose options the caller has
// added (--help and --version with addHelpOption and addVersionOption among
// them). --help and --version print and end the process with status 0.
// Returns true when the program goes on; false after a message on Err
// ("<Program>: ..." and "Try '<Program> --help'.") for an unknown option, a
// missing value or a stray argument: the caller then exits with status 2.
bool ParseCommandLine(QCommandLineParser& Parser, const QString& Program, QTextStream& Err);
