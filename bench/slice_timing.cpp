// How closely the run loop keeps its slice schedule, next to the usual
// alternative, a clock_nanosleep(TIMER_ABSTIME) loop doing the same work per
// slice, measured in the same run on the simulated motor at a 100 Hz drive.
//
// Rows:
//   CounterRead           cost of one PerformanceCounter() call
//   PassWithoutWait/port  processor time of one pass of the loop with a
//                         counter that is always at the deadline (0: a port
//                         that does nothing, 1: the simulated motor)
//   SliceLateness/method  lateness in ns of each slice end against its
//                         deadline (0: the run loop's busy wait, 1: the
//                         clock_nanosleep loop); Wait* is when the wait
//                         returned, Edge* when the next control word reached
//                         the port; Over10us the share of edges more than
//                         10 us late; DriftNs the last deadline's distance
//                         from the ideal schedule
//   Goals                 the figures the goals compare (ReadNs is the
//                         processor time of one counter read), as ratios
//
// Use --benchmark_counters_tabular=true for a readable table.

#include "core/uTime.h"
#include "motor/uRunLoop.h"
#include "motor/uSimMotor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <vector>

namespace {

constexpr int64_t NsPerTick = 1'000'000'000 / MonotonicFrequency;
constexpr long double DriveFrequency = 100;
constexpr long double DriveCrumb = 0.5L;
constexpr int Rounds = 5;                  // rounds of each method, taken in turn
constexpr int64_t RoundNs = 1'000'000'000; // length of one round

int64_t MonotonicNs() {
    timespec Now;
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return int64_t(Now.tv_sec) * 1'000'000'000 + Now.tv_nsec;
}

// Processor time of this thread: costs measured this way do not count the
// time other processes take from a shared machine.
int64_t ThreadCpuNs() {
    timespec Now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return int64_t(Now.tv_sec) * 1'000'000'000 + Now.tv_nsec;
}

// A port that does nothing: the loop's own cost.
class TNullPort : public TPortAccess {
public:
    void PortWriteWord(uint16_t, uint16_t Value) override { benchmark::DoNotOptimize(Value); }
    uint8_t PortReadByte(uint16_t) override { return 0; }
    QString Description() const override { return QStringLiteral("null port"); }
    void SelectPort(int) override {}
    QString Open() override { return {}; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    void EmergencyRelease() noexcept override {}
};

// A quiet host: Screen down (read-outs dropped), Feedback and Auto up. The
// run ends with a second Run click from ProcessEvents once EndNs has passed.
class TQuietHost : public TRunHost {
public:
    TRunLoop* Loop = nullptr;
    int64_t EndNs = 0;

    void ProcessEvents() override {
        if (Loop->Parameters.Running && MonotonicNs() >= EndNs)
            Loop->ButtonRunClick();
    }
    bool EscapePressed() override { return false; }
    bool ScreenDown() override { return true; }
    bool FeedbackDown() override { return false; }
    bool AutoDown() override { return false; }
    void SetRunDown(bool) override {}
    void ShowAutoFrequency(long double) override {}
    void ShowReadouts(const TRunReadouts& Readouts) override { benchmark::DoNotOptimize(Readouts); }
};

// The real counter, also keeping the time of the last reading in ns.
class TTimingHost : public TQuietHost {
public:
    int64_t LastNs = 0;

    int64_t Counter() override {
        LastNs = MonotonicNs();
        return LastNs / NsPerTick;
    }
};

// A counter that is at the next deadline whenever it is read.
class TFastHost : public TQuietHost {
public:
    int64_t Ticks = 0;
    int64_t Step = 0;
    int64_t Reads = 0;
    int64_t Passes = 0;

