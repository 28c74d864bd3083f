#include "core/uLogger.h"

#include "core/uNewThread.h"

#include <QCoreApplication>
#include <QList>

#include <mutex>

namespace {

const char* const LevelNames[MessageLevelCount] = {
    "Confirmation", "Debug", "Information", "Warning", "Error", "Fatal Error", "None"};

std::atomic<TLogger*> TheMainLog{nullptr};

// Depth of TMainLogDetach objects on this thread.
thread_local int DetachDepth = 0;

// A line added on another thread, waiting for the main thread.
struct TPendingLine {
    QDateTime LogTime;
    QString Line;
    TMessageLevel Level;
};

std::mutex PendingMutex;
QList<TPendingLine> PendingLines;

// Writes the lines handed over by other threads to the main log. Main thread;
// while the log is detached (it is writing) the lines keep waiting.
void WritePendingLines() {
    if (DetachDepth > 0)
        return;
    QList<TPendingLine> Lines;
    {
        std::lock_guard Lock(PendingMutex);
        Lines.swap(PendingLines);
    }
    TLogger* Log = TheMainLog.load(std::memory_order_acquire);
    if (Log == nullptr)
        return;
    for (const TPendingLine& Pending : Lines)
        Log->Add(Pending.LogTime, Pending.Line, Pending.Level);
}

// Queues a line of another thread and, for the first waiting line, asks the
// main thread to write it.
void HandOverLine(const QString& Line, TMessageLevel MessageLevel) {
    bool First;
    {
        std::lock_guard Lock(PendingMutex);
        First = PendingLines.isEmpty();
        PendingLines.append({QDateTime::currentDateTime(), Line, MessageLevel});
    }
    QCoreApplication* Application = QCoreApplication::instance();
    if (First && Application != nullptr)
        QMetaObject::invokeMethod(Application, &WritePendingLines, Qt::QueuedConnection);
}

} // namespace

QString MessageLevelName(TMessageLevel Level) {
    return QString::fromLatin1(LevelNames[Level < MessageLevelCount ? Level : mlNone]);
}

char MessageLevelLetter(TMessageLevel Level) {
    return LevelNames[Level < MessageLevelCount ? Level : mlNone][0];
}

void SetMainLog(TLogger* Log) {
    WritePendingLines();
    TheMainLog.store(Log, std::memory_order_release);
}

TLogger* MainLog() {
    return TheMainLog.load(std::memory_order_acquire);
}

void MainLogAdd(const QString& Line, TMessageLevel MessageLevel) {
    if (DetachDepth > 0 || !LogLevelEnabled(MessageLevel))
        return;
    if (!InMainThread()) {
        HandOverLine(Line, MessageLevel);
        return;
    }
    WritePendingLines();
    if (TLogger* Log = TheMainLog.load(std::memory_order_acquire))
        Log->Add(Line, MessageLevel);
}

bool LogLevelEnabled(TMessageLevel MessageLevel) {
    const TLogger* Log = TheMainLog.load(std::memory_order_acquire);
    return Log != nullptr && MessageLevel >= Log->LoggingLevel();
}

void MainLogFlush() {
    if (!InMainThread())
        return;
    WritePendingLines();
    if (TLogger* Log = TheMainLog.load(std::memory_order_acquire))
        Log->Flush();
}

TMainLogDetach::TMainLogDetach() {
    ++DetachDepth;
}

TMainLogDetach::~TMainLogDetach() {
    --DetachDepth;
}
