/*
 * Tests TFile: charset mark detection, line reading in several encodings and across long lines,
 * and protected rewrites. A protected rewrite writes a hidden temporary file and replaces the
 * target only when Close succeeds, while unprotected modes write in place. Also covered are block
 * transfers with global statistics, locks, and the Retry/Ignore questions raised on errors. Each
 * FileTest gets a scratch folder, a log recording entries from mlDebug up and a presenter that
 * answers -1, so a test can check what was logged and asked. A presenter made inside a test takes
 * over the questions from the fixture's one.
 */
#include "core/uFile.h"

#include "core/ScratchFolder.h"
#include "core/ScriptedMessages.h"
#include "core/uFiles.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// These are the indexes a presenter returns for the buttons "&Retry" and "&Ignore", in that order,
// as checked below.
constexpr int32_t Retry = 0, Ignore = 1;

struct FileTest : testing::Test {
    TScratchFolder Folder;
    // Recording from mlDebug up keeps the Opening and Closing lines that
    // ProtectedRewriteReplacesTheTargetOnlyAtClose looks for.
    TRecordingLog Log{mlDebug};
    TScriptedPresenter Presenter;

    QStringList LogLines() const {
        QStringList Lines;
        for (const TLogEntry& Entry : Log.Entries)
            Lines.append(Entry.Line);
        return Lines;
    }
};

QStringList ReadLines(TFile& File) {
    QStringList Lines;
    QString Line;
    while (File.Readln(Line))
        Lines.append(Line);
    return Lines;
}

TEST(FileCharset, MarksAreDetectedLongestFirstAndShortHeadsArePadded) {
    struct Case {
        QByteArray Head;
        TFileCharset Charset;
        int Length;
    };
    // Each case gives a file head, the charset DetectCharset must report and the mark length. A
    // head shorter than a mark falls back to the default with length 0. The four-byte UTF-32LE
    // mark wins over the UTF-16LE mark it begins with, but FF FE followed by 00 and another byte
    // is UTF-16LE.
    const Case Cases[] = {
        {"", fcAnsi, 0},
        {"a", fcAnsi, 0},
        {"\xEF\xBB", fcAnsi, 0},
        {"\xEF\xBB\xBF", fcUTF8, 3},
        {"\xEF\xBB\xBFx", fcUTF8, 3},
        {"\xFF\xFE", fcUTF16LE, 2},
        {QByteArray("\xFF\xFE\x00", 3), fcUTF16LE, 2},
        {QByteArray("\xFF\xFE\x00\x00", 4), fcUTF32LE, 4},
        {QByteArray("\xFF\xFE"
                    "a\x00",
                    4),
         fcUTF16LE, 2},
        {"\xFE\xFF", fcUTF16BE, 2},
        {QByteArray("\x00\x00\xFE\xFF", 4), fcUTF32BE, 4},
        {QByteArray("\x00\x00\xFE", 3), fcAnsi, 0},
        {"+/v8", fcUTF7a, 4},
        {"+/v9", fcUTF7b, 4},
        {"+/v+", fcUTF7c, 4},
        {"+/v/", fcUTF7d, 4},
        {"+/v", fcAnsi, 0},
        {"\xF7\x64\x4C", fcUTF1, 3},
        {"\xDD\x73\x66\x73", fcUTFEBCDIC, 4},
        {"\x0E\xFE\xFF", fcSCSU, 3},
        {"\xFB\xEE\x28", fcBOCU1, 3},
        {"\xFB\xEE\x28\xFF", fcBOCU1b, 4},
        {"\x84\x31\x95\x33", fcGB18030, 4},
    };
    for (const Case& C : Cases) {
        int Length = -1;
        EXPECT_EQ(DetectCharset(C.Head, fcAnsi, Length), C.Charset) << C.Head.toHex().data();
        EXPECT_EQ(Length, C.Length) << C.Head.toHex().data();
    }
    int Length = -1;
    // Without a mark the caller's default is returned, here fcUTF8, with length 0.
    EXPECT_EQ(DetectCharset("plain", fcUTF8, Length), fcUTF8);
    EXPECT_EQ(Length, 0);
    // Every charset from fcUTF8 to the last has a mark from CharsetMark that DetectCharset
    // recognizes at its full length; fcAnsi has none.
    for (int Charset = fcUTF8; Charset < FileCharsetCount; ++Charset) {
        const QByteArray Mark = CharsetMark(TFileCharset(Charset)).toByteArray();
        EXPECT_EQ(DetectCharset(Mark, fcAnsi, Length), Charset);
        EXPECT_EQ(Length, Mark.size());
    }
    EXPECT_TRUE(CharsetMark(fcAnsi).isEmpty());
}

