// Cost of one slice's port accesses on the simulated motor (one control write
// and one status read, as the run loop makes them), against the bare counter
// read that the loop's busy wait repeats.

#include "core/uTime.h"
#include "motor/uSimMotor.h"

#include <benchmark/benchmark.h>

namespace {

void CounterRead(benchmark::State& State) {
    for (auto _ : State)
        benchmark::DoNotOptimize(PerformanceCounter());
}
BENCHMARK(CounterRead);

void SliceAccesses(benchmark::State& State) {
    TSimMotorOptions Options;
    Options.BounceTime = State.range(0) / 1000.0;
    TSimMotor Motor(Options);
    uint16_t Word = 0x0340;
    for (auto _ : State) {
        Motor.PortWriteWord(0x03FB, Word);
        benchmark::DoNotOptimize(Motor.PortReadByte(0x03FE));
        Word ^= 0x0300;
    }
    State.counters["per access"] = benchmark::Counter(
        double(State.iterations()) * 2, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SliceAccesses)->Arg(0)->Arg(2);

} // namespace

BENCHMARK_MAIN();
