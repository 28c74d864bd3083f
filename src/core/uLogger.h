#pragma once
// Message levels and the main-log slot: the one road by which every part of the
// program writes to the log, whether or not a log exists.
//
// The log itself (a file log) lives in a higher layer and installs itself here
// with SetMainLog. Until then, and after it has gone, MainLogAdd does nothing,
// so code that runs before start-up or after shut-down may call it freely.
//
// Threads: the main log is written on the main thread (the thread of the
// QCoreApplication; every thread counts as the main thread while no
// application object exists). A line added on another thread gets its time
// stamp at once and is handed to the main thread, which writes it at its next
// event processing or at its next MainLogAdd, MainLogFlush or SetMainLog.
// The main log must outlive every thread that adds lines.

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>

// Importance of a message, ordinals 0 to 6. mlNone as a logging level drops
// every entry.
enum TMessageLevel : uint8_t {
    mlConfirmation,
    mlDebug,
    mlInformation,
    mlWarning,
    mlError,
    mlFatalError,
    mlNone
};

inline constexpr int MessageLevelCount = 7;

// The display name: "Confirmation", "Debug", "Information", "Warning",
// "Error", "Fatal Error", "None".
QString MessageLevelName(TMessageLevel Level);

// The level's log letter, the first character of its display name
// (C, D, I, W, E, F, N).
char MessageLevelLetter(TMessageLevel Level);

// A log: takes entries, drops those below its logging level. Implementations
// are used from one thread at a time.
class TLogger {
public:
    virtual ~TLogger() = default;

    // Add(current local time, Line, MessageLevel).
    virtual void Add(const QString& Line, TMessageLevel MessageLevel) = 0;
    // Records Line at MessageLevel with the time LogTime, unless MessageLevel
    // is below LoggingLevel().
    virtual void Add(const QDateTime& LogTime, const QString& Line, TMessageLevel MessageLevel) = 0;
    // Hands every recorded entry to the operating system.
    virtual void Flush() = 0;

    // Entries below this level are dropped; mlInformation by default. Readable
    // from any thread.
    TMessageLevel LoggingLevel() const { return FLoggingLevel.load(std::memory_order_relaxed); }
    void SetLoggingLevel(TMessageLevel Level) {
        FLoggingLevel.store(Level, std::memory_order_relaxed);
    }

private:
    std::atomic<TMessageLevel> FLoggingLevel{mlInformation};
};

// Installs Log as the main log (not owned; nullptr removes it). Lines handed
// over by other threads are written to the old main log first. Main thread only.
void SetMainLog(TLogger* Log);
// The installed main log or nullptr.
TLogger* MainLog();

// Adds Line at MessageLevel to the main log; nothing when there is no main log,
// the level is below its logging level, or the main log is detached on this
// thread. Safe from any thread (see the top of this unit).
void MainLogAdd(const QString& Line, TMessageLevel MessageLevel);

// True when a main log exists and MessageLevel is at least its logging level.
// Callers use it to skip building texts that would be dropped. Any thread.
bool LogLevelEnabled(TMessageLevel MessageLevel);

// Writes the lines handed over by other threads and flushes the main log.
// For fatal paths too: call it before a forced exit so that the tail of the
// log is not lost. Nothing off the main thread or without a main log.
void MainLogFlush();

// While an object of this type lives, MainLogAdd on this thread does nothing.
// A log holds one while it writes, so that debug lines that the file layer
// sends during the write do not come back into the log.
class TMainLogDetach {
public:
    TMainLogDetach();
    ~TMainLogDetach();
    TMainLogDetach(const TMainLogDetach&) = delete;
    TMainLogDetach& operator=(const TMainLogDetach&) = delete;
};
