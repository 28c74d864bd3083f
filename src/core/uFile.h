#pragma once
// Buffered file: the program's one way of touching a file on disk. Adds to a
// system file descriptor a detected or chosen charset with its byte-order mark,
// a 128 KiB buffer for text lines and text writes, block transfers at the
// current position, a protected rewrite that replaces the target only when the
// new content is complete, a Retry/Ignore prompt (IOErrorRetry) for every
// failing system call, a debug log line for every open, transfer and close, and
// process-wide read/write statistics.
//
// Positions are data positions: they count from the end of the byte-order mark.
//
// Protected rewrite (fmRewrite and fmReadAndWrite while Protection is on): the
// data go to a new temporary file beside the target (same directory, so the
// same file system), named "." + target name + "." + random letters + ".tmp",
// created with the target's permissions. Close writes it out (fsync) and
// renames it over the target, then syncs the directory, so the target is at
// every moment either wholly old or wholly new. When anything failed on the
// way (a write, the flush, the rename), the temporary file is removed, the
// target stays as it was, and Close returns false; a forced close abandons
// the rewrite in the same way. A symbolic link as target is followed: the file it points to is
// replaced, the link stays. The target's folder must be writable. A temporary
// file left by a killed process is not cleaned up later.
//
// Platform notes: there are no sharing modes (other processes may always read
// and write); Lock/UnLock are open-file-description record locks
// (F_OFD_SETLK), non-blocking, exclusive on a writable file and shared on a
// read-only one; a failing close() is reported once and never retried (the
// descriptor is gone either way).
//
// One thread per TFile. The statistics may be updated from any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

enum TFileMode : uint8_t { fmReadOnly, fmRewrite, fmAppend, fmReadAndWrite };

// "Read Only", "Rewrite", "Append", "Read And Write".
QString FileModeName(TFileMode Mode);

// Charsets a file may carry, each with its byte-order mark (fcAnsi has none).
// Text conversion exists for fcAnsi (the charset of the user's locale),
// fcUTF8 and fcUTF16LE; the others are recognised and their marks written,
// but their text operations report "Unsupported charset in file %1".
enum TFileCharset : uint8_t {
    fcAnsi,
    fcUTF8,      // EF BB BF
    fcUTF16BE,   // FE FF
    fcUTF16LE,   // FF FE
    fcUTF32BE,   // 00 00 FE FF
    fcUTF32LE,   // FF FE 00 00
    fcUTF7a,     // 2B 2F 76 38
    fcUTF7b,     // 2B 2F 76 39
    fcUTF7c,     // 2B 2F 76 2B
    fcUTF7d,     // 2B 2F 76 2F
    fcUTF1,      // F7 64 4C
    fcUTFEBCDIC, // DD 73 66 73
    fcSCSU,      // 0E FE FF
    fcBOCU1,     // FB EE 28
    fcBOCU1b,    // FB EE 28 FF
    fcGB18030,   // 84 31 95 33
};
inline constexpr int FileCharsetCount = fcGB18030 + 1;

// The byte-order mark of Charset (empty for fcAnsi).
QByteArrayView CharsetMark(TFileCharset Charset);

// The charset whose mark begins Head, the longer one where one mark begins
// another (FF FE 00 00 is fcUTF32LE); Default when none does. Head is padded
// with spaces to 4 bytes first, so a shorter file matches only a mark that it
// holds completely. MarkLength gets the mark's length (0 for Default).
TFileCharset DetectCharset(QByteArrayView Head, TFileCharset Default, int& MarkLength);

// Whether Readln and Write convert text in Charset.
bool CharsetSupported(TFileCharset Charset);
// Text to bytes in Charset and back, without a mark: fcAnsi in the charset of
// the user's locale, fcUTF8, fcUTF16LE; empty for the other charsets. A
// trailing odd byte of UTF-16LE data is dropped.
QByteArray EncodeFileText(const QString& Text, TFileCharset Charset);
QString DecodeFileText(QByteArrayView Bytes, TFileCharset Charset);

// Open flags. ffSequentialScan tells the system the file is read from start to
// end; ffNoCharsetMark writes and detects no byte-order mark.
inline constexpr uint32_t ffNoCharsetMark = 0x100;
inline constexpr uint32_t ffSequentialScan = 0x08000000;

// Size of the line buffer and of the blocks FillWrite writes.
inline constexpr int64_t FileBufferSize = 131072;

// Process-wide file transfer figures: successful block transfers and their
// bytes (the buffer's own transfers included). The run statistics keep them
// across runs and may set them.
struct TFileStatistics {
    std::atomic<uint32_t> ReadCount{0};
    std::atomic<int64_t> ReadBytes{0};
    std::atomic<uint32_t> WriteCount{0};
    std::atomic<int64_t> WriteBytes{0};
};
extern TFileStatistics FileStatistics;

class TFile {
public:
    // A closed file: charset fcUTF8, default charset fcAnsi, protection on,
    // no delete after close.
    TFile();
    // A file still open is closed by force ("Forcing close of file %1."): a
    // protected rewrite is abandoned and the target stays unchanged.
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Opens FileName (expanded with ExpandPath) in Mode; an open file is closed
    // first ("Forcing close file %1."), committing its rewrite. fmReadOnly
    // requires an existing file; the other modes create a missing one. By mode:
    // fmRewrite empties the file and writes Charset's mark; fmAppend goes to
    // the end of a non-empty file and writes the mark into an empty one;
    // fmReadOnly and fmReadAndWrite detect the mark (Charset becomes the
    // detected one, or DefaultCharset). A directory is not a file. Failures go
    // through the prompt; after Ignore (or a failed size query or mark write)
    // the result is false and the file is closed.
    bool Open(const QString& FileName, TFileMode Mode, uint32_t Flags = ffSequentialScan);

