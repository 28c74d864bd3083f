/*
 * Ties the main log to the command line and to program termination. The constructor opens the log
 * and chains LogAndTerminate in front of the previous terminate handler. The destructor undoes
 * both in reverse order.
 */
#include "app/uProgramLog.h"

#include "core/uFiles.h"
#include "core/uLogger.h"
#include "core/uMsg.h"
#include "diag/uLog.h"

#include <QCommandLineParser>

#include <cstdlib>
#include <exception>

namespace {

const QString LogOptionName = QStringLiteral("log");

std::terminate_handler PreviousTerminate = nullptr;

// Records the exception that ends the program, then ends it as before.
[[noreturn]] void LogAndTerminate() {
    // With no current exception, terminate was called for another reason, and only the flush and
    // abort follow.
    if (const std::exception_ptr Exception = std::current_exception()) {
        try {
            std::rethrow_exception(Exception);
        } catch (const std::exception& E) {
            LogException(E);
        } catch (...) {
            MainLogAdd(QStringLiteral("Unknown exception"), mlFatalError);
        }
    }
    MainLogFlush();
    // The earlier handler runs next; abort ends the program if that handler returns.
    if (PreviousTerminate != nullptr)
        PreviousTerminate();
    std::abort();
}

} // namespace

void AddLogOption(QCommandLineParser& Parser) {
    Parser.addOption({LogOptionName, QStringLiteral("Logging level: Log[") + LogLevelList() + u']',
                      QStringLiteral("LEVEL")});
}

TProgramLog::TProgramLog(const QCommandLineParser& Parser) {
    InitPaths();
    StartLog();
    if (Parser.isSet(LogOptionName))
        LogParam(Parser.value(LogOptionName));
    PreviousTerminate = std::set_terminate(&LogAndTerminate);
}

TProgramLog::~TProgramLog() {
    // Restored before FinishLog, so a terminate from here on no longer goes through
    // LogAndTerminate.
    std::set_terminate(PreviousTerminate);
    FinishLog();
}
