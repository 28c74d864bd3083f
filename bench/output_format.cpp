// Number output against its peers: QLocale::toString (the locale form Qt
// offers) and std::to_chars (the fastest plain conversion, no locale).

#include "core/uOutputFormat.h"

#include <benchmark/benchmark.h>

#include <QLocale>
#include <QString>

#include <charconv>
#include <cstdint>
#include <random>
#include <vector>

namespace {

const QLocale UsLocale(QLocale::English, QLocale::UnitedStates);

// Installs the United States locale values once, for every benchmark.
const bool Installed = (SetFormatSettings(LocaleFormatSettings(UsLocale)), true);

const std::vector<int64_t>& Integers() {
    static const std::vector<int64_t> Values = [] {
        std::mt19937_64 Generator(1);
        std::vector<int64_t> V(1024);
        for (int64_t& X : V)
            X = static_cast<int64_t>(Generator() >> (Generator() % 60)) - (int64_t(1) << 20);
        return V;
    }();
    return Values;
}

const std::vector<long double>& Reals() {
    static const std::vector<long double> Values = [] {
        std::mt19937_64 Generator(2);
        std::uniform_real_distribution<double> Exponent(-6, 9);
        std::vector<long double> V(1024);
        for (long double& X : V)
            X = std::pow(10.0L, Exponent(Generator)) * (1 + Generator() % 1000000) / 1000000;
        return V;
    }();
    return Values;
}

// Grouped integers.

void NumToTextGrouped(benchmark::State& State) {
    size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(NumToText(0, ofDisplay, Integers()[I++ & 1023]));
}
BENCHMARK(NumToTextGrouped);

void QLocaleGrouped(benchmark::State& State) {
    size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(UsLocale.toString(qlonglong(Integers()[I++ & 1023])));
}
BENCHMARK(QLocaleGrouped);

void ToCharsInteger(benchmark::State& State) {
    size_t I = 0;
    char Text[32];
    for (auto _ : State) {
        benchmark::DoNotOptimize(std::to_chars(Text, Text + sizeof Text, Integers()[I++ & 1023]));
        // to_chars returns only a pointer and an error code, so ClobberMemory is what keeps the
        // digits written to Text.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ToCharsInteger);

void ToCharsIntegerQString(benchmark::State& State) {
    size_t I = 0;
    char Text[32];
    for (auto _ : State) {
        const char* End = std::to_chars(Text, Text + sizeof Text, Integers()[I++ & 1023]).ptr;
        // Adds the QString construction to to_chars, matching QLocale::toString, which also
        // returns a QString.
        benchmark::DoNotOptimize(QString::fromLatin1(Text, End - Text));
    }
}
BENCHMARK(ToCharsIntegerQString);

// Six implied decimals, as the run loop's elapsed time.

void NumToTextSixDecimals(benchmark::State& State) {
    size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(NumToText(6, ofDisplay, Integers()[I++ & 1023]));
}
BENCHMARK(NumToTextSixDecimals);

void QLocaleSixDecimals(benchmark::State& State) {
    size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(UsLocale.toString(Integers()[I++ & 1023] / 1e6, 'f', 6));
}
BENCHMARK(QLocaleSixDecimals);

void ToCharsSixDecimals(benchmark::State& State) {
    size_t I = 0;
    char Text[64];
    for (auto _ : State) {
        benchmark::DoNotOptimize(std::to_chars(
            Text, Text + sizeof Text, Integers()[I++ & 1023] / 1e6, std::chars_format::fixed, 6));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ToCharsSixDecimals);

// Reals.

void FloatToTextFile(benchmark::State& State) {
    size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(FloatToText(ofIO, Reals()[I++ & 1023]));
}
BENCHMARK(FloatToTextFile);

void FloatToTextDisplay(benchmark::State& State) {
    size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(FloatToText(ofDisplay, Reals()[I++ & 1023]));
}
BENCHMARK(FloatToTextDisplay);

void ToCharsLongDouble(benchmark::State& State) {
    size_t I = 0;
    char Text[64];
    for (auto _ : State) {
        benchmark::DoNotOptimize(std::to_chars(Text, Text + sizeof Text, Reals()[I++ & 1023]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ToCharsLongDouble);

void QLocaleReal(benchmark::State& State) {
    size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(
            UsLocale.toString(double(Reals()[I++ & 1023]), 'g', QLocale::FloatingPointShortest));
}
BENCHMARK(QLocaleReal);

} // namespace

BENCHMARK_MAIN();