TEST_F(FileTest, ReadingDetectsTheMarkAndCountsDataAfterIt) {
    struct Case {
        QByteArray Content;
        TFileCharset Charset;
        int64_t Size;
    };
    // FileSize counts only the bytes after a mark: EF BB BF plus "hello" is 8 bytes on disk but
    // size 5. A lone FF is no mark and counts as data.
    const Case Cases[] = {
        {"\xEF\xBB\xBFhello", fcUTF8, 5}, {"hello", fcAnsi, 5}, {"\xEF\xBB\xBF", fcUTF8, 0},
        {"\xFF\xFE", fcUTF16LE, 0},       {"\xFF", fcAnsi, 1},  {"", fcAnsi, 0},
    };
    for (const Case& C : Cases) {
        WriteRaw(Folder("a.txt"), C.Content);
        TFile File;
        ASSERT_TRUE(File.Open(Folder("a.txt"), fmReadOnly));
        EXPECT_EQ(File.Charset(), C.Charset) << C.Content.toHex().data();
        EXPECT_EQ(File.FileSize(), C.Size) << C.Content.toHex().data();
        EXPECT_TRUE(File.Close());
    }
    WriteRaw(Folder("b.txt"), "\xEF\xBB\xBFhello");
    TFile File;
    // With ffNoCharsetMark no mark is detected: the size is all 8 bytes and the first read returns
    // the mark bytes.
    ASSERT_TRUE(File.Open(Folder("b.txt"), fmReadOnly, ffNoCharsetMark));
    EXPECT_EQ(File.FileSize(), 8);
    char Head[3];
    ASSERT_TRUE(File.BlockRead(Head, 3));
    EXPECT_EQ(QByteArray(Head, 3), QByteArray("\xEF\xBB\xBF"));
    // None of these opens or reads asked a question.
    EXPECT_TRUE(Presenter.Shown.isEmpty());
}

TEST_F(FileTest, LinesEndAtLineFeedsAndLoseEveryCarriageReturn) {
    struct Case {
        QByteArray Content;
        QStringList Lines;
    };
    // Every carriage return is dropped, even one not followed by a line feed, so "x\ry\r\n" gives
    // "xy". A last line without a line feed is still returned, and an empty file gives no lines.
    const Case Cases[] = {
        {"a\r\nb\r\n", {"a", "b"}}, {"a\nb", {"a", "b"}}, {"a\r\n\r\nlast", {"a", "", "last"}},
        {"x\ry\r\n", {"xy"}},       {"\n", {""}},         {"", {}},
    };
    for (const Case& C : Cases) {
        WriteRaw(Folder("lines.txt"), C.Content);
        TFile File;
        ASSERT_TRUE(File.Open(Folder("lines.txt"), fmReadOnly));
        EXPECT_EQ(ReadLines(File), C.Lines) << C.Content.data();
        QString Line = "stale";
        // After the last line Readln returns false and clears the string it was given.
        EXPECT_FALSE(File.Readln(Line));
        EXPECT_TRUE(Line.isEmpty());
    }
}

TEST_F(FileTest, Utf8AndUtf16LittleEndianLinesDecode) {
    const QString Text = QString::fromUtf8("Příliš\nžluťoučký\n€");
    QByteArray Utf16("\xFF\xFE");
    // The UTF-16 file is built by hand after its FF FE mark: CRLF line ends, each code unit
    // written low byte first.
    const QString CrLf = QString(Text).replace("\n", "\r\n");
    for (QChar C : CrLf) {
        Utf16.append(char(C.unicode() & 0xFF));
        Utf16.append(char(C.unicode() >> 8));
    }
    WriteRaw(Folder("le.txt"), Utf16);
    WriteRaw(Folder("u8.txt"), "\xEF\xBB\xBF" + Text.toUtf8());
    // A code unit whose low byte is LF is not a line end ("\u0A0A" = U+0A0A).
    WriteRaw(Folder("odd.txt"), QByteArray("\xFF\xFE\x0A\x0A\x0A\x00x\x00", 8));
    const QStringList Expected = Text.split(u'\n');
    for (const char* Name : {"le.txt", "u8.txt"}) {
        TFile File;
        ASSERT_TRUE(File.Open(Folder(Name), fmReadOnly));
        EXPECT_EQ(ReadLines(File), Expected) << Name;
    }
    TFile File;
    ASSERT_TRUE(File.Open(Folder("odd.txt"), fmReadOnly));
    // Line ends are found per decoded code unit, so U+0A0A stays one character and only the real
    // line feed after it ends the first line.
    EXPECT_EQ(ReadLines(File), QStringList({QString(QChar(0x0A0A)), "x"}));
}

