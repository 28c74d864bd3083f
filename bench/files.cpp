// TFile against the plain system calls and the standard library on one 256 MiB
// text file: sequential block reads and writes with the same 128 KiB block,
// and line reading against std::getline. The file lives in a fresh temporary
// folder that is removed at the end.

#include "core/uFile.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// 256 << 20 is 268,435,456 bytes; with a 128 KiB block that is 2048 whole blocks, so the block
// loops below cover the file exactly.
constexpr int64_t FileBytes = int64_t(256) << 20;
constexpr int64_t Block = FileBufferSize;

// Set once by main to the fresh temporary folder before the text file is created or any benchmark
// runs; TextFile and OutFile build on it.
QString Folder;
QString TextFile() {
    return Folder + "/lines.txt";
}
QString OutFile() {
    return Folder + "/out.bin";
}

// Lines of 0 to 120 letters ending in LF, FileBytes in all.
void CreateTextFile() {
    std::mt19937 Random(7);
    QByteArray Data;
    Data.reserve(FileBytes);
    // Whole lines are added until the size reaches FileBytes, which usually overshoots by part of
    // a line.
    while (Data.size() < FileBytes) {
        const int Length = int(Random() % 121);
        for (int I = 0; I < Length; ++I)
            Data.append(char('a' + Random() % 26));
        Data.append('\n');
    }
    // Cutting to one byte short and appending LF makes the file exactly FileBytes long and ending
    // in a line feed; an overshoot to FileBytes + 40 loses 41 bytes, then regains one.
    Data.truncate(FileBytes - 1);
    Data.append('\n');
    QFile File(TextFile());
    // An open failure or a short write aborts, so no benchmark runs against a missing or short
    // file.
    if (!File.open(QIODevice::WriteOnly) || File.write(Data) != Data.size())
        std::abort();
}

void TFileBlockRead(benchmark::State& State) {
    const std::unique_ptr<char[]> Buffer(new char[Block]);
    for (auto _ : State) {
        TFile File;
        File.Open(TextFile(), fmReadOnly, ffSequentialScan | ffNoCharsetMark);
        // Done counts requested bytes; the loop does not look at how much BlockRead returned.
        for (int64_t Done = 0; Done < FileBytes; Done += Block)
            File.BlockRead(Buffer.get(), Block);
        File.Close();
    }
    State.SetBytesProcessed(State.iterations() * FileBytes);
}

void PosixRead(benchmark::State& State) {
    const std::unique_ptr<char[]> Buffer(new char[Block]);
    for (auto _ : State) {
        const int Handle = open(QFile::encodeName(TextFile()).constData(), O_RDONLY | O_CLOEXEC);
        // A sequential-access hint for the whole file, since offset 0 with length 0 reaches to its
        // end.
        posix_fadvise(Handle, 0, 0, POSIX_FADV_SEQUENTIAL);
        while (read(Handle, Buffer.get(), Block) > 0) {
        }
        close(Handle);
    }
    State.SetBytesProcessed(State.iterations() * FileBytes);
}

void TFileBlockWrite(benchmark::State& State) {
    // The trailing () zero-fills the buffer, so every write sends defined bytes.
    const std::unique_ptr<char[]> Buffer(new char[Block]());
    for (auto _ : State) {
        TFile File;
        File.SetProtection(false);
        File.SetCharset(fcAnsi);
        File.Open(OutFile(), fmRewrite);
        for (int64_t Done = 0; Done < FileBytes; Done += Block)
            File.BlockWrite(Buffer.get(), Block);
        File.Close(false);
    }
    State.SetBytesProcessed(State.iterations() * FileBytes);
}

void PosixWrite(benchmark::State& State) {
    const std::unique_ptr<char[]> Buffer(new char[Block]());
    for (auto _ : State) {
        const int Handle = open(QFile::encodeName(OutFile()).constData(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        for (int64_t Done = 0; Done < FileBytes; Done += Block)
            if (write(Handle, Buffer.get(), Block) != Block)
                std::abort();
        close(Handle);
    }
    State.SetBytesProcessed(State.iterations() * FileBytes);
}

void TFileReadlnBytes(benchmark::State& State) {
    for (auto _ : State) {
        TFile File;
        File.Open(TextFile(), fmReadOnly);
        QByteArray Line;
        int64_t Lines = 0;
        while (File.ReadlnNoConversion(Line))
            ++Lines;
        File.Close();
        // Passing the line count to DoNotOptimize keeps the read loop from being discarded.
        benchmark::DoNotOptimize(Lines);
    }
    State.SetBytesProcessed(State.iterations() * FileBytes);
}

void TFileReadlnText(benchmark::State& State) {
    for (auto _ : State) {
        TFile File;
        File.SetDefaultCharset(fcUTF8);
        File.Open(TextFile(), fmReadOnly);
        QString Line;
        int64_t Lines = 0;
        while (File.Readln(Line))
            ++Lines;
        File.Close();
        benchmark::DoNotOptimize(Lines);
    }
    State.SetBytesProcessed(State.iterations() * FileBytes);
}

void StdGetline(benchmark::State& State) {
    for (auto _ : State) {
        // Binary mode leaves each LF as the only line end, with no translation by the stream; the
        // stream closes as it leaves scope each iteration.
        std::ifstream Stream(QFile::encodeName(TextFile()).constData(), std::ios::binary);
        std::string Line;
        int64_t Lines = 0;
        while (std::getline(Stream, Line))
            ++Lines;
        benchmark::DoNotOptimize(Lines);
    }
    State.SetBytesProcessed(State.iterations() * FileBytes);
}

BENCHMARK(PosixRead)->Unit(benchmark::kMillisecond);
BENCHMARK(TFileBlockRead)->Unit(benchmark::kMillisecond);
BENCHMARK(PosixWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(TFileBlockWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(StdGetline)->Unit(benchmark::kMillisecond);
BENCHMARK(TFileReadlnBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(TFileReadlnText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Initialize runs first so benchmark flags are consumed before the rest of main.
    benchmark::Initialize(&argc, argv);
    QByteArray Template = QFile::encodeName(QDir::tempPath()) + "/vortel_bench_XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates the folder,
    // returning null on failure.
    if (!mkdtemp(Template.data()))
        return 1;
    Folder = QFile::decodeName(Template);
    CreateTextFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir(Folder).removeRecursively();
    return 0;
}
