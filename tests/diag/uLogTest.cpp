/*
 * Most tests here write through TLog or the main-log functions into a scratch folder, then read
 * the raw bytes back and split them into entries with EntriesOf and MessagesOf. The checks cover
 * the header and its one-time write, escaping of control characters, level filtering, when entries
 * reach the file, archiving of an oversized file, the fallback names tried when a path is blocked,
 * and migration of an older log format into the current one. Tests that install a main log remove
 * it again before they end, since MainLogAdd and MainLogFlush act on whatever log is currently
 * set.
 */
#include "diag/uLog.h"

#include "core/ScratchFolder.h"
#include "core/ScriptedMessages.h"
#include "core/uFiles.h"
#include "core/uVersionInfo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// Header is Mark followed by LogHeader, so the first line of a well-formed log starts with these
// bytes and EntriesOf can recognise it and skip it.
const QByteArray Mark("\xEF\xBB\xBF");
const QByteArray Header = Mark + LogHeader;

// The entries of a log file: the lines after the header, each split into
// time stamp, letter and message.
struct TEntry {
    QString Time;
    QString Letter;
    QString Message;
};

// Splits on '\n' and expects each remaining line to end in '\r', so a line written with a bare
// '\n' fails the test. A line without exactly three tab-separated fields is reported and left out,
// so later size checks fail instead of indexing past the end.
QList<TEntry> EntriesOf(const QString& Path) {
    const QByteArray Bytes = ReadRaw(Path);
    QList<TEntry> Entries;
    const QList<QByteArray> Lines = Bytes.split('\n');
    for (const QByteArray& Raw : Lines) {
        // The piece after the final '\n' is empty and skipped; lines starting with Mark or ';' are
        // taken as header or comment lines, not entries.
        if (Raw.isEmpty() || Raw.startsWith(Mark) || Raw.startsWith(';'))
            continue;
        EXPECT_TRUE(Raw.endsWith('\r')) << Raw.toStdString();
        // chopped(1) drops the '\r'. An unescaped tab in a message would split it into more than
        // three fields, which the escaping test relies on.
        const QStringList Fields = QString::fromUtf8(Raw.chopped(1)).split(u'\t');
        EXPECT_EQ(Fields.size(), 3) << Raw.toStdString();
        if (Fields.size() == 3)
            Entries.append({Fields[0], Fields[1], Fields[2]});
    }
    return Entries;
}

// Joins letter and message with one space, e.g. "W careful"; the time is dropped so the
// comparisons do not depend on the clock.
QStringList MessagesOf(const QString& Path) {
    QStringList Messages;
    for (const TEntry& Entry : EntriesOf(Path))
        Messages << Entry.Letter + u' ' + Entry.Message;
    return Messages;
}

// The first entry a TLog writes when it opens, built from the first version entry; the tests
// expect it ahead of their own entries.
const QString Started =
    QStringLiteral("I Started Version ") + QString::fromUtf8(VersionInfoEntries[0]);

// Opens read-write because setting a file time needs an open handle. A failed ASSERT only returns
// from this helper, so the caller carries on.
void SetModified(const QString& Path, const QDateTime& Time) {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadWrite));
    ASSERT_TRUE(File.setFileTime(Time, QFileDevice::FileModificationTime));
}

// The mlDebug entry is below the log's mlInformation level and is dropped. The empty message still
// gives a line "E " with an empty third field. CR, LF, tab and backslash come back as
// two-character escapes, so every entry stays on one line, and closing the log adds "I Finished".
TEST(Log, WritesHeaderAndOneEscapedLinePerEntry) {
    TScratchFolder Folder;
    const QString Path = Folder(QStringLiteral("a.log"));
    {
        TLog Log(Path, mlInformation, true);
        EXPECT_EQ(Log.FileName(), Path);
        Log.Add(QStringLiteral("dropped"), mlDebug);
        Log.Add(QStringLiteral("two\r\nlines\tand \\ back"), mlInformation);
        Log.Add(QStringLiteral("careful"), mlWarning);
        Log.Add(QString(), mlError);
        // An entry given its own time is stamped with that time rather than the clock, with the
        // milliseconds padded to three digits.
        Log.Add(QDateTime(QDate(2011, 1, 15), QTime(13, 5, 9, 42)), QStringLiteral("ünï"),
                mlFatalError);
    }
    EXPECT_TRUE(ReadRaw(Path).startsWith(Header));
    EXPECT_EQ(MessagesOf(Path),
              (QStringList{Started, QStringLiteral("I two\\r\\nlines\\tand \\\\ back"),
                           QStringLiteral("W careful"), QStringLiteral("E "),
                           QStringLiteral("F ünï"), QStringLiteral("I Finished")}));
    const QList<TEntry> Entries = EntriesOf(Path);
    ASSERT_EQ(Entries.size(), 6);
    EXPECT_EQ(Entries[4].Time, QStringLiteral("2011-01-15 13:05:09.042"));
    const QRegularExpression Stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));
    for (const TEntry& Entry : Entries)
        EXPECT_TRUE(Stamp.match(Entry.Time).hasMatch()) << Entry.Time.toStdString();
    const QDateTime Written =
        QDateTime::fromString(Entries[0].Time, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Entries without an explicit time take the current local time; a minute of slack allows for a
    // slow run.
    EXPECT_LT(qAbs(Written.msecsTo(QDateTime::currentDateTime())), 60000);

    // Opening again continues the file without a second header.
    { TLog Log(Path, mlInformation, true); }
    // Reopening adds a second start and finish line but not a second header: 6 + 2 = 8 messages.
    EXPECT_EQ(ReadRaw(Path).count(LogHeader), 1);
    EXPECT_EQ(MessagesOf(Path).size(), 8);
}