    int64_t Counter() override {
        if (++Reads > Passes && Loop->Parameters.Running)
            Loop->ButtonRunClick();
        return Ticks += Step;
    }
    void ProcessEvents() override {}
};

TRunParameters DriveParameters() {
    TRunParameters Parameters = DefaultRunParameters(PerformanceFrequency);
    Parameters.Frequency = DriveFrequency;
    Parameters.Crumb = DriveCrumb;
    Parameters.WantedTicks = WantedTicksFor(10, PerformanceFrequency);
    return Parameters;
}

struct TLateness {
    std::vector<int64_t> Wait; // ns after the deadline that the wait returned
    std::vector<int64_t> Edge; // ns after the deadline that the next edge reached the port
    int64_t MaxDriftNs = 0;
};

struct TTimingResults {
    TLateness Busy;
    TLateness Sleep;
};

// Slices in one round, with room to spare.
constexpr size_t RoundSlices = size_t(RoundNs / 1'000'000'000 * 2 * int64_t(DriveFrequency)) + 100;

// Passes every access on to the simulated motor and notes, for each control
// word that ends a slice of the run loop, how late the wait returned and how
// late the word reached the port.
class TWatchPort : public TPortAccess {
public:
    TSimMotor Motor;
    const TRunLoop* Loop = nullptr;
    const TTimingHost* Host = nullptr;
    TLateness* Out = nullptr;

    void PortWriteWord(uint16_t Address, uint16_t Value) override {
        const int64_t Now = MonotonicNs();
        Motor.PortWriteWord(Address, Value);
        // The word of pass n + 1 ends slice n; the first pass ends none and
        // the stop sequence runs with Running cleared.
        const TRunState& S = Loop->State();
        if (Loop->Parameters.Running && S.Count >= 1) {
            const int64_t DeadlineNs = S.NextDeadline * NsPerTick;
            Out->Wait.push_back(Host->LastNs - DeadlineNs);
            Out->Edge.push_back(Now - DeadlineNs);
        }
    }
    uint8_t PortReadByte(uint16_t Address) override { return Motor.PortReadByte(Address); }
    QString Description() const override { return Motor.Description(); }
    void SelectPort(int Index) override { Motor.SelectPort(Index); }
    QString Open() override { return Motor.Open(); }
    void Close() override { Motor.Close(); }
    bool IsOpen() const override { return Motor.IsOpen(); }
    void EmergencyRelease() noexcept override {}
};

// One round of the run loop; appends its lateness figures.
void BusyWaitRound(TLateness& Out) {
    TTimingHost Host;
    TWatchPort Port;
    TRS232 Lines(Port);
    Lines.SelectPort(0);
    TRunLoop Loop(Host, Lines);
    Host.Loop = &Loop;
    Port.Loop = &Loop;
    Port.Host = &Host;
    Port.Out = &Out;
    Loop.Parameters = DriveParameters();
    Host.EndNs = MonotonicNs() + RoundNs;
    Loop.ButtonRunClick();

    const TRunState& S = Loop.State();
    const int64_t Ideal = S.StartTime + S.Count * (S.Slices[0] + S.Slices[1]) / 2;
    Out.MaxDriftNs = std::max(Out.MaxDriftNs, std::abs(S.NextDeadline - Ideal) * NsPerTick);
}

// One round of the same work per slice, waiting with clock_nanosleep.
void SleepRound(TLateness& Out) {
    TSimMotor Port;
    TRS232 Lines(Port);
    Lines.SelectPort(0);
    const TSliceTable Slices = ComputeSlices(DriveFrequency, DriveCrumb, PerformanceFrequency);
    const int64_t SliceNs[2] = {Slices[0] * NsPerTick, Slices[1] * NsPerTick};
    const int64_t Count = RoundNs / (SliceNs[0] + SliceNs[1]) * 2;

    Lines.RTS = Lines.DTR = 0;
    Lines.Break = 1;
    Lines.WriteControl();
    const int64_t Start = MonotonicNs();
    int64_t Deadline = Start;
    int64_t WaitNs = 0;
    for (int64_t N = 0;; ++N) {
        Lines.RTS = !Lines.RTS;
        Lines.DTR = !Lines.DTR;
        const int64_t EdgeNs = MonotonicNs();
        Lines.WriteControl();
        if (N > 0) {
            Out.Wait.push_back(WaitNs - Deadline);
            Out.Edge.push_back(EdgeNs - Deadline);
        }
        if (N == Count)
            break;
        Lines.ReadStatus();
        Deadline += SliceNs[N & 1];
        const timespec Until{time_t(Deadline / 1'000'000'000), long(Deadline % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &Until, nullptr) == EINTR) {
        }
        WaitNs = MonotonicNs();
    }
    Lines.RTS = Lines.DTR = 0;
    Lines.WriteControl();

    const int64_t Ideal = Start + Count / 2 * (SliceNs[0] + SliceNs[1]);
    Out.MaxDriftNs = std::max(Out.MaxDriftNs, std::abs(Deadline - Ideal));
}

const TTimingResults& TimingResults() {
    static const TTimingResults Results = [] {
        TTimingResults R;
        for (TLateness* L : {&R.Busy, &R.Sleep}) {
            L->Wait.reserve(Rounds * RoundSlices);
            L->Edge.reserve(Rounds * RoundSlices);
        }
        for (int Round = 0; Round < Rounds; ++Round) {
            BusyWaitRound(R.Busy);
            SleepRound(R.Sleep);
        }
        return R;
    }();
    return Results;
}

double Percentile(std::vector<int64_t> Values, double Fraction) {
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    const size_t Index = std::min(Values.size() - 1, size_t(Fraction * double(Values.size())));
    return double(Values[Index]);
}

double MeasureReadNs() {
    constexpr int Reads = 2'000'000;
    double Best = 1e9;
    for (int Round = 0; Round < 3; ++Round) {
        const int64_t Start = ThreadCpuNs();
        for (int I = 0; I < Reads; ++I)
            benchmark::DoNotOptimize(PerformanceCounter());
        Best = std::min(Best, double(ThreadCpuNs() - Start) / Reads);
    }
    return Best;
}

double MeasurePassNs(bool Simulated) {
    constexpr int64_t Passes = 1'000'000;
    TFastHost Host;
    TNullPort Null;
    TSimMotor Motor;
    TRS232 Lines(Simulated ? static_cast<TPortAccess&>(Motor) : Null);
    Lines.SelectPort(0);
    TRunLoop Loop(Host, Lines);
    Host.Loop = &Loop;
    Loop.Parameters = DriveParameters();
    Host.Step = ComputeSlices(DriveFrequency, DriveCrumb, PerformanceFrequency)[0];
    Host.Passes = Passes;
    const int64_t Start = ThreadCpuNs();
    Loop.ButtonRunClick();
    return double(ThreadCpuNs() - Start) / double(Loop.State().Count);
}

void CounterRead(benchmark::State& State) {
    for (auto _ : State)
        benchmark::DoNotOptimize(PerformanceCounter());
}
BENCHMARK(CounterRead);

void PassWithoutWait(benchmark::State& State) {
    double Ns = 0;
    for (auto _ : State)
        Ns = MeasurePassNs(State.range(0) != 0);
    State.counters["PassNs"] = Ns;
}
BENCHMARK(PassWithoutWait)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

void SliceLateness(benchmark::State& State) {
    for (auto _ : State)
        benchmark::DoNotOptimize(TimingResults());
    const TLateness& L = State.range(0) == 0 ? TimingResults().Busy : TimingResults().Sleep;
    State.SetLabel(State.range(0) == 0 ? "busy wait" : "clock_nanosleep");
    State.counters["Slices"] = double(L.Edge.size());
    State.counters["WaitP50"] = Percentile(L.Wait, 0.5);
    State.counters["WaitP99"] = Percentile(L.Wait, 0.99);
    State.counters["WaitP999"] = Percentile(L.Wait, 0.999);
    State.counters["WaitMax"] = Percentile(L.Wait, 1);
    State.counters["EdgeP50"] = Percentile(L.Edge, 0.5);
    State.counters["EdgeP99"] = Percentile(L.Edge, 0.99);
    State.counters["EdgeP999"] = Percentile(L.Edge, 0.999);
    State.counters["EdgeMax"] = Percentile(L.Edge, 1);
    State.counters["DriftNs"] = double(L.MaxDriftNs);
    const auto Late =
        std::count_if(L.Edge.begin(), L.Edge.end(), [](int64_t Ns) { return Ns > 10'000; });
    State.counters["Over10us"] = L.Edge.empty() ? 0 : double(Late) / double(L.Edge.size());
}
BENCHMARK(SliceLateness)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void Goals(benchmark::State& State) {
    double ReadNs = 0;
    for (auto _ : State)
        ReadNs = MeasureReadNs();
    const TTimingResults& R = TimingResults();
    const double BusyP50 = Percentile(R.Busy.Wait, 0.5);
    const double BusyP99 = Percentile(R.Busy.Edge, 0.99);
    const double SleepP99 = Percentile(R.Sleep.Edge, 0.99);
    const double PassNs = MeasurePassNs(true);
    State.counters["ReadNs"] = ReadNs;
    State.counters["P50PerRead"] = BusyP50 / ReadNs;       // goal <= 2
    State.counters["P99VsSleep"] = BusyP99 / SleepP99;     // goal <= 0.1
    State.counters["DriftNs"] = double(R.Busy.MaxDriftNs); // goal 0
    State.counters["PassNs"] = PassNs;                     // goal < 200
    const bool Met =
        BusyP50 <= 2 * ReadNs && BusyP99 <= SleepP99 / 10 && R.Busy.MaxDriftNs == 0 && PassNs < 200;
    State.SetLabel(Met ? "all goals met" : "goal missed");
}
BENCHMARK(Goals)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
