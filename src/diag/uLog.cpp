/*
 * Writes a program log. TLog opens its file under the first name that works, archiving a file that
 * has grown too big. It turns each entry into bytes: time stamp, level letter, escaped UTF-8
 * message, CR LF. A direct log hands each entry to the file at once; other logs collect entries in
 * FData until Flush or a warning. StartLog migrates an older log, creates the main TLog and
 * installs it; FinishLog uninstalls it before destroying it.
 */
#include "diag/uLog.h"

#include "core/uEscape.h"
#include "core/uFiles.h"
#include "core/uOutputFormat.h"
#include "core/uVersionInfo.h"

#include <ctime>

namespace {

std::unique_ptr<TLog> TheMainLog;

// The I-th name tried for a log: Name, then the stem followed by the digits
// 1..I and the extension.
QString AttemptName(const QString& Name, int I) {
    if (I == 0)
        return Name;
    // The digits grow with I: I = 3 and "x.log" give "x123.log".
    QString Digits;
    for (int D = 1; D <= I; ++D)
        Digits += QChar(u'0' + D);
    return DelFileExt(Name) + Digits + ExtractFileExt(Name);
}

// The entries of a log text in the current form, without its header line.
QString EntriesOf(const QString& Text) {
    if (!Text.startsWith(u';'))
        return Text;
    const qsizetype End = Text.indexOf(u'\n');
    // A header line with no line break after it leaves no entries.
    return End < 0 ? QString() : Text.mid(End + 1);
}

// The entries of an old-format log text in the current form.
QString ConvertOldEntries(const QString& Text) {
    QString Result;
    for (QStringView Line : QStringView(Text).split(u'\n')) {
        if (Line.endsWith(u'\r'))
            Line.chop(1);
        if (Line.isEmpty())
            continue;
        const qsizetype Tab = Line.indexOf(u'\t');
        QString Kind = (Tab < 0 ? Line : Line.left(Tab)).toString();
        // Every "S" and "F" letter in the kind is replaced, not only a kind of one letter; "S"
        // gives "Started".
        Kind.replace(u'S', QStringLiteral("Started")).replace(u'F', QStringLiteral("Finished"));
        // Without a TAB the rest is empty and the output line starts with TAB. "F<TAB>done" gives
        // "done<TAB>I<TAB>Finished" CR LF.
        const QStringView Rest = Tab < 0 ? QStringView() : Line.mid(Tab + 1);
        Result += Rest;
        Result += QStringLiteral("\tI\t") + Kind + QStringLiteral("\r\n");
    }
    return Result;
}

} // namespace

TLog::TLog(const QString& FileName, TMessageLevel LogLevel, bool DirectWrite)
    : FFile(std::make_unique<TFile>()), FDirectWrite(DirectWrite) {
    SetLoggingLevel(LogLevel);
    for (int I = 0; I < 9; ++I) {
        const QString Name = AttemptName(FileName, I);
        if (OpenFile(Name)) {
            FFileName = Name;
            break;
        }
    }
    // With no file open, no header and no Started entry are written, and every later Add returns
    // early.
    if (!FFile->Opened())
        return;
    // Only an empty file gets the header, so a continued file is not given a second one.
    if (FFile->FileSize() == 0)
        FFile->WriteNoConversion(QByteArrayView(LogHeader));
    Add(QStringLiteral("Started Version ") + QString::fromUtf8(VersionInfoEntries[0]),
        mlInformation);
}

TLog::~TLog() {
    // Added before Flush so that this entry is written with the rest; it is dropped when no file
    // is open.
    Add(QStringLiteral("Finished"), mlInformation);
    Flush();
    if (FFile->Opened()) {
        TMainLogDetach Detach;
        FFile->Close();
    }
}

bool TLog::OpenFile(const QString& Name) {
    if (!FFile->Open(Name, fmAppend))
        return false;
    if (GetFileSizeU(FFile->Handle()) <= LogFileLimit)
        return true;
    TFileTime Modified = 0;
    GetFileModified(Name, Modified);
    // The big file is closed and renamed, and the same name is opened again as a new file. When
    // Archive already exists, no rename happens and the big file is reopened and continued.
    FFile->Close(false);
    const QString Archive = DelFileExt(Name) + u'_' +
                            DateToText(ofIO, FileTimeToDateTime(Modified)) + ExtractFileExt(Name);
    if (!FileExistsEx(Archive))
        RenameFileEx(Name, Archive);
    return FFile->Open(Name, fmAppend);
}

void TLog::AppendTimeNow(QByteArray& Entry) {
    timespec Now;
    clock_gettime(CLOCK_REALTIME, &Now);
    // FStampSecond starts at INT64_MIN, so the first call formats the stamp; later calls format
    // only when the second changes.
    if (Now.tv_sec != FStampSecond) {
        FStampSecond = Now.tv_sec;
        const QString Stamp = DateTimeToText(
            3, ofIO, DateTimeFromQDateTime(QDateTime::fromSecsSinceEpoch(Now.tv_sec)));
        // Drops the last three characters, the millisecond digits, and keeps the dot. Ms is then
        // appended as three digits: 47 ms gives "047".
        FSecondStamp = Stamp.left(Stamp.size() - 3).toLatin1();
    }
    const int Ms = static_cast<int>(Now.tv_nsec / 1000000);
    Entry.append(FSecondStamp);
    Entry.append(char('0' + Ms / 100)).append(char('0' + Ms / 10 % 10)).append(char('0' + Ms % 10));
}

