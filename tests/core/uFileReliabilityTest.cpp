// A rewrite interrupted at any moment, or stopped by a full disk, must leave
// the target either wholly old or wholly new. Each case runs the writer in a
// child process.

#include "core/uFile.h"
#include "core/uFiles.h"

#include "core/ScratchFolder.h"
#include "core/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The content of generation G: its size varies with G and spans several
// buffers, so a partial write cannot pass for a complete one.
QByteArray Generation(int G) {
    return ("generation " + QByteArray::number(G) + "\r\n").repeated(1000 + (G * 7919) % 12000);
}

// The generation a content is, or -1 when it is none of them.
int GenerationOf(const QByteArray& Content) {
    const qsizetype End = Content.indexOf('\r');
    if (!Content.startsWith("generation ") || End < 0)
        return -1;
    bool Ok = false;
    const int G = Content.mid(11, End - 11).toInt(&Ok);
    return Ok && Content == Generation(G) ? G : -1;
}

// Runs Body in a child process and returns its exit status (-1 when it did not
// exit normally).
int InChild(const std::function<int()>& Body, rlim_t FileSizeLimit = RLIM_INFINITY) {
    const pid_t Child = fork();
    if (Child == 0) {
        const rlimit Limit{FileSizeLimit, FileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &Limit);
        signal(SIGXFSZ, SIG_IGN);
        _exit(Body());
    }
    int Status = 0;
    waitpid(Child, &Status, 0);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

TEST(FileReliability, ARewriteKilledAtRandomMomentsLeavesOldOrNewNeverPart) {
    TScratchFolder Folder;
    TScriptedPresenter Presenter;
    const QString Target = Folder("state.ini");
    WriteRaw(Target, Generation(0));
    std::mt19937 Random(12345);
    int Last = 0, Changes = 0;
    for (int Round = 0; Round < 40; ++Round) {
        const pid_t Child = fork();
        if (Child == 0) {
            for (int G = Last + 1;; ++G) {
                const QByteArray Content = Generation(G);
                if (G % 2) {
                    if (!WriteStringToFile(Target, QString::fromLatin1(Content), false, fcAnsi))
                        _exit(2);
                    continue;
                }
                TFile File;
                File.SetCharset(fcAnsi);
                if (!File.Open(Target, fmRewrite))
                    _exit(3);
                const QByteArray Line = Content.left(Content.indexOf('\r'));
                for (qsizetype I = 0; I < Content.size() / (Line.size() + 2); ++I)
                    File.Writeln(Line);
                if (!File.Close())
                    _exit(4);
            }
        }
        ASSERT_GT(Child, 0);
        usleep(std::uniform_int_distribution<useconds_t>(0, 150000)(Random));
        kill(Child, SIGKILL);
        int Status = 0;
        waitpid(Child, &Status, 0);
        ASSERT_TRUE(WIFSIGNALED(Status)) << "writer ended by itself: " << WEXITSTATUS(Status);
        const int G = GenerationOf(ReadRaw(Target));
        ASSERT_GE(G, Last) << "round " << Round;
        Changes += G > Last;
        Last = G;
    }
    EXPECT_GT(Changes, 0);
    // Whatever was left behind is a hidden temporary file, never a stray copy.
    for (const QString& Name : Folder.Names())
        EXPECT_TRUE(Name == "state.ini" ||
                    (Name.startsWith(".state.ini.") && Name.endsWith(".tmp")))
            << Name.toStdString();
}

TEST(FileReliability, AWriteBeyondTheSpaceLeftFailsAndKeepsTheOldFile) {
    TScratchFolder Folder;
    TScriptedPresenter Presenter;
    const QString Target = Folder("big.ini");
    const QByteArray Old = "old content\r\n";
    const QString Big(200000, u'x');
    constexpr rlim_t Limit = 65536;
    // Exit status 0: the write reported its failure and a Retry/Ignore
    // question was asked.
    const auto Asked = [&] {
        return Presenter.Shown.isEmpty() || !Presenter.Shown[0].Retry;
    };

    WriteRaw(Target, Old);
    EXPECT_EQ(
        InChild([&] { return WriteStringToFile(Target, Big, false, fcUTF8) || Asked(); }, Limit),
        0);
    EXPECT_EQ(ReadRaw(Target), Old);

    EXPECT_EQ(InChild(
                  [&]() -> int {
                      TFile File;
                      if (!File.Open(Target, fmRewrite))
                          return 2;
                      for (int I = 0; I < 1000; ++I)
                          File.Writeln(Big.left(199));
                      return File.Close() || Asked();
                  },
                  Limit),
              0);
    EXPECT_EQ(ReadRaw(Target), Old);

    EXPECT_EQ(
        InChild([&] { return WriteStringToFile(Target, Big, true, fcUTF8) || Asked(); }, Limit), 0);
    EXPECT_EQ(ReadRaw(Target), Old);

    // Without protection the file is written in place: a short write must
    // still report failure.
    EXPECT_EQ(InChild(
                  [&]() -> int {
                      TFile File;
                      File.SetProtection(false);
                      File.SetCharset(fcAnsi);
                      if (!File.Open(Folder("plain.bin"), fmRewrite))
                          return 2;
                      const QByteArray Bytes(200000, 'b');
                      const bool Written = File.BlockWrite(Bytes.data(), Bytes.size());
                      File.Close();
                      return Written || Asked();
                  },
                  Limit),
              0);
    EXPECT_EQ(Folder.Names(), QStringList({"big.ini", "plain.bin"}));
}

} // namespace
