/*
 * Tests for the main-log entry points: the names and letters of the levels, filtering by level,
 * temporary detaching, and lines added from worker threads. Each test builds a TRecordingLog, and
 * the global add and flush calls then write into it. The tests check its Entries and its Flushes
 * count. The worker-thread tests expect a handed-over line to be written only when the main thread
 * processes events, flushes, or removes the log.
 */
#include "core/uLogger.h"

#include "core/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

namespace {

TEST(MessageLevel, NamesAndLetters) {
    QStringList Names;
    QString Letters;
    // The loop runs over every level from 0 to MessageLevelCount - 1. The joined strings therefore
    // pin both the order of the seven levels and their count.
    for (int Level = 0; Level < MessageLevelCount; ++Level) {
        Names << MessageLevelName(TMessageLevel(Level));
        Letters += QLatin1Char(MessageLevelLetter(TMessageLevel(Level)));
    }
    EXPECT_EQ(Names.join(u'|'),
              QStringLiteral("Confirmation|Debug|Information|Warning|Error|Fatal Error|None"));
    EXPECT_EQ(Letters, QStringLiteral("CDIWEFN"));
}

TEST(MainLog, AddAndLevelCheckAreNoOpsWithoutLog) {
    // This test needs no main log to be installed. With none, even the fatal level reports as
    // disabled, and add and flush return without effect.
    ASSERT_EQ(MainLog(), nullptr);
    EXPECT_FALSE(LogLevelEnabled(mlFatalError));
    MainLogAdd(QStringLiteral("nobody listens"), mlError);
    MainLogFlush();
}

TEST(MainLog, FiltersByLevelAndDetach) {
    // The checks below rely on this log becoming the main log with mlInformation as its threshold,
    // so debug lines are dropped.
    TRecordingLog Log(mlInformation);
    EXPECT_FALSE(LogLevelEnabled(mlDebug));
    EXPECT_TRUE(LogLevelEnabled(mlInformation));
    MainLogAdd(QStringLiteral("dropped"), mlDebug);
    MainLogAdd(QStringLiteral("kept"), mlWarning);
    {
        // While Detach is alive, lines are not written to the log, so "detached" never shows up in
        // Entries.
        TMainLogDetach Detach;
        MainLogAdd(QStringLiteral("detached"), mlError);
    }
    // mlNone disables every level, fatal errors included.
    Log.SetLoggingLevel(mlNone);
    MainLogAdd(QStringLiteral("silenced"), mlFatalError);
    EXPECT_FALSE(LogLevelEnabled(mlFatalError));
    MainLogFlush();

    ASSERT_EQ(Log.Entries.size(), 1);
    EXPECT_EQ(Log.Entries[0].Line, QStringLiteral("kept"));
    EXPECT_EQ(Log.Flushes, 1);
}

TEST(MainLog, LinesOfOtherThreadsAreWrittenOnTheMainThreadInOrder) {
    TRecordingLog Log;
    std::thread Worker([] {
        for (int I = 0; I < 100; ++I)
            MainLogAdd(QString::number(I), mlInformation);
    });
    Worker.join();
    // Lines from the worker are queued rather than written, so the log stays empty until
    // processEvents. The loop then checks that all 100 arrive in the order they were added.
    EXPECT_TRUE(Log.Entries.isEmpty()); // nothing touches the log off the main thread
    QCoreApplication::processEvents();
    ASSERT_EQ(Log.Entries.size(), 100);
    for (int I = 0; I < 100; ++I)
        EXPECT_EQ(Log.Entries[I].Line, QString::number(I));
}

TEST(MainLog, HandedOverLinesWaitWhileTheLogIsWriting) {
    TRecordingLog Log;
    std::thread Worker([] { MainLogAdd(QStringLiteral("queued"), mlInformation); });
    Worker.join();
    {
        // Detach stands in for a log that is busy writing. Processing events must then leave the
        // queued line pending, and the later flush writes it.
        TMainLogDetach Detach; // as during the log's own write, e.g. in a modal prompt
        QCoreApplication::processEvents();
        EXPECT_TRUE(Log.Entries.isEmpty());
    }
    MainLogFlush();
    ASSERT_EQ(Log.Entries.size(), 1);
    EXPECT_EQ(Log.Entries[0].Line, QStringLiteral("queued"));
}

TEST(MainLog, HandedOverLinesReachTheLogBeforeItIsRemoved) {
    auto Log = std::make_unique<TRecordingLog>();
    std::thread Worker([] { MainLogAdd(QStringLiteral("late"), mlWarning); });
    Worker.join();
    // Removing the log writes pending handed-over lines first, so "late" arrives even though no
    // events ran. The processEvents after it must find nothing left to deliver.
    SetMainLog(nullptr); // no event processing in between
    ASSERT_EQ(Log->Entries.size(), 1);
    EXPECT_EQ(Log->Entries[0].Line, QStringLiteral("late"));
    QCoreApplication::processEvents(); // the queued request finds nothing left
}

} // namespace
