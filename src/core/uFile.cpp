/*
 * Implements TFile, a file read and written through one byte buffer over positional pread and
 * pwrite, with text lines in the ANSI, UTF-8 or UTF-16LE charset and detection of a leading
 * charset mark. In rewrite or read-write mode with protection on, Open writes to a temporary file,
 * and Close renames it over the target only on a normal close where no write, flush or close
 * failed; otherwise the target is opened directly. FFilePos and FFileSize count from FFileBegin,
 * the end of the mark, so callers never see the mark. Buffered writes collect in FBuffer with a
 * dirty range that SaveBuffer writes out before block transfers, refills, truncation, fsync and
 * close. A true result from Retry or RetryTarget repeats the call that failed.
 */
#include "core/uFile.h"

#include "core/uCharset.h"
#include "core/uFiles.h"
#include "core/uLogger.h"
#include "core/uMsg.h"
#include "core/uOutputFormat.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// RawRead and RawWrite add to these counters with relaxed atomic increments.
TFileStatistics FileStatistics;

namespace {

struct TMark {
    TFileCharset Charset;
    const char* Bytes;
    int Length;
};

// Longer marks first, so that a mark that begins another loses to it.
constexpr std::array<TMark, 15> Marks = {{
    {fcUTF32BE, "\x00\x00\xFE\xFF", 4},
    {fcUTF32LE, "\xFF\xFE\x00\x00", 4},
    {fcUTF7a, "\x2B\x2F\x76\x38", 4},
    {fcUTF7b, "\x2B\x2F\x76\x39", 4},
    {fcUTF7c, "\x2B\x2F\x76\x2B", 4},
    {fcUTF7d, "\x2B\x2F\x76\x2F", 4},
    {fcUTFEBCDIC, "\xDD\x73\x66\x73", 4},
    {fcBOCU1b, "\xFB\xEE\x28\xFF", 4},
    {fcGB18030, "\x84\x31\x95\x33", 4},
    {fcUTF8, "\xEF\xBB\xBF", 3},
    {fcUTF1, "\xF7\x64\x4C", 3},
    {fcSCSU, "\x0E\xFE\xFF", 3},
    {fcBOCU1, "\xFB\xEE\x28", 3},
    {fcUTF16BE, "\xFE\xFF", 2},
    {fcUTF16LE, "\xFF\xFE", 2},
}};

// Each pread or pwrite call moves at most 2^30 bytes, so a Count of 3 * 2^30 takes at least three
// calls.
constexpr int64_t MaxTransfer = int64_t(1) << 30;

// Moves Count bytes between Bytes and the file at Offset with Op (pread or
// pwrite), going on after partial and interrupted transfers, stopping early
// when a transfer moves nothing. Done is the bytes moved; the result is 0 or
// the errno of the failure.
template <typename TBytes, typename TOp>
int TransferAt(TOp Op, int Handle, TBytes* Bytes, int64_t Count, int64_t Offset, int64_t& Done) {
    // Done restarts at 0 on each call, so a caller that calls again after an error transfers the
    // whole range again from its first byte.
    Done = 0;
    while (Done < Count) {
        const ssize_t Moved =
            Op(Handle, Bytes + Done, std::min(Count - Done, MaxTransfer), Offset + Done);
        // A zero result from pread means end of file; the transfer stops with Done below Count,
        // and the caller treats that as a short transfer.
        if (Moved > 0)
            Done += Moved;
        else if (Moved == 0)
            return 0;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

void DebugLine(const QString& Line) {
    MainLogAdd(Line, mlDebug);
}

} // namespace

QString FileModeName(TFileMode Mode) {
    switch (Mode) {
    case fmReadOnly:
        return QStringLiteral("Read Only");
    case fmRewrite:
        return QStringLiteral("Rewrite");
    case fmAppend:
        return QStringLiteral("Append");
    case fmReadAndWrite:
        return QStringLiteral("Read And Write");
    }
    return {};
}

QByteArrayView CharsetMark(TFileCharset Charset) {
    // A charset that has no mark, such as fcAnsi, gives an empty view, so WriteMark writes nothing
    // for it.
    for (const TMark& Mark : Marks)
        if (Mark.Charset == Charset)
            return QByteArrayView(Mark.Bytes, Mark.Length);
    return {};
}

TFileCharset DetectCharset(QByteArrayView Head, TFileCharset Default, int& MarkLength) {
    // The head is filled with spaces and copied into four bytes, so comparing up to four bytes
    // never reads past the end of Head.
    char Padded[4] = {' ', ' ', ' ', ' '};
    std::memcpy(Padded, Head.data(), std::min<qsizetype>(Head.size(), 4));
    // Marks is searched in order and the first match wins, so a longer mark beats any shorter mark
    // that it begins with.
    for (const TMark& Mark : Marks)
        if (std::memcmp(Padded, Mark.Bytes, Mark.Length) == 0) {
            MarkLength = Mark.Length;
            return Mark.Charset;
        }
    MarkLength = 0;
    return Default;
}

bool CharsetSupported(TFileCharset Charset) {
    // Only these three charsets have cases in EncodeFileText and DecodeFileText; any other charset
    // encodes and decodes to empty.
    return Charset == fcAnsi || Charset == fcUTF8 || Charset == fcUTF16LE;
}

QByteArray EncodeFileText(const QString& Text, TFileCharset Charset) {
    switch (Charset) {
    case fcAnsi:
        return TextToAnsi(Text);
    case fcUTF8:
        return Text.toUtf8();
    case fcUTF16LE: {
        QByteArray Bytes(Text.size() * 2, Qt::Uninitialized);
        // Each UTF-16 code unit becomes two bytes in little-endian order, whatever the host's byte
        // order.
        qToLittleEndian<char16_t>(Text.utf16(), Text.size(), Bytes.data());
        return Bytes;
    }
    default:
        return {};
    }
}

QString DecodeFileText(QByteArrayView Bytes, TFileCharset Charset) {
    switch (Charset) {
    case fcAnsi:
        return AnsiToText(Bytes.toByteArray());
    case fcUTF8:
        return QString::fromUtf8(Bytes);
    case fcUTF16LE: {
        // A trailing odd byte is dropped: 5 bytes give 2 code units.
        QString Text(Bytes.size() / 2, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(Bytes.data(), Text.size(), Text.data());
        return Text;
    }
    default:
        return {};
    }
}

TFile::TFile() = default;

TFile::~TFile() {
    // A forced close never commits, so a protected file that was left open does not replace its
    // target.
    if (Opened()) {
        ShowWarning(QStringLiteral("Forcing close of file %1."), {FTempFileName});
        Close(true, true);
    }
}

bool TFile::Retry(int Error) {
    return IOErrorRetry(FTempFileName, Error);
}

bool TFile::RetryTarget(int Error) {
    return IOErrorRetry(FTargetName, Error);
}

bool TFile::Open(const QString& FileName, TFileMode Mode, uint32_t Flags) {
    if (Opened()) {
        ShowWarning(QStringLiteral("Forcing close file %1."), {FileName});
        // The previous file is closed as forced, so a pending temporary is discarded, not
        // committed.
        Close(true, false);
    }
    FFileName = FileName;
    FMode = Mode;
    FFilePos = 0;
    FFileSize = 0;
    FFileBegin = 0;
    FBuffer.reset();
    DropBuffer();
    FWriteFailed = false;
    FCharsetWarned = false;
    // Protection applies only to modes that rewrite content. Read-only and append modes always
    // open the target directly.
    FProtected = FProtection && (Mode == fmRewrite || Mode == fmReadAndWrite);

    const QString Path = ExpandPath(FileName);
    if (!(FProtected ? OpenTemporary(Path) : OpenTarget(Path)))
        return false;

    FFileSize = GetFileSizeU(FHandle);
    // A negative size from GetFileSizeU makes the open fail.
    bool Ok = FFileSize >= 0;
    if (Ok && (Flags & ffSequentialScan))
        posix_fadvise(FHandle, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (Ok) {
        const bool WithMark = !(Flags & ffNoCharsetMark);
        switch (Mode) {
        case fmRewrite:
            // The file is cut to length 0 and then starts with the mark of FCharset, if that
            // charset has one.
            Ok = Truncate() && (!WithMark || WriteMark());
            break;
        case fmAppend:
            // A non-empty file is appended to without reading or writing a mark, so FFileBegin
            // stays 0; only an empty file gets the mark.
            Ok = FFileSize > 0 ? SeekEnd() : !WithMark || WriteMark();
            break;
        case fmReadOnly:
        case fmReadAndWrite:
            // The read modes take FCharset and FFileBegin from the mark found at the start of the
            // file.
            Ok = !WithMark || DetectMark();
            break;
        }
    }
    if (!Ok) {
        // Abandon closes the handle and removes any temporary, leaving the target untouched.
        Abandon();
        return false;
    }
    return true;
}

bool TFile::OpenTarget(const QString& Path) {
    // When unprotected, FTempFileName holds the target path itself, so messages and Retry name the
    // file that was actually opened.
    FTempFileName = Path;
    if (LogLevelEnabled(mlDebug))
        DebugLine("Opening for " + FileModeName(FMode) + ' ' + FTempFileName);
    int Flags = O_CLOEXEC;
    switch (FMode) {
    case fmReadOnly:
        Flags |= O_RDONLY;
        break;
    case fmRewrite:
    case fmAppend:
        Flags |= O_WRONLY | O_CREAT;
        break;
    case fmReadAndWrite:
        Flags |= O_RDWR | O_CREAT;
        break;
    }
    const QByteArray Name = QFile::encodeName(Path);
    for (;;) {
        int Error = 0;
        // 0666 is reduced by the process umask when the file is created.
        const int Handle = open(Name.constData(), Flags, 0666);
        if (Handle < 0) {
            Error = errno;
        } else {
            struct stat Info;
            if (fstat(Handle, &Info) != 0)
                Error = errno;
            else if (S_ISDIR(Info.st_mode))
                Error = EISDIR;
            if (Error == 0) {
                FHandle = Handle;
                return true;
            }
            close(Handle);
        }
        // EINTR repeats at once; any other error repeats only if Retry agrees. The handle has
        // already been closed, so a repeat does not leak it.
        if (Error != EINTR && !Retry(Error))
            return false;
    }
}

bool TFile::OpenTemporary(const QString& Path) {
    FTargetName = FollowLink(Path);
    for (;;) {
        // The handle is the temporary file's, and FTempFileName receives its name; Commit later
        // renames it over FTargetName.
        FHandle = CreateTempFileBeside(FTargetName, FTempFileName);
        if (FHandle >= 0)
            break;
        if (errno != EINTR && !RetryTarget(errno))
            return false;
    }
    if (LogLevelEnabled(mlDebug))
        DebugLine("Opening for " + FileModeName(FMode) + ' ' + FTempFileName);
    struct stat Info;
    // Only read-write mode needs the target's current content. A target that does not exist, or is
    // not a regular file, leaves the temporary empty.
    if (FMode == fmReadAndWrite && stat(QFile::encodeName(FTargetName).constData(), &Info) == 0 &&
        S_ISREG(Info.st_mode) && !CopyTargetInto(FTargetName)) {
        Abandon();
        return false;
    }
    return true;
}

// Copies the current content of the target into the fresh temporary file.
bool TFile::CopyTargetInto(const QString& Path) {
    const QByteArray Name = QFile::encodeName(Path);
    for (;;) {
        int Error = 0;
        const int Source = open(Name.constData(), O_RDONLY | O_CLOEXEC);
        if (Source < 0) {
            Error = errno;
        } else {
            // The temporary is emptied and rewound before each attempt, so a repeated copy does
            // not add to a partial earlier one.
            if (ftruncate(FHandle, 0) != 0 || lseek(FHandle, 0, SEEK_SET) != 0)
                Error = errno;
            if (Error == 0)
                Error = CopyDescriptorContent(Source, FHandle);
            close(Source);
            if (Error == 0)
                return true;
        }
        // CopyDescriptorContent gives 0 or an error code; on an error, RetryTarget decides whether
        // the whole copy starts again.
        if (!RetryTarget(Error))
            return false;
    }
}

bool TFile::WriteMark() {
    const QByteArrayView Mark = CharsetMark(FCharset);
    if (!Mark.isEmpty()) {
        // RawWrite writes at FFileBegin + FFilePos, which are both 0 at this point in Open.
        if (!RawWrite(Mark.data(), Mark.size()))
            return false;
        // The mark now lies before position 0. For a 3-byte mark, FFileBegin becomes 3, and the
        // first text byte goes to file offset 3 at position 0.
        FFileBegin = Mark.size();
        FFilePos = 0;
        FFileSize = 0;
    }
    return true;
}

bool TFile::DetectMark() {
    char Head[4];
    int64_t Got = 0;
    while (Got < 4) {
        // Up to four bytes are read from offset 0 of the file; a shorter file gives fewer, and
        // DetectCharset pads them.
        const ssize_t Read = pread(FHandle, Head + Got, 4 - Got, Got);
        if (Read > 0) {
            Got += Read;
        } else if (Read == 0) {
            break;
        } else if (errno != EINTR && !Retry(errno)) {
            return false;
        }
    }
    int Length = 0;
    FCharset = DetectCharset(QByteArrayView(Head, Got), FDefaultCharset, Length);
    if (Length > 0) {
        FFileBegin = Length;
        // FFileSize becomes the size after the mark: a 100-byte file with a 2-byte mark gets
        // FFileBegin 2 and FFileSize 98.
        FFileSize -= Length;
    }
    return SeekBegin();
}

// Closes a failed open without committing anything.
void TFile::Abandon() {
    if (FHandle >= 0)
        close(FHandle);
    FHandle = -1;
    // Only a protected file's temporary is removed; the target is never deleted here.
    if (FProtected)
        unlink(QFile::encodeName(FTempFileName).constData());
    FBuffer.reset();
    DropBuffer();
}

bool TFile::Seek(int64_t Pos) {
    // Seek only stores the position. The buffer is kept because it is keyed by position. A
    // position past the end is accepted; a later write there leaves a gap that reads as zero
    // bytes.
    if (Pos < 0) {
        IOError(FTempFileName, EINVAL);
        return false;
    }
    FFilePos = Pos;
    return true;
}

bool TFile::RawRead(void* Buf, int64_t Count) {
    char* Bytes = static_cast<char*>(Buf);
    int64_t Done = 0;
    while (const int Error =
               TransferAt(pread, FHandle, Bytes, Count, FFileBegin + FFilePos, Done)) {
        if (!Retry(Error)) {
            FFilePos += Done;
            return false;
        }
    }
    FileStatistics.ReadCount.fetch_add(1, std::memory_order_relaxed);
    FileStatistics.ReadBytes.fetch_add(Done, std::memory_order_relaxed);
    FFilePos += Done;
    if (LogLevelEnabled(mlDebug))
        DebugLine("Reading " + BytesToText(ofIO, Done) + " from " + FTempFileName);
    // A short read, usually at end of file, counts as a failure; the position still advances past
    // the bytes that were read.
    if (Done < Count) {
        ShowWarning("Reading only " + QString::number(Done) + '/' + QString::number(Count) +
                    " from " + FTempFileName);
        return false;
    }
    return true;
}

bool TFile::RawWrite(const void* Buf, int64_t Count) {
    const char* Bytes = static_cast<const char*>(Buf);
    int64_t Done = 0;
    while (const int Error =
               TransferAt(pwrite, FHandle, Bytes, Count, FFileBegin + FFilePos, Done)) {
        if (!Retry(Error)) {
            // FWriteFailed stops Close from committing the temporary, so a partial write never
            // replaces the target.
            FWriteFailed = true;
            FFilePos += Done;
            FFileSize = std::max(FFileSize, FFilePos);
            return false;
        }
    }
    FileStatistics.WriteCount.fetch_add(1, std::memory_order_relaxed);
    FileStatistics.WriteBytes.fetch_add(Done, std::memory_order_relaxed);
    FFilePos += Done;
    FFileSize = std::max(FFileSize, FFilePos);
    if (LogLevelEnabled(mlDebug))
        DebugLine("Writing " + BytesToText(ofIO, Done) + " to " + FTempFileName);
    if (Done < Count) {
        FWriteFailed = true;
        ShowWarning("Writing only " + QString::number(Done) + '/' + QString::number(Count) +
                    " to " + FTempFileName);
        return false;
    }
    return true;
}

bool TFile::BlockRead(void* Buf, int64_t Count) {
    // Dirty buffered bytes are written first, so the raw read sees them.
    if (!SaveBuffer())
        return false;
    return RawRead(Buf, Count);
}

bool TFile::BlockWrite(const void* Buf, int64_t Count) {
    if (!SaveBuffer())
        return false;
    // The written range FFilePos..FFilePos+Count-1 overlaps the buffered range, so the buffer
    // would hold stale bytes. For example, a buffer of 0..4095 and 10 bytes at 4090 overlap. An
    // empty buffer (INT64_MAX..-1) never overlaps.
    if (FBufStart <= FFilePos + Count - 1 && FFilePos <= FBufEnd)
        DropBuffer();
    return RawWrite(Buf, Count);
}

bool TFile::FillWrite(int64_t Count) {
    if (Count <= 0)
        return true;
    // The parentheses zero-initialize the array, and it is reused for every piece.
    const std::unique_ptr<char[]> Zeros(new char[std::min(Count, FileBufferSize)]());
    while (Count > 0) {
        const int64_t Piece = std::min(Count, FileBufferSize);
        if (!BlockWrite(Zeros.get(), Piece))
            return false;
        Count -= Piece;
    }
    return true;
}

void TFile::DropBuffer() {
    // This empty range fails every "position inside the buffer" test, so the next access refills
    // or restarts the buffer.
    FBufStart = INT64_MAX;
    FBufEnd = -1;
    FNeedSaveBuffer = false;
    FDirtyStart = FDirtyEnd = 0;
}

bool TFile::SaveBuffer() {
    if (!FNeedSaveBuffer)
        return true;
    const int64_t Pos = FFilePos;
    // RawWrite writes at FFilePos, so the position is moved to the dirty start and then restored.
    // With FBufStart 8192 and dirty range 8200..8210, 10 bytes are written from buffer offset 8 at
    // position 8200.
    FFilePos = FDirtyStart;
    const bool Ok = RawWrite(FBuffer.get() + (FDirtyStart - FBufStart), FDirtyEnd - FDirtyStart);
    FFilePos = Pos;
    if (Ok) {
        // On failure the dirty range and FNeedSaveBuffer remain set, so a later SaveBuffer tries
        // again.
        FNeedSaveBuffer = false;
        FDirtyStart = FDirtyEnd = 0;
    }
    return Ok;
}

// Mirrors the aligned block around FFilePos (which lies before FFileSize).
bool TFile::FillBuffer() {
    if (!SaveBuffer())
        return false;
    if (!FBuffer)
        FBuffer.reset(new char[FileBufferSize]);
    const int64_t Pos = FFilePos;
    // The block is aligned down to a multiple of FileBufferSize and clipped to the file. With
    // FileBufferSize B, position 2B+5 loads 2B up to the smaller of 3B-1 and FFileSize-1.
    const int64_t Start = Pos / FileBufferSize * FileBufferSize;
    const int64_t End = std::min(Start + FileBufferSize - 1, FFileSize - 1);
    FFilePos = Start;
    const bool Ok = RawRead(FBuffer.get(), End - Start + 1);
    FFilePos = Pos;
    if (!Ok) {
        DropBuffer();
        return false;
    }
    FBufStart = Start;
    FBufEnd = End;
    return true;
}

bool TFile::ReadlnNoConversion(QByteArray& Line) {
    Line.resize(0);
    // At end of file the result is false with an empty Line.
    if (FFilePos >= FFileSize)
        return false;
    const bool Wide = FCharset == fcUTF16LE;
    while (FFilePos < FFileSize) {
        if (FFilePos < FBufStart || FFilePos > FBufEnd) {
            if (!FillBuffer()) {
                // A failed refill jumps to end of file, so the loop ends and the bytes gathered so
                // far are returned as a line.
                FFilePos = FFileSize;
                break;
            }
        }
        const char* Start = FBuffer.get() + (FFilePos - FBufStart);
        const int64_t Available = FBufEnd - FFilePos + 1;
        if (!Wide) {
            // In single-byte charsets a line ends at LF, and CR bytes are removed anywhere in it.
            // "ab\r\ncd" gives "ab" and leaves the position at "c". Without an LF in the buffer,
            // the line continues into the next block.
            const char* Feed = static_cast<const char*>(std::memchr(Start, '\n', Available));
            const int64_t Length = Feed ? Feed - Start : Available;
            for (const char *Run = Start, *End = Start + Length; Run < End;) {
                const char* Return = static_cast<const char*>(std::memchr(Run, '\r', End - Run));
                const char* RunEnd = Return ? Return : End;
                Line.append(Run, RunEnd - Run);
                Run = Return ? Return + 1 : End;
            }
            FFilePos += Feed ? Length + 1 : Length;
            if (Feed)
                return true;
        } else {
            int64_t I = 0;
            for (; I + 1 < Available; I += 2) {
                // In UTF-16LE, the LF unit is the byte pair '\n',0. CR units are skipped, and
                // every other unit is copied as two raw bytes.
                if (Start[I + 1] == 0 && Start[I] == '\n') {
                    FFilePos += I + 2;
                    return true;
                }
                if (Start[I + 1] != 0 || Start[I] != '\r')
                    Line.append(Start + I, 2);
            }
            if (I < Available)
                Line.append(Start[I++]);
            FFilePos += I;
        }
    }
    // True means a line was read, even one without a terminator at the end of the file.
    return true;
}

bool TFile::ConvertibleCharset() {
    if (CharsetSupported(FCharset))
        return true;
    // The warning appears once per Open.
    if (!FCharsetWarned) {
        FCharsetWarned = true;
        ShowWarning(QStringLiteral("Unsupported charset in file %1"), {FFileName});
    }
    return false;
}

bool TFile::Readln(QByteArray& Line) {
    // ANSI lines come back as raw bytes. Other charsets are decoded and re-encoded, so characters
    // that ANSI lacks become "?".
    if (FCharset == fcAnsi)
        return ReadlnNoConversion(Line);
    QString Text;
    const bool Result = Readln(Text);
    Line = TextToAnsi(Text);
    return Result;
}

bool TFile::Readln(QString& Line) {
    QByteArray Bytes;
    const bool Result = ReadlnNoConversion(Bytes);
    // For an unsupported charset Line is empty, but the result still reports whether a line was
    // read.
    Line = ConvertibleCharset() ? DecodeFileText(Bytes, FCharset) : QString();
    return Result;
}

bool TFile::WriteNoConversion(const void* Bytes, int64_t Length) {
    const char* Source = static_cast<const char*>(Bytes);
    while (Length > 0) {
        // Writing continues in the current buffer when the position lies inside its valid bytes or
        // just after them, and the block still has room.
        const bool Inside = FBuffer && FFilePos >= FBufStart && FFilePos <= FBufEnd + 1 &&
                            FFilePos < FBufStart + FileBufferSize;
        if (!Inside) {
            if (!SaveBuffer())
                return false;
            if (!FBuffer)
                FBuffer.reset(new char[FileBufferSize]);
            // A new empty buffer starts at the position; FBufEnd = FBufStart - 1 marks it as
            // holding no valid bytes.
            FBufStart = FFilePos;
            FBufEnd = FFilePos - 1;
        }
        // The piece is limited to the room left in the block.
        const int64_t Piece = std::min(Length, FBufStart + FileBufferSize - FFilePos);
        std::memcpy(FBuffer.get() + (FFilePos - FBufStart), Source, Piece);
        if (!FNeedSaveBuffer) {
            FDirtyStart = FFilePos;
            FDirtyEnd = FFilePos + Piece;
            FNeedSaveBuffer = true;
        } else {
            // The dirty range grows to cover both writes: dirty 10..20 and 5 bytes at 20 give
            // 10..25.
            FDirtyStart = std::min(FDirtyStart, FFilePos);
            FDirtyEnd = std::max(FDirtyEnd, FFilePos + Piece);
        }
        FFilePos += Piece;
        FBufEnd = std::max(FBufEnd, FFilePos - 1);
        FFileSize = std::max(FFileSize, FFilePos);
        Source += Piece;
        Length -= Piece;
    }
    return true;
}

bool TFile::Write(const QByteArray& Text) {
    if (Text.isEmpty())
        return true;
    // ANSI bytes are stored as they are; other charsets go through text and are encoded.
    if (FCharset == fcAnsi)
        return WriteNoConversion(Text);
    return Write(AnsiToText(Text));
}

bool TFile::Write(const QString& Text) {
    if (Text.isEmpty())
        return true;
    // With an unsupported charset nothing is written and the result is false.
    return ConvertibleCharset() && WriteNoConversion(EncodeFileText(Text, FCharset));
}

bool TFile::Writeln(const QByteArray& Text) {
    // Lines always end with CR LF, encoded in the file's charset.
    return Write(Text + "\r\n");
}

bool TFile::Writeln(const QString& Text) {
    return Write(Text + "\r\n");
}

bool TFile::Truncate() {
    if (!SaveBuffer())
        return false;
    // The cut is at the absolute offset FFileBegin + FFilePos, so the charset mark is kept.
    while (ftruncate(FHandle, FFileBegin + FFilePos) != 0) {
        if (errno != EINTR && !Retry(errno)) {
            FWriteFailed = true;
            return false;
        }
    }
    FFileSize = FFilePos;
    // The buffer may hold bytes past the new end, so it is dropped.
    DropBuffer();
    return true;
}

bool TFile::FlushFileBuffers() {
    if (!SaveBuffer())
        return false;
    while (fsync(FHandle) != 0) {
        if (errno != EINTR && !Retry(errno)) {
            FWriteFailed = true;
            return false;
        }
    }
    return true;
}

bool TFile::Lock(int64_t From, int64_t Count) {
    if (Count <= 0)
        return true;
    struct flock Range = {};
    // A write lock needs a handle open for writing, so read-only files take a read lock. From and
    // Count are absolute file offsets, not shifted by FFileBegin.
    Range.l_type = FMode == fmReadOnly ? F_RDLCK : F_WRLCK;
    Range.l_whence = SEEK_SET;
    Range.l_start = From;
    Range.l_len = Count;
    // F_OFD_SETLK does not wait: a range already locked fails at once, and Retry decides whether
    // to try again. OFD locks belong to this open handle and are released when it closes.
    while (fcntl(FHandle, F_OFD_SETLK, &Range) != 0) {
        if (errno != EINTR && !Retry(errno))
            return false;
    }
    return true;
}

bool TFile::UnLock(int64_t From, int64_t Count) {
    if (Count <= 0)
        return true;
    struct flock Range = {};
    Range.l_type = F_UNLCK;
    Range.l_whence = SEEK_SET;
    Range.l_start = From;
    Range.l_len = Count;
    while (fcntl(FHandle, F_OFD_SETLK, &Range) != 0) {
        if (errno != EINTR && !Retry(errno))
            return false;
    }
    return true;
}

// Renames the complete temporary file over the target.
bool TFile::Commit() {
    const QByteArray Temp = QFile::encodeName(FTempFileName);
    const QByteArray Target = QFile::encodeName(FTargetName);
    // rename replaces the target in a single step, so readers see either the old file or the
    // complete new one.
    while (rename(Temp.constData(), Target.constData()) != 0) {
        if (errno != EINTR && !RetryTarget(errno))
            return false;
    }
    SyncParentDir(FTargetName);
    return true;
}

bool TFile::Close(bool ChangeDate, bool Forced) {
    if (!Opened()) {
        ShowWarning(QStringLiteral("Cannot again close file %1."), {FTempFileName});
        return false;
    }
    if (LogLevelEnabled(mlDebug))
        DebugLine("Closing " + FTempFileName);
    // A failed save is remembered in Ok, but the close still goes on to release the handle.
    bool Ok = SaveBuffer();
    FBuffer.reset();
    DropBuffer();
    if (ChangeDate && FMode != fmReadOnly) {
        // UTIME_OMIT keeps the access time, and UTIME_NOW sets the modification time to the
        // current time.
        const timespec Times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        futimens(FHandle, Times);
    }
    const bool Commits = FProtected && !Forced && !FDeleteAfterClose;
    // The temporary is synced before the rename so that the new content is on disk before it
    // replaces the target. This is skipped when a write has already failed, since no commit will
    // follow.
    if (Commits && !FWriteFailed && !FlushFileBuffers())
        Ok = false;
    if (close(FHandle) != 0 && errno != EINTR) {
        IOError(FTempFileName, errno);
        FWriteFailed = true;
        Ok = false;
    }
    FHandle = -1;
    if (FProtected) {
        bool Committed = false;
        if (Commits && FWriteFailed)
            MainLogAdd("Keeping " + FTargetName + " unchanged after a failed write.", mlWarning);
        else if (Commits)
            Committed = Commit();
        // Every temporary that is not committed is removed, including after forced or
        // delete-after-close closes.
        if (!Committed)
            unlink(QFile::encodeName(FTempFileName).constData());
        // A protected close that was never meant to commit succeeds unless an earlier step failed.
        Ok = Ok && (Committed || !Commits);
    } else if (FDeleteAfterClose) {
        Ok = DeleteFileEx(FTempFileName) && Ok;
    }
    return Ok;
}
