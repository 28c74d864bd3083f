/*
 * Implements the slice-timed drive loop. ButtonRunClick starts Run, which writes the starting
 * lines and repeats Pass until Running drops or a stop request arrives. Each Pass toggles the
 * lines, samples RI, applies feedback and waits in WaitForDeadline, and RefreshStep talks to the
 * host at intervals. The stop flag is a process-wide lock-free atomic that signal handlers set and
 * the wait polls.
 */
#include "motor/uRunLoop.h"

#include "core/uMath.h"
#include "core/uTime.h"

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

std::atomic<bool> StopRequest{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// A + B with the counter's two's-complement wrap.
int64_t AddTicks(int64_t A, int64_t B) {
    // Adding as unsigned wraps instead of hitting signed-overflow undefined behaviour.
    return static_cast<int64_t>(static_cast<uint64_t>(A) + static_cast<uint64_t>(B));
}

// RoundDiv64(Ticks * 1000000, TickRate) without overflow of the product.
int64_t TicksToMicroseconds(int64_t Ticks, int64_t TickRate) {
    // The 128-bit product keeps large counts exact; adding or subtracting half the rate rounds
    // half away from zero. For example, 1 tick at 3 ticks/s gives (1000000 + 1) / 3 = 333333 µs.
    const __int128 Product = static_cast<__int128>(Ticks) * 1'000'000;
    const __int128 Half = TickRate / 2;
    return static_cast<int64_t>((Product < 0 ? Product - Half : Product + Half) / TickRate);
}

} // namespace

int32_t TicksPerInterruptFor(long double InterruptsPerSecond, int64_t TickRate) {
    return RoundToInt(static_cast<long double>(TickRate) / InterruptsPerSecond);
}

int64_t WantedTicksFor(long double RotationsPerSecond, int64_t TickRate) {
    return RoundToInt64(static_cast<long double>(TickRate) / RotationsPerSecond);
}

long double CrumbFromPercent(long double Percent) {
    return Percent / 100;
}

TRunParameters RunParametersFor(long double Frequency, long double CrumbPercent,
                                long double InterruptsPerSecond, long double RotationsPerSecond,
                                int64_t TickRate) {
    TRunParameters Parameters;
    Parameters.Frequency = Frequency;
    Parameters.Crumb = CrumbFromPercent(CrumbPercent);
    Parameters.InterruptsPerSecond = InterruptsPerSecond;
    Parameters.TicksPerInterrupt = TicksPerInterruptFor(InterruptsPerSecond, TickRate);
    Parameters.WantedTicks = WantedTicksFor(RotationsPerSecond, TickRate);
    return Parameters;
}

TRunParameters DefaultRunParameters(int64_t TickRate) {
    return RunParametersFor(FrequencyBounds.Default, CrumbPercentBounds.Default,
                            InterruptsBounds.Default, RotationsBounds.Default, TickRate);
}

TSliceTable ComputeSlices(long double Frequency, long double Crumb, int64_t TickRate) {
    const long double Rate = static_cast<long double>(TickRate);
    // Example at 10 MHz, 25 Hz and Crumb 0.5: On is 200000, the period 400000 and Off 200000. The
    // off slice absorbs the rounding, so on plus off equals the rounded period.
    const int64_t OnTicks = RoundToInt64(Rate * Crumb / Frequency);
    const int64_t PeriodTicks = RoundToInt64(Rate / Frequency);
    return {OnTicks, AddTicks(PeriodTicks, -OnTicks)};
}

int64_t TRunHost::Counter() {
    return PerformanceCounter();
}

int64_t TRunHost::CounterFrequency() {
    return PerformanceFrequency;
}

uint32_t TRunHost::Random(uint32_t N) {
    return ::Random(N);
}

void TRunLoop::ComputeSlices() {
    FState.Slices = ::ComputeSlices(Parameters.Frequency, Parameters.Crumb, FState.TickRate);
}

TRunReadouts TRunLoop::Readouts() const {
    const TRunState& S = FState;
    TRunReadouts R;
    R.Count = S.Count;
    R.ElapsedMicroseconds = TicksToMicroseconds(TimeDifference64(S.Now, S.StartTime), S.TickRate);
    R.Rotations = S.Rotations;
    R.HasRotationRate = S.RotationPeriod > 0;
    // At 10 MHz, a period of 2000000 ticks reads as 5 rotations per second.
    R.RotationsPerSecond = R.HasRotationRate ? static_cast<long double>(S.TickRate) /
                                                   static_cast<long double>(S.RotationPeriod)
                                             : 0;
    R.Correction = static_cast<long double>(S.Step) * 100;
    R.Crumb = Parameters.Crumb;
    return R;
}

void TRunLoop::ButtonRunClick() {
    if (Parameters.Running) {
        Parameters.Running = false;
        return;
    }
    // Frequency 0 is refused here because ComputeSlices divides by it.
    if (Parameters.Frequency == 0 || RunStopRequested())
        return;
    Parameters.Running = true;
    try {
        Run();
    } catch (...) {
        FinishAfterError();
        throw;
    }
    Parameters.Running = false;
    FHost.SetRunDown(false);
    FHost.ProcessEvents();
}