    // Moves to data position Pos (>= 0; beyond the end is allowed, a write
    // there leaves a gap of zeros). False after an ignored failure.
    bool Seek(int64_t Pos);
    bool SeekBegin() { return Seek(0); }
    bool SeekEnd() { return Seek(FFileSize); }

    // Transfer Count bytes at the current position, past the line buffer
    // (which is written back first and kept coherent), and advance by what
    // was transferred. True only when all Count bytes were transferred; a
    // short transfer is reported as a warning ("Reading only 5/8 from ...").
    bool BlockRead(void* Buf, int64_t Count);
    bool BlockWrite(const void* Buf, int64_t Count);
    // Writes Count zero bytes in blocks of at most FileBufferSize; true when
    // every block was written.
    bool FillWrite(int64_t Count);

    // The next line, without its LF, every CR dropped (for fcUTF16LE the test
    // is per 16-bit unit: LF ends the line, CR units are dropped). The last
    // line may end at the end of data. False with an empty Line at end of data.
    bool ReadlnNoConversion(QByteArray& Line);
    // The next line converted from Charset: to the locale's charset, or to
    // text. An unsupported charset gives an empty line and one warning per
    // open file; the result is that of the read.
    bool Readln(QByteArray& Line);
    bool Readln(QString& Line);

    // Put bytes into the line buffer at the current position; the file grows
    // as needed. False when writing back a full buffer failed.
    bool WriteNoConversion(const void* Bytes, int64_t Length);
    bool WriteNoConversion(QByteArrayView Bytes) {
        return WriteNoConversion(Bytes.data(), Bytes.size());
    }
    // Convert to Charset (bytes are taken as the locale's charset) and put into
    // the buffer. An empty text writes nothing and returns true; an
    // unsupported charset warns and returns false.
    bool Write(const QByteArray& Text);
    bool Write(const QString& Text);
    // Write of Text + CR LF.
    bool Writeln(const QByteArray& Text);
    bool Writeln(const QString& Text);

    // Writes back the buffer; with ChangeDate (and a writable mode) the last
    // write time becomes now; closes; commits or abandons a protected rewrite;
    // with DeleteAfterClose deletes the file that was opened (never the
    // target of a protected rewrite). Forced abandons a protected rewrite.
    // True when every step succeeded and the data reached the target; a
    // closed file gives a warning ("Cannot again close file %1.") and false.
    bool Close(bool ChangeDate = true, bool Forced = false);
    // Ends the file at the current position.
    bool Truncate();
    // Writes back the buffer and flushes the system's cache to the disk.
    bool FlushFileBuffers();
    bool Eof() const { return FFilePos >= FFileSize; }

    // Lock or unlock Count bytes of the file from byte offset From (offsets
    // of the file itself, mark included). Count <= 0 does nothing.
    bool Lock(int64_t From, int64_t Count);
    bool UnLock(int64_t From, int64_t Count);

    TFileCharset Charset() const { return FCharset; }
    void SetCharset(TFileCharset Value) { FCharset = Value; }
    TFileCharset DefaultCharset() const { return FDefaultCharset; }
    void SetDefaultCharset(TFileCharset Value) { FDefaultCharset = Value; }
    bool DeleteAfterClose() const { return FDeleteAfterClose; }
    void SetDeleteAfterClose(bool Value) { FDeleteAfterClose = Value; }
    // Takes effect at the next Open.
    bool Protection() const { return FProtection; }
    void SetProtection(bool Value) { FProtection = Value; }
    int Handle() const { return FHandle; }
    // The name as given to Open.
    const QString& FileName() const { return FFileName; }
    // The file actually open: the expanded target, or the temporary file.
    const QString& TempFileName() const { return FTempFileName; }
    int64_t FilePos() const { return FFilePos; }
    int64_t FileSize() const { return FFileSize; }
    bool Opened() const { return FHandle >= 0; }

private:
    bool OpenTarget(const QString& Path);
    bool OpenTemporary(const QString& Path);
    bool CopyTargetInto(const QString& Path);
    bool WriteMark();
    bool DetectMark();
    void Abandon();
    bool Commit();
    bool RawRead(void* Buf, int64_t Count);
    bool RawWrite(const void* Buf, int64_t Count);
    bool FillBuffer();
    bool SaveBuffer();
    void DropBuffer();
    bool ConvertibleCharset();
    bool Retry(int Error);
    bool RetryTarget(int Error);

    TFileCharset FCharset = fcUTF8;
    bool FProtection = true;
    TFileCharset FDefaultCharset = fcAnsi;
    bool FDeleteAfterClose = false;
    int FHandle = -1;
    QString FFileName;
    QString FTempFileName;
    TFileMode FMode = fmReadOnly;
    std::unique_ptr<char[]> FBuffer;
    // Mirrored data positions: FBufStart..FBufEnd; INT64_MAX in FBufStart
    // when nothing is mirrored.
    int64_t FBufStart = INT64_MAX;
    int64_t FBufEnd = -1;
    bool FNeedSaveBuffer = false;
    // The bytes written into the buffer and not yet to the file.
    int64_t FDirtyStart = 0;
    int64_t FDirtyEnd = 0;
    int64_t FFileBegin = 0;
    int64_t FFilePos = 0;
    int64_t FFileSize = 0;
    // Protected rewrite of the open file, and the file it replaces.
    bool FProtected = false;
    QString FTargetName;
    // A write, truncation or flush of this open failed: the rewrite must not
    // replace its target.
    bool FWriteFailed = false;
    bool FCharsetWarned = false;
};