// Both the direct and the other mode buffer the debug entry. The error entry pushes the buffered
// entries out in order, and Flush writes the rest: Started, trace, failed, more.
TEST(Log, WarningsReachTheSystemAtOnceAndOtherEntriesAtFlush) {
    TScratchFolder Folder;
    for (const bool Direct : {true, false}) {
        const QString Path = Folder(Direct ? QStringLiteral("d.log") : QStringLiteral("m.log"));
        TLog Log(Path, mlDebug, Direct);
        Log.Add(QStringLiteral("trace"), mlDebug);
        EXPECT_FALSE(MessagesOf(Path).contains(QStringLiteral("D trace")));
        Log.Add(QStringLiteral("failed"), mlError);
        EXPECT_EQ(MessagesOf(Path),
                  (QStringList{Started, QStringLiteral("D trace"), QStringLiteral("E failed")}));
        Log.Add(QStringLiteral("more"), mlInformation);
        Log.Flush();
        EXPECT_EQ(MessagesOf(Path).size(), 4) << Direct;
    }
}

// MainLogAdd and MainLogFlush go to the log given to SetMainLog. The entry must be on disk after
// the flush even though the log object is still alive.
TEST(Log, MainLogFlushWritesTheTailForFatalPaths) {
    TScratchFolder Folder;
    const QString Path = Folder(QStringLiteral("f.log"));
    TLog Log(Path, mlInformation, true);
    SetMainLog(&Log);
    MainLogAdd(QStringLiteral("last words"), mlInformation);
    MainLogFlush();
    SetMainLog(nullptr);
    EXPECT_EQ(MessagesOf(Path).last(), QStringLiteral("I last words"));
}

// At mlWarning, the "x" entries pass from Warning upward, and "None" passes too. After
// SetLoggingLevel(mlNone), both the fatal "y" and the closing "I Finished" are dropped.
TEST(Log, LevelFilteringByLoggingLevel) {
    TScratchFolder Folder;
    const QString Path = Folder(QStringLiteral("l.log"));
    {
        TLog Log(Path, mlWarning, true);
        for (int Level = 0; Level < MessageLevelCount; ++Level)
            Log.Add(QStringLiteral("x"), TMessageLevel(Level));
        Log.SetLoggingLevel(mlNone);
        Log.Add(QStringLiteral("y"), mlFatalError);
    }
    // The start line is below mlWarning; "None" entries pass every level.
    EXPECT_EQ(MessagesOf(Path), (QStringList{QStringLiteral("W x"), QStringLiteral("E x"),
                                             QStringLiteral("F x"), QStringLiteral("N x")}));
}

// A file of exactly LogFileLimit bytes is kept and appended to. One byte more moves it to a name
// built from its modification time, and a new file with a fresh header is started. If that archive
// name is already taken, nothing is moved and the old file is continued.
TEST(Log, ALogAboveFourMebibytesIsArchivedOnceAtOpen) {
    struct TCase {
        int64_t Size;
        bool ArchiveTaken;
        bool Archived;
    };
    const TCase Cases[] = {
        {LogFileLimit, false, false},
        {LogFileLimit + 1, false, true},
        {LogFileLimit + 1, true, false},
    };
    for (const TCase& Case : Cases) {
        TScratchFolder Folder;
        const QString Path = Folder(QStringLiteral("Vortel.log"));
        const QString Archive = Folder(QStringLiteral("Vortel_2020-02-29.log"));
        QByteArray Old = Header;
        // Pads with 'x' so the whole file, header included, is exactly Case.Size bytes.
        Old.append(QByteArray(Case.Size - Old.size(), 'x'));
        WriteRaw(Path, Old);
        // The expected archive name comes from this modification time, not from the current date.
        SetModified(Path, QDateTime(QDate(2020, 2, 29), QTime(23, 0)));
        if (Case.ArchiveTaken)
            WriteRaw(Archive, "taken");

        { TLog Log(Path, mlInformation, true); }

        const QByteArray Now = ReadRaw(Path);
        if (Case.Archived) {
            EXPECT_TRUE(ReadRaw(Archive) == Old);
            EXPECT_TRUE(Now.startsWith(Header));
            EXPECT_EQ(MessagesOf(Path), (QStringList{Started, QStringLiteral("I Finished")}));
        } else {
            EXPECT_TRUE(Now.startsWith(Old));
            EXPECT_GT(Now.size(), Old.size());
            // ReadRaw gives "<missing>" for an absent file, so this checks that no archive was
            // created.
            EXPECT_EQ(ReadRaw(Archive),
                      Case.ArchiveTaken ? QByteArray("taken") : QByteArray("<missing>"));
        }
    }
}