TEST_F(FileTest, LinesLongerThanTheBufferAndAcrossItsBoundaries) {
    QByteArray Content;
    QList<QByteArray> Lines;
    // Each line is filled with a letter chosen by its length, so text from a wrong line shows;
    // very long and empty lines sit between short ones.
    for (int Length : {1, 131070, 5, 300000, 0, 17}) {
        Lines.append(QByteArray(Length, char('a' + Length % 26)));
        Content += Lines.back() + "\r\n";
    }
    WriteRaw(Folder("long.txt"), Content);
    TFile File;
    ASSERT_TRUE(File.Open(Folder("long.txt"), fmReadOnly));
    QByteArray Line;
    for (const QByteArray& Expected : Lines) {
        ASSERT_TRUE(File.ReadlnNoConversion(Line));
        EXPECT_EQ(Line, Expected);
    }
    EXPECT_FALSE(File.ReadlnNoConversion(Line));
    // Eof is true once the last line has been read.
    EXPECT_TRUE(File.Eof());
}

TEST_F(FileTest, AMissingFileAsksRetryOrIgnoreAndNeverLoopsUnanswered) {
    // The scripts answer Ignore at once, Retry twice then Ignore, and nothing. With nothing the
    // presenter returns -1, and Open must then stop after one question instead of asking again.
    for (const QList<int32_t>& Answers :
         {QList<int32_t>{Ignore}, QList<int32_t>{Retry, Retry, Ignore}, QList<int32_t>{}}) {
        TScriptedPresenter Script(Answers);
        TFile File;
        EXPECT_FALSE(File.Open(Folder("missing.txt"), fmReadOnly));
        EXPECT_FALSE(File.Opened());
        // One question per scripted answer, and exactly one when the script is empty.
        ASSERT_EQ(Script.Shown.size(), std::max<qsizetype>(Answers.size(), 1));
        const TShownMessage& Shown = Script.Shown.front();
        EXPECT_TRUE(Shown.Retry);
        EXPECT_EQ(Shown.Buttons, QStringList({"&Retry", "&Ignore"}));
        // The text starts with the errno value, and the path is passed as the message parameter.
        EXPECT_TRUE(Shown.Text.startsWith("Error Code " + QString::number(ENOENT) + " - "));
        EXPECT_EQ(Shown.Params, QStringList({Folder("missing.txt")}));
    }
    // A directory is no file.
    TScriptedPresenter Script;
    TFile File;
    // Opening a directory fails with a single question reporting EISDIR.
    EXPECT_FALSE(File.Open(Folder.Path(), fmReadOnly));
    ASSERT_EQ(Script.Shown.size(), 1);
    EXPECT_TRUE(Script.Shown[0].Text.startsWith("Error Code " + QString::number(EISDIR)));
}

TEST_F(FileTest, ProtectedRewriteReplacesTheTargetOnlyAtClose) {
    WriteRaw(Folder("t.ini"), "old");
    // A distinctive mode on the target lets the test check that the replacement keeps it.
    ASSERT_EQ(chmod(Folder("t.ini").toLocal8Bit(), 0640), 0);
    TFile File;
    File.SetCharset(fcUTF8);
    ASSERT_TRUE(File.Open(Folder("t.ini"), fmRewrite));
    // The temporary file is a hidden name in the target's own folder, starting with a dot and the
    // target's name.
    EXPECT_NE(File.TempFileName(), Folder("t.ini"));
    EXPECT_TRUE(File.TempFileName().startsWith(Folder(".t.ini.")));
    EXPECT_TRUE(File.Writeln(QString("new")));
    ASSERT_TRUE(File.FlushFileBuffers());
    // Even after FlushFileBuffers the target still holds the old content; only Close replaces it.
    EXPECT_EQ(ReadRaw(Folder("t.ini")), "old");
    EXPECT_TRUE(File.Close());
    // With fcUTF8 the new content starts with the UTF-8 mark, and Writeln ends the line with CRLF.
    EXPECT_EQ(ReadRaw(Folder("t.ini")), "\xEF\xBB\xBFnew\r\n");
    struct stat Info;
    ASSERT_EQ(stat(Folder("t.ini").toLocal8Bit(), &Info), 0);
    // The replaced file keeps the old file's permission bits.
    EXPECT_EQ(Info.st_mode & 07777, 0640u);
    EXPECT_EQ(Folder.Names(), QStringList({"t.ini"}));
    EXPECT_TRUE(Presenter.Shown.isEmpty());
    const QStringList Lines = LogLines();
    // Both log lines name the temporary file, not the target.
    EXPECT_TRUE(Lines.contains("Opening for Rewrite " + File.TempFileName()));
    EXPECT_TRUE(Lines.contains("Closing " + File.TempFileName()));
}

