// Log entries per second at mlInformation: TLog in direct mode against
// fprintf of the same line (local time stamp with milliseconds, letter,
// message) to a FILE*. Each writes 1,000,000 entries into a new file in a
// temporary folder and syncs it to the disk.

#include "diag/uLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

constexpr int64_t Entries = 1000000;
const char Message[] = "Motor run started: 25 Hz, crumb 50 %, feedback off";

QString BenchFile(const char* Name) {
    // Created on the first call and shared by all three benchmarks; as a function-local static
    // QTemporaryDir it removes the folder when the program exits.
    static QTemporaryDir Dir;
    return Dir.path() + u'/' + QString::fromLatin1(Name);
}

void BM_TLogAdd(benchmark::State& State) {
    const QString Path = BenchFile("tlog.log");
    const QString Line = QString::fromUtf8(Message);
    for (auto _ : State) {
        // Removing the file and opening the log stay outside the timed part, so each iteration
        // measures only the adds and the final flush on a new file.
        State.PauseTiming();
        QFile::remove(Path);
        {
            TLog Log(Path, mlInformation, true);
            State.ResumeTiming();
            for (int64_t I = 0; I < Entries; ++I)
                Log.Add(Line, mlInformation);
            Log.Flush();
            // Timing pauses before the closing brace so the log's destructor runs untimed.
            State.PauseTiming();
        }
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Entries);
    QFile::remove(Path);
}

void BM_Fprintf(benchmark::State& State) {
    const QByteArray Path = QFile::encodeName(BenchFile("fprintf.log"));
    for (auto _ : State) {
        State.PauseTiming();
        std::remove(Path.constData());
        // Append mode on a file just removed starts each iteration empty, as the TLog row does.
        FILE* File = std::fopen(Path.constData(), "a");
        State.ResumeTiming();
        for (int64_t I = 0; I < Entries; ++I) {
            timespec Now;
            clock_gettime(CLOCK_REALTIME, &Now);
            tm Local;
            localtime_r(&Now.tv_sec, &Local);
            char Stamp[32];
            // The date and time fill 19 characters, well within Stamp's 32 bytes.
            std::strftime(Stamp, sizeof Stamp, "%Y-%m-%d %H:%M:%S", &Local);
            // tv_nsec / 1000000 gives milliseconds 0 to 999, padded by %03d: 7,500,000 ns prints
            // as .007.
            std::fprintf(File, "%s.%03d\t%c\t%s\r\n", Stamp, int(Now.tv_nsec / 1000000), 'I',
                         Message);
        }
        // Flush and fsync stay inside the timed part, so the row includes getting the data to the
        // disk; only fclose is untimed.
        std::fflush(File);
        fsync(fileno(File));
        State.PauseTiming();
        std::fclose(File);
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Entries);
    std::remove(Path.constData());
}

// As BM_Fprintf, but the local time is formatted once per second, as TLog
// does: the peer for the writing part alone.
void BM_FprintfCachedSecond(benchmark::State& State) {
    const QByteArray Path = QFile::encodeName(BenchFile("fprintf2.log"));
    for (auto _ : State) {
        State.PauseTiming();
        std::remove(Path.constData());
        FILE* File = std::fopen(Path.constData(), "a");
        State.ResumeTiming();
        // -1 differs from the current second, so the first entry always formats the stamp; later
        // entries reuse it until tv_sec changes.
        time_t Second = -1;
        char Stamp[32] = "";
        for (int64_t I = 0; I < Entries; ++I) {
            timespec Now;
            clock_gettime(CLOCK_REALTIME, &Now);
            if (Now.tv_sec != Second) {
                Second = Now.tv_sec;
                tm Local;
                localtime_r(&Now.tv_sec, &Local);
                std::strftime(Stamp, sizeof Stamp, "%Y-%m-%d %H:%M:%S", &Local);
            }
            std::fprintf(File, "%s.%03d\t%c\t%s\r\n", Stamp, int(Now.tv_nsec / 1000000), 'I',
                         Message);
        }
        std::fflush(File);
        fsync(fileno(File));
        State.PauseTiming();
        std::fclose(File);
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Entries);
    std::remove(Path.constData());
}

// Three fixed iterations of a million entries each, since every iteration writes a whole file.
BENCHMARK(BM_TLogAdd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Fprintf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FprintfCachedSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The application object exists before any benchmark runs and lasts until main returns.
    QCoreApplication Application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
