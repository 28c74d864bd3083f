#pragma once
// The log file: one tab-separated UTF-8 text line per entry, and the program's
// main log, which every part reaches through MainLogAdd (core/uLogger.h).
//
// File form: a new file begins with the UTF-8 byte-order mark and the header
// line ";Local Date Time\tType\tMessage". Each entry is the local date and
// time "yyyy-MM-dd hh:mm:ss.zzz", TAB, the level letter, TAB, the message in
// escape form (core/uEscape.h, so every entry stays on one line), CR LF.
//
// Durability: entries go into the file's buffer and reach the operating
// system when the buffer fills, at Flush and at the end; an entry of level
// mlWarning or above is handed to the operating system at once, so a crash
// does not lose the error that led to it. Fatal paths call MainLogFlush.

#include "core/uFile.h"
#include "core/uLogger.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

#include <cstdint>
#include <memory>

// A log file above this size is archived when it is opened; a file of exactly
// this size is continued.
inline constexpr int64_t LogFileLimit = 4194304;

// The header line of a new log file, CR LF included.
inline constexpr char LogHeader[] = ";Local Date Time\tType\tMessage\r\n";

class TLog : public TLogger {
public:
    // Opens FileName for appending, trying up to 9 names: FileName, then the
    // name with "1", "12", ... "12345678" inserted before its extension. Each
    // failing open asks Retry or Ignore (core/uFile.h). When all fail, the log
    // has no file and drops every entry. An opened file larger than
    // LogFileLimit is renamed to its name + "_" + the date of its last write
    // (yyyy-MM-dd) before the extension and a new file is started; when a
    // file of that archive name exists, the big file is continued. Writes the
    // header into an empty file, then the entry "Started Version " + the
    // program's file version. DirectWrite puts each entry into the file's
    // buffer at once; otherwise entries wait in memory until Flush or an
    // entry of mlWarning or above.
    TLog(const QString& FileName, TMessageLevel LogLevel, bool DirectWrite);
    // Adds "Finished" at mlInformation, flushes and closes the file.
    ~TLog() override;
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    // Entries below LoggingLevel are dropped, and every entry while no file
    // is open. An empty Line is still an entry. The log itself is detached
    // from MainLogAdd while it writes (core/uLogger.h).
    void Add(const QString& Line, TMessageLevel MessageLevel) override;
    void Add(const QDateTime& LogTime, const QString& Line, TMessageLevel MessageLevel) override;
    // Writes the waiting entries and flushes the file to the disk.
    void Flush() override;

    // The file actually opened; empty when none could be.
    const QString& FileName() const { return FFileName; }

private:
    bool OpenFile(const QString& Name);
    // Appends the current local time "yyyy-MM-dd hh:mm:ss.zzz".
    void AppendTimeNow(QByteArray& Entry);
    // Appends the rest of the entry to Entry, whose time stamp is there, and
    // writes it (direct) or writes the waiting entries (mlWarning and above).
    void FinishEntry(QByteArray& Entry, const QString& Line, TMessageLevel MessageLevel);
    // Writes the waiting entries past the file's buffer; with ToDisk flushes
    // the file to the disk.
    void WriteData(bool ToDisk);

    // Entries waiting for Flush (not direct).
    QByteArray FData;
    QString FFileName;
    std::unique_ptr<TFile> FFile;
    bool FDirectWrite;
    // The entry being built (direct), kept for its capacity.
    QByteArray FEntry;
    QStringEncoder FEncoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    // The local time stamp of one second without its milliseconds, and that
    // second (seconds since the epoch).
    QByteArray FSecondStamp;
    int64_t FStampSecond = INT64_MIN;
};

// The 7 level display names joined by "|": "Confirmation|Debug|Information|
// Warning|Error|Fatal Error|None".
QString LogLevelList();

// The level a text names: empty gives mlInformation; a text beginning with "0"
// gives mlNone; otherwise the display name equal to the text when case and
// blanks are ignored ("fatal error", "FatalError"); mlInformation when none is.
TMessageLevel LogLevelFromText(const QString& Text);

// Moves the log that older versions kept at OldFile into LogFile, once:
// an old-format file (not empty and not beginning with ";") is converted line
// by line, each line split at its first TAB into a kind and the rest, to
// rest + TAB + "I" + TAB + the kind with "S" written "Started" and "F"
// "Finished". The moved entries come before those LogFile already holds;
// nothing of either file is lost. OldFile is deleted once LogFile is written;
// an empty OldFile is simply deleted. An OldFile that cannot be read, or that
// is LogFile itself, is left alone.
void MigrateOldLog(const QString& OldFile, const QString& LogFile);

// Start of the main log: creates the folder of MainLogFile, migrates
// WorkDir + internal name + ".log", creates TLog(MainLogFile, mlInformation,
// direct) and installs it as the main log. The paths must be set
// (InitPaths). Nothing when the main log exists.
void StartLog();
// Removes the main log that StartLog created and destroys it ("Finished").
void FinishLog();

// The "Log" command-line parameter: sets the main log's level to
// LogLevelFromText(Value).
void LogParam(const QString& Value);