TEST_F(FileTest, DestroyingAnOpenRewriteOrForcingItsCloseLeavesTheTarget) {
    WriteRaw(Folder("t.ini"), "old");
    {
        TFile File;
        ASSERT_TRUE(File.Open(Folder("t.ini"), fmRewrite));
        // Destroying the TFile without Close discards the rewrite: the target stays old and one
        // forced-close notice is shown.
        EXPECT_TRUE(File.Write(QString("new")));
    }
    EXPECT_EQ(ReadRaw(Folder("t.ini")), "old");
    ASSERT_EQ(Presenter.Shown.size(), 1);
    EXPECT_EQ(Presenter.Shown[0].Text, "Forcing close of file %1.");
    {
        TFile File;
        ASSERT_TRUE(File.Open(Folder("t.ini"), fmReadAndWrite));
        EXPECT_TRUE(File.SeekEnd() && File.Write(QString("more")));
        // This Close call returns true, yet the target stays old, as checked below. The following
        // Close fails and shows the "Cannot again close" notice.
        EXPECT_TRUE(File.Close(true, true));
        EXPECT_FALSE(File.Close());
    }
    EXPECT_EQ(Presenter.Shown.back().Text, "Cannot again close file %1.");
    EXPECT_EQ(ReadRaw(Folder("t.ini")), "old");
    EXPECT_EQ(Folder.Names(), QStringList({"t.ini"}));
}

TEST_F(FileTest, ReadAndWriteEditsACopyAndKeepsBytesOutsideTheWrite) {
    WriteRaw(Folder("d.bin"), "0123456789");
    TFile File;
    ASSERT_TRUE(File.Open(Folder("d.bin"), fmReadAndWrite));
    EXPECT_EQ(File.FileSize(), 10);
    ASSERT_TRUE(File.Seek(3));
    // In fmReadAndWrite the two bytes overwrite positions 3 and 4, and reading then goes on from
    // 5.
    ASSERT_TRUE(File.WriteNoConversion(QByteArrayView("ab")));
    QByteArray Rest;
    ASSERT_TRUE(File.ReadlnNoConversion(Rest));
    EXPECT_EQ(Rest, "56789");
    ASSERT_TRUE(File.Seek(0));
    ASSERT_TRUE(File.ReadlnNoConversion(Rest));
    EXPECT_EQ(Rest, "012ab56789");
    // Reads come from the working copy while the target keeps its bytes until Close.
    EXPECT_EQ(ReadRaw(Folder("d.bin")), "0123456789");
    EXPECT_TRUE(File.Close());
    EXPECT_EQ(ReadRaw(Folder("d.bin")), "012ab56789");
}

TEST_F(FileTest, TemporaryNamesOfEqualNamesInTwoFoldersDoNotCollide) {
    ASSERT_TRUE(QDir(Folder.Path()).mkpath("one") && QDir(Folder.Path()).mkpath("two"));
    TFile One, Two;
    ASSERT_TRUE(One.Open(Folder("one/x.ini"), fmRewrite));
    ASSERT_TRUE(Two.Open(Folder("two/x.ini"), fmRewrite));
    EXPECT_TRUE(One.Write(QString("1")) && Two.Write(QString("2")));
    EXPECT_TRUE(One.Close() && Two.Close());
    // Each target gets its own content, so the two temporary files did not collide. Without
    // SetCharset the file was written with the UTF-8 mark.
    EXPECT_EQ(ReadRaw(Folder("one/x.ini")), "\xEF\xBB\xBF"
                                            "1");
    EXPECT_EQ(ReadRaw(Folder("two/x.ini")), "\xEF\xBB\xBF"
                                            "2");
}