void TLog::Add(const QString& Line, TMessageLevel MessageLevel) {
    if (MessageLevel < LoggingLevel() || !FFile->Opened())
        return;
    // A direct log builds the entry in FEntry and writes it at once; otherwise the entry is
    // appended to FData after the waiting ones.
    QByteArray& Entry = FDirectWrite ? FEntry : FData;
    AppendTimeNow(Entry);
    FinishEntry(Entry, Line, MessageLevel);
}

void TLog::Add(const QDateTime& LogTime, const QString& Line, TMessageLevel MessageLevel) {
    if (MessageLevel < LoggingLevel() || !FFile->Opened())
        return;
    QByteArray& Entry = FDirectWrite ? FEntry : FData;
    Entry.append(DateTimeToText(3, ofIO, DateTimeFromQDateTime(LogTime)).toLatin1());
    FinishEntry(Entry, Line, MessageLevel);
}

void TLog::FinishEntry(QByteArray& Entry, const QString& Line, TMessageLevel MessageLevel) {
    Entry.append('\t');
    Entry.append(MessageLevelLetter(MessageLevel));
    Entry.append('\t');
    const QString Escaped = AddEscape(Line);
    const qsizetype Used = Entry.size();
    // requiredSpace is an upper bound on the UTF-8 bytes; 2 more bytes hold CR LF, and truncate
    // cuts off the unused rest.
    Entry.resize(Used + FEncoder.requiredSpace(Escaped.size()) + 2);
    char* End = FEncoder.appendToBuffer(Entry.data() + Used, Escaped);
    *End++ = '\r';
    *End++ = '\n';
    Entry.truncate(End - Entry.constData());

    if (FDirectWrite) {
        TMainLogDetach Detach;
        // Warnings and above go past the file's buffer at once; lower levels only enter the
        // buffer.
        if (MessageLevel >= mlWarning)
            FFile->BlockWrite(Entry.constData(), Entry.size());
        else
            FFile->WriteNoConversion(Entry);
        Entry.resize(0);
    } else if (MessageLevel >= mlWarning) {
        // In a collecting log, a warning writes every waiting entry, not only itself, but does not
        // flush to the disk.
        WriteData(false);
    }
}

void TLog::WriteData(bool ToDisk) {
    TMainLogDetach Detach;
    if (!FData.isEmpty()) {
        FFile->BlockWrite(FData.constData(), FData.size());
        FData.clear();
    }
    if (ToDisk)
        FFile->FlushFileBuffers();
}

void TLog::Flush() {
    if (FFile->Opened())
        WriteData(true);
}

QString LogLevelList() {
    QStringList Names;
    for (int Level = 0; Level < MessageLevelCount; ++Level)
        Names << MessageLevelName(TMessageLevel(Level));
    return Names.join(u'|');
}

TMessageLevel LogLevelFromText(const QString& Text) {
    if (Text.isEmpty())
        return mlInformation;
    // Any text beginning with "0", such as "0" or "05", gives mlNone.
    if (Text.startsWith(u'0'))
        return mlNone;
    QString Key = Text;
    // Spaces are removed from both texts, so "FatalError" matches "Fatal Error".
    Key.remove(u' ');
    for (int Level = 0; Level < MessageLevelCount; ++Level) {
        QString Name = MessageLevelName(TMessageLevel(Level));
        Name.remove(u' ');
        if (Key.compare(Name, Qt::CaseInsensitive) == 0)
            return TMessageLevel(Level);
    }
    return mlInformation;
}

void MigrateOldLog(const QString& OldFile, const QString& LogFile) {
    if (!FileExistsEx(OldFile) || SameFileName(OldFile, LogFile))
        return;
    QString Old;
    if (!ReadStringFromFile(OldFile, Old))
        return;
    // An empty old file, or one already in the current form, only loses its header line.
    const QString Moved =
        Old.isEmpty() || Old.startsWith(u';') ? EntriesOf(Old) : ConvertOldEntries(Old);
    if (!Moved.isEmpty()) {
        QString Current;
        // An existing LogFile that cannot be read stops the move, so it is never overwritten with
        // the moved entries alone.
        if (FileExistsEx(LogFile) && !ReadStringFromFile(LogFile, Current))
            return;
        const QString Text = QString::fromLatin1(LogHeader) + Moved + EntriesOf(Current);
        // After a failed write OldFile stays, so the next start tries again.
        if (!WriteStringToFile(LogFile, Text, false, fcUTF8))
            return;
    }
    DeleteFileEx(OldFile);
}

void StartLog() {
    if (TheMainLog)
        return;
    QString Dir = MainLogFile;
    ParentDir(Dir);
    CreateDirEx(Dir);
    MigrateOldLog(WorkDir + QString::fromUtf8(VersionInternalName) + QStringLiteral(".log"),
                  MainLogFile);
    TheMainLog = std::make_unique<TLog>(MainLogFile, mlInformation, true);
    SetMainLog(TheMainLog.get());
}

void FinishLog() {
    if (!TheMainLog)
        return;
    // Uninstalled before the destructor runs and adds its Finished entry.
    SetMainLog(nullptr);
    TheMainLog.reset();
}

void LogParam(const QString& Value) {
    if (TLogger* Log = MainLog())
        Log->SetLoggingLevel(LogLevelFromText(Value));
}