// When a name cannot be opened, digits 1, 12, 123 and so on are added before the extension, up to
// nine names in all. Each failure shows one message through the presenter.
TEST(Log, TriesNineNamesAndRunsWithoutFileWhenAllFail) {
    TScratchFolder Folder;
    const QString Path = Folder(QStringLiteral("Vortel.log"));
    const QStringList Names = {
        QStringLiteral("Vortel.log"),        QStringLiteral("Vortel1.log"),
        QStringLiteral("Vortel12.log"),      QStringLiteral("Vortel123.log"),
        QStringLiteral("Vortel1234.log"),    QStringLiteral("Vortel12345.log"),
        QStringLiteral("Vortel123456.log"),  QStringLiteral("Vortel1234567.log"),
        QStringLiteral("Vortel12345678.log")};
    // Directories in the way of the first eight names: the ninth is taken.
    for (int I = 0; I < 8; ++I)
        ASSERT_TRUE(QDir().mkdir(Folder(Names[I])));
    {
        TScriptedPresenter Presenter;
        TLog Log(Path, mlInformation, true);
        EXPECT_EQ(Log.FileName(), Folder(Names[8]));
        // One shown message for each of the eight blocked names.
        EXPECT_EQ(Presenter.Shown.size(), 8);
    }
    // Only the start and finish lines.
    EXPECT_EQ(MessagesOf(Folder(Names[8])).size(), 2);

    // All nine in the way: no file, no crash, entries dropped.
    ASSERT_TRUE(QFile::remove(Folder(Names[8])));
    ASSERT_TRUE(QDir().mkdir(Folder(Names[8])));
    TScriptedPresenter Presenter;
    {
        TLog Log(Path, mlInformation, true);
        EXPECT_TRUE(Log.FileName().isEmpty());
        Log.Add(QStringLiteral("nowhere"), mlError);
        Log.Flush();
    }
    // With no file open, Add and Flush return without effect. Every one of the nine failures
    // offered a retry.
    EXPECT_EQ(Presenter.Shown.size(), 9);
    for (const TShownMessage& Shown : Presenter.Shown)
        EXPECT_TRUE(Shown.Retry);
    // Nothing but the nine blocking directories was created.
    EXPECT_EQ(Folder.Names().size(), 9);
}