TEST_F(FileTest, ACommitThatCannotRenameKeepsNothingAndReportsFalse) {
    ASSERT_TRUE(QDir(Folder.Path()).mkpath("sub"));
    TFile File;
    ASSERT_TRUE(File.Open(Folder("sub/x.ini"), fmRewrite));
    EXPECT_TRUE(File.Write(QString("data")));
    // The temporary file vanishes (another program cleaning up): the commit
    // cannot happen and must not pretend it did.
    ASSERT_EQ(unlink(File.TempFileName().toLocal8Bit()), 0);
    // With the temporary file gone Close returns false and the target is never created. The single
    // Retry question names the target, and its answer of -1 ends the retries.
    EXPECT_FALSE(File.Close());
    EXPECT_FALSE(QFileInfo::exists(Folder("sub/x.ini")));
    ASSERT_EQ(Presenter.Shown.size(), 1);
    EXPECT_TRUE(Presenter.Shown[0].Retry);
    EXPECT_EQ(Presenter.Shown[0].Params, QStringList({Folder("sub/x.ini")}));
}

TEST_F(FileTest, ARewriteThroughASymbolicLinkReplacesTheFileItNames) {
    WriteRaw(Folder("real.ini"), "old");
    ASSERT_EQ(symlink("real.ini", Folder("link.ini").toLocal8Bit()), 0);
    TFile File;
    File.SetCharset(fcAnsi);
    // The rewrite replaces the file the link names, so the link stays a link and real.ini receives
    // the new content.
    ASSERT_TRUE(File.Open(Folder("link.ini"), fmRewrite));
    EXPECT_TRUE(File.Write(QString("new")));
    EXPECT_TRUE(File.Close());
    EXPECT_TRUE(QFileInfo(Folder("link.ini")).isSymLink());
    EXPECT_EQ(ReadRaw(Folder("real.ini")), "new");
}

TEST_F(FileTest, UnprotectedModesWriteInPlace) {
    TFile File;
    File.SetProtection(false);
    File.SetCharset(fcUTF8);
    ASSERT_TRUE(File.Open(Folder("log.txt"), fmAppend));
    // Unprotected, the name being written is the target itself.
    EXPECT_EQ(File.TempFileName(), Folder("log.txt"));
    EXPECT_TRUE(File.Writeln(QString("one")));
    EXPECT_TRUE(File.Close());
    // Appending to a non-empty file adds no second mark.
    ASSERT_TRUE(File.Open(Folder("log.txt"), fmAppend));
    EXPECT_TRUE(File.Writeln(QString("two")));
    EXPECT_TRUE(File.Close());
    EXPECT_EQ(ReadRaw(Folder("log.txt")), "\xEF\xBB\xBFone\r\ntwo\r\n");
    // An unprotected fmRewrite truncates in place, and ffNoCharsetMark suppresses the mark.
    ASSERT_TRUE(File.Open(Folder("log.txt"), fmRewrite, ffNoCharsetMark));
    EXPECT_TRUE(File.Write(QString("x")));
    EXPECT_TRUE(File.Close());
    EXPECT_EQ(ReadRaw(Folder("log.txt")), "x");
    // SetDeleteAfterClose makes Close remove the file, even one opened read-only.
    File.SetDeleteAfterClose(true);
    ASSERT_TRUE(File.Open(Folder("log.txt"), fmReadOnly));
    EXPECT_TRUE(File.Close());
    EXPECT_FALSE(QFileInfo::exists(Folder("log.txt")));
}

TEST_F(FileTest, EmptyWritesSucceedEvenWhereTextCannotBeConverted) {
    TFile File;
    File.SetCharset(fcUTF32LE);
    ASSERT_TRUE(File.Open(Folder("w.txt"), fmRewrite));
    // Empty writes succeed without needing conversion even in fcUTF32LE, whereas text writes fail
    // and warn. After Close the file holds only the UTF-32LE mark.
    EXPECT_TRUE(File.Write(QString()));
    EXPECT_TRUE(File.Write(QByteArray()));
    EXPECT_TRUE(Presenter.Shown.isEmpty());
    EXPECT_FALSE(File.Write(QString("x")));
    EXPECT_FALSE(File.Writeln(QString("y")));
    ASSERT_EQ(Presenter.Shown.size(), 1); // one warning per open file
    EXPECT_EQ(Presenter.Shown[0].Text, "Unsupported charset in file %1");
    EXPECT_TRUE(File.Close());
    EXPECT_EQ(ReadRaw(Folder("w.txt")), QByteArray("\xFF\xFE\x00\x00", 4));
}