void TRunLoop::Run() {
    TRunState& S = FState;
    FHost.SetRunDown(true);
    FHost.ProcessEvents();
    S.TickRate = FHost.CounterFrequency();
    ComputeSlices();

    FLines.RTS = 0;
    FLines.DTR = 0;
    // Break stays set for the whole run. DTR and RTS start low, so the first pass's toggle
    // switches the drive on for slice 0, which is an on slice.
    FLines.Break = 1;
    FLines.WriteControl();
    FLines.ReadStatus();
    // Seeds the edge detector so that a sensor already closed at the start does not count as a
    // rising edge.
    S.PrevRI = FLines.RI != 0;

    S.Rotations = 0;
    S.Count = 0;
    const int64_t Start = FHost.Counter();
    S.StartTime = S.NextDeadline = S.Now = S.ScreenTime = S.LastRise = S.LastRotation = Start;
    S.RotationPeriod = 0;
    S.Step = 0;

    while (Parameters.Running && !StopRequest.load(std::memory_order_relaxed)) {
        if (!Pass())
            break;
    }
    ClearDrive();
}

// One slice: toggle, sample, count, correct, wait, refresh. False when a stop
// request cut the wait short.
bool TRunLoop::Pass() {
    TRunState& S = FState;
    FLines.RTS = !FLines.RTS;
    FLines.DTR = !FLines.DTR;
    FLines.WriteControl();

    if (FHost.AutoDown()) {
        Parameters.Frequency = 100 + FHost.Random(100);
        FHost.ShowAutoFrequency(Parameters.Frequency);
        ComputeSlices();
    }

    FLines.ReadStatus();
    // Taken before the edge check, from the previous wait's reading, so it covers the time without
    // a counted rotation up to this sample.
    const int64_t SinceRotation = TimeDifference64(S.Now, S.LastRotation);
    const bool RI = FLines.RI != 0;
    if (RI != S.PrevRI) {
        if (RI) {
            const int64_t Gap = TimeDifference64(S.Now, S.LastRise);
            S.LastRise = S.Now;
            // A rise less than TickRate / 50 (20 ms) after the previous one is treated as contact
            // bounce and not counted, although LastRise still moves to it.
            if (Gap > S.TickRate / 50) {
                S.RotationPeriod = TimeDifference64(S.Now, S.LastRotation);
                S.LastRotation = S.Now;
                ++S.Rotations;
            }
        }
        S.PrevRI = RI;
    }

    // Taking the longer of the last period and the time since the last rotation lets a stalled
    // motor read as slow even when no new edge arrives.
    const int64_t Measured = std::max(S.RotationPeriod, SinceRotation);
    const int64_t Error = Measured - Parameters.WantedTicks;
    // This is a 5 % dead band: at 10 MHz and 5 wanted rotations per second, WantedTicks is
    // 2000000, so errors up to 100000 ticks leave Step unchanged.
    if ((Error < 0 ? -Error : Error) > Parameters.WantedTicks / 20) {
        // A measured 2500000 gives Error 500000 and Step 500000 * 0.01 / 10000000 = 0.0005. A slow
        // motor raises Crumb and a fast one lowers it, clamped to 0..1.
        S.Step = static_cast<double>(static_cast<long double>(Error) * 0.01L /
                                     static_cast<long double>(S.TickRate));
        if (FHost.FeedbackDown()) {
            Parameters.Crumb += S.Step;
            if (Error > 0 && Parameters.Crumb > 1)
                Parameters.Crumb = 1;
            else if (Error <= 0 && Parameters.Crumb < 0)
                Parameters.Crumb = 0;
        }
    }

    if (!WaitForDeadline())
        return false;
    ++S.Count;

    // ScreenTime advances by whole intervals rather than jumping to Now, so after a long pass
    // refresh steps follow on consecutive passes until it catches up.
    if (Parameters.TicksPerInterrupt > 0 &&
        AddTicks(S.ScreenTime, Parameters.TicksPerInterrupt) < S.Now)
        RefreshStep();

    if (FHost.AutoDown())
        Parameters.Frequency = 100;
    return true;
}

// Busy-waits until the counter reaches the next deadline. False when a stop
// request came first.
bool TRunLoop::WaitForDeadline() {
    TRunState& S = FState;
    // Count & 1 picks the on slice for even counts. The deadline builds on the previous one, so a
    // late wakeup does not shift later slices.
    S.NextDeadline = AddTicks(S.NextDeadline, S.Slices[S.Count & 1]);
    for (;;) {
        S.Now = FHost.Counter();
        if (S.Now >= S.NextDeadline)
            return true;
        if (StopRequest.load(std::memory_order_relaxed))
            return false;
    }
}

void TRunLoop::RefreshStep() {
    if (FHost.EscapePressed())
        ButtonRunClick();
    if (FHost.ScreenDown()) {
        FHost.ShowReadouts(Readouts());
        FHost.ProcessEvents();
    }
    // Recomputing here is how changes to Frequency and Crumb made by the host's handlers reach the
    // slices.
    ComputeSlices();
    FState.ScreenTime = AddTicks(FState.ScreenTime, Parameters.TicksPerInterrupt);
}

void TRunLoop::ClearDrive() {
    FLines.RTS = 0;
    FLines.DTR = 0;
    FLines.WriteControl();
}

void TRunLoop::FinishAfterError() noexcept {
    Parameters.Running = false;
    try {
        ClearDrive();
    } catch (...) {
    }
    try {
        FHost.SetRunDown(false);
        FHost.ProcessEvents();
    } catch (...) {
    }
}

void RequestRunStop() noexcept {
    StopRequest.store(true, std::memory_order_relaxed);
}

bool RunStopRequested() noexcept {
    return StopRequest.load(std::memory_order_relaxed);
}

void ClearRunStopRequest() noexcept {
    StopRequest.store(false, std::memory_order_relaxed);
}