// Matching ignores case and the space in "Fatal Error", and text starting with "0" gives mlNone.
// Empty, unknown, numeric other than 0, or abbreviated text such as "Warn" falls back to
// mlInformation.
TEST(Log, LevelFromText) {
    const struct {
        const char* Text;
        TMessageLevel Level;
    } Cases[] = {
        {"", mlInformation},
        {"debug", mlDebug},
        {"Debug", mlDebug},
        {"WARNING", mlWarning},
        {"0", mlNone},
        {"0x", mlNone},
        {"none", mlNone},
        {"Fatal Error", mlFatalError},
        {"fatal error", mlFatalError},
        {"FatalError", mlFatalError},
        {"conFIRMation", mlConfirmation},
        {"Warn", mlInformation},
        {"7", mlInformation},
        {"nonsense", mlInformation},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(LogLevelFromText(QString::fromUtf8(Case.Text)), Case.Level) << Case.Text;
    // The names are joined with '|', and the fatal level is spelled with a space.
    EXPECT_EQ(LogLevelList(),
              QStringLiteral("Confirmation|Debug|Information|Warning|Error|Fatal Error|None"));
}

// The old file is removed every time. Its entries go before those already in the new log, which
// keeps a single header. A second call finds no old file and leaves the log byte for byte
// unchanged.
TEST(Log, MigrationMovesTheOldLogOnceAndKeepsTheCurrentOne) {
    const QByteArray Current = Header + "2024-01-02 10:00:00.000\tI\tcurrent\r\n";
    struct TCase {
        const char* Name;
        QByteArray Old;
        bool CurrentExists;
        QStringList Expected; // messages of the log afterwards
    };
    const TCase Cases[] = {
        {"old format",
         "S\t2010-05-01 08:00:00\r\nF\t2010-05-01 09:00:00\r\n\r\nnote\r\n",
         true,
         {QStringLiteral("I Started"), QStringLiteral("I Finished"), QStringLiteral("I note"),
          QStringLiteral("I current")}},
        {"old format, no current log",
         "S\t2010-05-01 08:00:00\n",
         false,
         {QStringLiteral("I Started")}},
        {"current format",
         Header + "2015-03-04 05:06:07.008\tW\tolder\r\n",
         true,
         {QStringLiteral("W older"), QStringLiteral("I current")}},
        {"current format, no current log",
         Header + "2015-03-04 05:06:07.008\tW\tolder\r\n",
         false,
         {QStringLiteral("W older")}},
        {"empty", "", true, {QStringLiteral("I current")}},
    };
    for (const TCase& Case : Cases) {
        TScratchFolder Folder;
        const QString OldFile = Folder(QStringLiteral("Vortel.log"));
        const QString LogFile = Folder(QStringLiteral("Log/Vortel.log"));
        ASSERT_TRUE(QDir().mkdir(Folder(QStringLiteral("Log"))));
        WriteRaw(OldFile, Case.Old);
        if (Case.CurrentExists)
            WriteRaw(LogFile, Current);

        MigrateOldLog(OldFile, LogFile);
        EXPECT_FALSE(QFileInfo::exists(OldFile)) << Case.Name;
        EXPECT_TRUE(ReadRaw(LogFile).startsWith(Header)) << Case.Name;
        EXPECT_EQ(ReadRaw(LogFile).count(LogHeader), 1) << Case.Name;
        EXPECT_EQ(MessagesOf(LogFile), Case.Expected) << Case.Name;

        const QByteArray After = ReadRaw(LogFile);
        MigrateOldLog(OldFile, LogFile); // nothing left to move
        EXPECT_EQ(ReadRaw(LogFile), After) << Case.Name;
    }
}

// An old "S" line becomes an information entry "Started", its seconds-precision time gets three
// zero milliseconds, and the missing target file is created with the header.
TEST(Log, MigrationConvertsTheKindAndTheTime) {
    TScratchFolder Folder;
    WriteRaw(Folder(QStringLiteral("old.log")), "S\t2010-05-01 08:00:00\r\n");
    MigrateOldLog(Folder(QStringLiteral("old.log")), Folder(QStringLiteral("new.log")));
    EXPECT_EQ(ReadRaw(Folder(QStringLiteral("new.log"))),
              Header + "2010-05-01 08:00:00\tI\tStarted\r\n");
}

// With an ini file beside the executable, the log goes into a Log folder next to it, and StartLog
// migrates the old log there before writing its own start line. LogParam changes the level while
// the log runs: "debug" lets the debug entry through and "0" drops even a fatal one. After
// FinishLog, MainLog() is null and MainLogAdd is ignored.
TEST(Log, StartLogInstallsTheMainLogAndFinishLogClosesIt) {
    TScratchFolder Folder;
    ASSERT_TRUE(QDir().mkdir(Folder(QStringLiteral("bin"))));
    WriteRaw(Folder(QStringLiteral("bin/Vortel.ini")), ""); // portable: the log lives beside it
    WriteRaw(Folder(QStringLiteral("bin/Vortel.log")), "S\t2010-05-01 08:00:00\r\n");
    InitPaths(
        {Folder.Path(),
         Folder(QStringLiteral("bin/vortel")),
         {QStringLiteral("HOME=") + Folder.Path(), QStringLiteral("TMPDIR=") + Folder.Path()}});
    ASSERT_EQ(MainLogFile, Folder(QStringLiteral("bin/Log/Vortel.log")));

    StartLog();
    ASSERT_NE(MainLog(), nullptr);
    MainLogAdd(QStringLiteral("hidden"), mlDebug);
    LogParam(QStringLiteral("debug"));
    MainLogAdd(QStringLiteral("shown"), mlDebug);
    LogParam(QStringLiteral("0"));
    MainLogAdd(QStringLiteral("silenced"), mlFatalError);
    LogParam(QStringLiteral("Information"));
    FinishLog();
    EXPECT_EQ(MainLog(), nullptr);
    MainLogAdd(QStringLiteral("after the end"), mlError);

    EXPECT_FALSE(QFileInfo::exists(Folder(QStringLiteral("bin/Vortel.log"))));
    EXPECT_EQ(MessagesOf(MainLogFile),
              (QStringList{QStringLiteral("I Started"), Started, QStringLiteral("D shown"),
                           QStringLiteral("I Finished")}));
}

} // namespace