TEST_F(FileTest, BlockTransfersCountStatisticsAndShortReadsWarn) {
    WriteRaw(Folder("b.bin"), "abcdef");
    // The statistics are global counters, so the test compares differences from their values at
    // the start.
    const uint32_t Reads = FileStatistics.ReadCount, Writes = FileStatistics.WriteCount;
    const int64_t ReadBytes = FileStatistics.ReadBytes, WriteBytes = FileStatistics.WriteBytes;
    TFile File;
    ASSERT_TRUE(File.Open(Folder("b.bin"), fmReadOnly, ffNoCharsetMark));
    char Buf[8] = {};
    EXPECT_TRUE(File.BlockRead(Buf, 4));
    EXPECT_EQ(File.FilePos(), 4);
    // Only 2 of the 4 bytes remain: BlockRead returns false, the position moves to the end and a
    // warning names the counts.
    EXPECT_FALSE(File.BlockRead(Buf, 4));
    EXPECT_EQ(File.FilePos(), 6);
    EXPECT_TRUE(File.Eof());
    ASSERT_EQ(Presenter.Shown.size(), 1);
    EXPECT_EQ(Presenter.Shown[0].Text, "Reading only 2/4 from " + Folder("b.bin"));
    EXPECT_TRUE(File.Close());
    // Both block reads are counted, 6 bytes in all.
    EXPECT_EQ(FileStatistics.ReadCount - Reads, 2u);
    EXPECT_EQ(FileStatistics.ReadBytes - ReadBytes, 6);

    File.SetCharset(fcAnsi);
    ASSERT_TRUE(File.Open(Folder("c.bin"), fmRewrite));
    // The fill runs past one buffer; after truncating at 5 the file holds five zero bytes.
    EXPECT_TRUE(File.FillWrite(FileBufferSize + 10));
    EXPECT_TRUE(File.Seek(5));
    EXPECT_TRUE(File.Truncate());
    EXPECT_EQ(File.FileSize(), 5);
    EXPECT_TRUE(File.Close());
    EXPECT_EQ(ReadRaw(Folder("c.bin")), QByteArray(5, '\0'));
    // The fill counts as two writes totalling FileBufferSize + 10 bytes.
    EXPECT_EQ(FileStatistics.WriteCount - Writes, 2u);
    EXPECT_EQ(FileStatistics.WriteBytes - WriteBytes, FileBufferSize + 10);
}

TEST_F(FileTest, LocksExcludeOtherOpenFiles) {
    WriteRaw(Folder("l.bin"), "0123456789");
    TFile A, B;
    A.SetProtection(false);
    B.SetProtection(false);
    ASSERT_TRUE(A.Open(Folder("l.bin"), fmAppend));
    ASSERT_TRUE(B.Open(Folder("l.bin"), fmAppend));
    EXPECT_TRUE(A.Lock(0, 5));
    // This script answers Ignore, so B's overlapping lock fails after exactly one question.
    TScriptedPresenter Script({Ignore});
    EXPECT_FALSE(B.Lock(3, 4));
    EXPECT_EQ(Script.Shown.size(), 1);
    // A lock starting where A's range ends does not overlap it and is granted; once A unlocks, B
    // can lock bytes A held.
    EXPECT_TRUE(B.Lock(5, 5));
    EXPECT_TRUE(A.UnLock(0, 5));
    EXPECT_TRUE(B.Lock(3, 2));
}

TEST_F(FileTest, OpeningAnOpenFileCommitsItFirst) {
    TFile File;
    File.SetCharset(fcAnsi);
    ASSERT_TRUE(File.Open(Folder("first.txt"), fmRewrite));
    EXPECT_TRUE(File.Write(QString("1")));
    // Opening another file on the same TFile shows a forced-close notice and commits the first
    // file, which then holds "1".
    ASSERT_TRUE(File.Open(Folder("second.txt"), fmRewrite));
    ASSERT_EQ(Presenter.Shown.size(), 1);
    EXPECT_EQ(Presenter.Shown[0].Text, "Forcing close file %1.");
    EXPECT_EQ(ReadRaw(Folder("first.txt")), "1");
}

} // namespace
