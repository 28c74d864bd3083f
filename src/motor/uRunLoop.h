#pragma once
// The motor's run loop: switches the drive on and off in timed slices by
// toggling DTR and RTS together, samples the speed sensor on RI once per slice,
// counts rotations, measures the rotation rate, optionally corrects the drive
// power towards a wanted rotation rate (feedback) or drives at random
// frequencies (automatic mode), and hands read-outs to its host at a chosen
// refresh rate. Between slices it busy-waits on a tick counter.
//
// The loop knows nothing of the user interface. Its host (the main window, the
// console runner, a test) implements TRunHost: the clock, "process pending
// events", the Escape query, the switches and the read-outs. The port is a
// TRS232 register model. The run parameters live in TRunLoop::Parameters,
// which the host's handlers may change in place during a run.
//
// Use: the host owns a TRunLoop built on itself and the port model, fills
// Parameters (DefaultRunParameters, then the typed values through
// TicksPerInterruptFor, WantedTicksFor and CrumbFromPercent) and calls
// ButtonRunClick() from its Run button or command; its SIGINT/SIGTERM
// handlers call RequestRunStop(). The loop opens nothing: the host opens the
// port back end (TPortAccess::Open) and reports a refusal before it starts a
// run.
//
// Starting and stopping:
//   - TRunLoop::ButtonRunClick() starts a run and returns only when it has
//     ended. Called again while a run is in progress (from inside the host's
//     ProcessEvents, which is where a second Run click arrives), it only clears
//     Parameters.Running; the run then ends after its current pass.
//   - An Escape press is queried at every refresh step and acts as that second
//     click.
//   - RequestRunStop() (async-signal-safe, for SIGINT/SIGTERM handlers) ends a
//     run in progress at once, even in the middle of a slice wait.
//   - Every way a run ends, an exception from a host callback included, writes
//     the control word with DTR = RTS = 0 (Break stays 1) before anything else,
//     so the motor never keeps running after the run.

#include "motor/uRS232.h"

#include <array>
#include <cstdint>

// ---------------------------------------------------------------------------
// Run parameters and the window's computations of them

// Minimum, default (for an empty text) and maximum of a typed run value; the
// number input reads each value with these bounds.
struct TValueBounds {
    long double Min;
    long double Default;
    long double Max;
};

inline constexpr TValueBounds InterruptsBounds{0.01L, 25, 100};   // refresh steps per second
inline constexpr TValueBounds FrequencyBounds{0.01L, 25, 100};    // drive frequency in Hz
inline constexpr TValueBounds CrumbPercentBounds{0.01L, 50, 100}; // drive power in percent
inline constexpr TValueBounds RotationsBounds{1, 5, 100};         // wanted rotations per second

// TickRate / InterruptsPerSecond rounded to nearest, ties to even, saturated to
// 32 bits (0.01 per second at 10 MHz is 1e9 ticks, which fits).
int32_t TicksPerInterruptFor(long double InterruptsPerSecond, int64_t TickRate);

// TickRate / RotationsPerSecond rounded to nearest, ties to even, saturated to
// 64 bits: the wanted rotation period in ticks.
int64_t WantedTicksFor(long double RotationsPerSecond, int64_t TickRate);

// The drive power as a fraction: Percent / 100.
long double CrumbFromPercent(long double Percent);

// The state the run loop shares with the host's handlers. The handlers change
// it in place; during a run WantedTicks and TicksPerInterrupt take effect at
// once, Frequency and Crumb at the next recomputation of the slices.
struct TRunParameters {
    // A run is in progress.
    bool Running = false;
    // Drive frequency in Hz: one on and one off slice per period. While it
    // is 0, Run does nothing.
    long double Frequency = 0;
    // Drive power 0..1: the fraction of each period that the drive is on.
    long double Crumb = 0;
    // Rate of the refresh step per second, as typed.
    long double InterruptsPerSecond = 0;
    // Refresh interval in ticks; 0 or less disables the refresh step.
    int32_t TicksPerInterrupt = 0;
    // Wanted rotation period in ticks.
    int64_t WantedTicks = 0;
};

// Parameters for the typed values (each within its bounds), the tick values
// computed for TickRate; not running.
TRunParameters RunParametersFor(long double Frequency, long double CrumbPercent,
                                long double InterruptsPerSecond, long double RotationsPerSecond,
                                int64_t TickRate);

// RunParametersFor the bounds' defaults (25 Hz, 50 %, 25 refresh steps and 5
// wanted rotations per second).
TRunParameters DefaultRunParameters(int64_t TickRate);

// ---------------------------------------------------------------------------
// Slices

// Length in ticks of the on slice (index 0) and the off slice (index 1).
using TSliceTable = std::array<int64_t, 2>;

// On = round(TickRate * Crumb / Frequency), Off = round(TickRate / Frequency)
// - On, in extended precision, nearest with ties to even (saturated to 64
// bits). Frequency must not be 0. Crumb 0 gives an empty on slice, Crumb 1 an
// empty off slice.
TSliceTable ComputeSlices(long double Frequency, long double Crumb, int64_t TickRate);

// ---------------------------------------------------------------------------
// What a run keeps, and what the host is shown

// Counters and times of the current (or last) run. All times are readings of
// the host's Counter().
struct TRunState {
    int64_t TickRate = 0;       // CounterFrequency() at the start of the run
    TSliceTable Slices{};       // the slices in use
    int64_t Count = 0;          // slices completed; the drive is on during even ones
    int32_t Rotations = 0;      // rotations counted
    int64_t StartTime = 0;      // counter at the start
    int64_t Now = 0;            // counter read at the end of the last slice wait
    int64_t NextDeadline = 0;   // counter value at which the current slice ends
    int64_t ScreenTime = 0;     // start of the current refresh interval
    int64_t LastRise = 0;       // time of the last rising edge of RI
    int64_t LastRotation = 0;   // time of the last counted rotation
    int64_t RotationPeriod = 0; // ticks between the last two rotations; 0 until the first
    double Step = 0;            // last feedback step; 0 until the first
    bool PrevRI = false;        // RI as last seen
};

// The raw read-outs of one refresh step; the host formats them.
struct TRunReadouts {
    int64_t Count;                  // slices done (PanelCount)
    int64_t ElapsedMicroseconds;    // run time, shown in seconds with six decimals (PanelTime)
    int32_t Rotations;              // rotations counted (LabelStatCount)
    bool HasRotationRate;           // a rotation period is known; only then show RotationsPerSecond
    long double RotationsPerSecond; // TickRate / RotationPeriod (EditRPS)
    long double Correction;         // Step in percent of the drive power (EditDif)
    long double Crumb;              // current drive power 0..1 (ShowCrumbText, ShowCrumbPosition)
};

// ---------------------------------------------------------------------------
// The host

// What the run loop needs from its surroundings. All calls come from the
// thread that called ButtonRunClick(). Any callback may throw; the run then
// ends as described for TRunLoop::ButtonRunClick.
class TRunHost {
public:
    virtual ~TRunHost() = default;

    // The tick counter the slices are timed against. Called in the slice
    // wait's busy loop, many times per slice: must be cheap, must not block
    // and must not allocate. Default: PerformanceCounter().
    virtual int64_t Counter();
    // Ticks per second of Counter() (at least 1000), read once at the start
    // of each run. Default: PerformanceFrequency.
    virtual int64_t CounterFrequency();

    // Runs pending input and paint events synchronously. Called when a run
    // starts (after SetRunDown(true)), at refresh steps while ScreenDown(), and
    // when the run has ended. Handlers run from here may change
    // TRunLoop::Parameters and may call TRunLoop::ButtonRunClick() (which then
    // only stops the run); a host that finds the port failed
    // (TPortAccess::Failure) stops the run the same way.
    virtual void ProcessEvents() = 0;

    // True when Escape is down or was pressed since the last call. Asked once
    // per refresh step; true stops the run.
    virtual bool EscapePressed() = 0;

    // The switches, read when the loop needs them (so changes act at once).
    // Feedback: correct Crumb towards the wanted rotation rate. Auto: random
    // frequencies. Screen: show read-outs and process events at refresh steps.
    // FeedbackDown and AutoDown are asked every pass: keep them cheap.
    virtual bool ScreenDown() = 0;
    virtual bool FeedbackDown() = 0;
    virtual bool AutoDown() = 0;

    // Shows the Run button pressed (true, when a run starts) or released
    // (false, when it has ended).
    virtual void SetRunDown(bool Down) = 0;

    // A uniform random integer in 0..N-1 for automatic mode. Default: Random(N).
    virtual uint32_t Random(uint32_t N);

    // The frequency automatic mode chose for this pass (100..199 Hz). Called
    // every pass in automatic mode, between two slice waits: keep it cheap
    // (store the value and draw it at the next refresh).
    virtual void ShowAutoFrequency(long double Frequency) = 0;

    // The read-outs of a refresh step while ScreenDown(); ProcessEvents()
    // follows at once.
    virtual void ShowReadouts(const TRunReadouts& Readouts) = 0;
};

// ---------------------------------------------------------------------------
// The loop

class TRunLoop {
public:
    // The run parameters; the host's handlers change them in place.
    TRunParameters Parameters;

    // Host and Lines must outlive the loop. Lines may be re-pointed
    // (SelectPort, SetAccess) between and during runs.
    TRunLoop(TRunHost& Host, TRS232& Lines) : FHost(Host), FLines(Lines) {}
    TRunLoop(const TRunLoop&) = delete;
    TRunLoop& operator=(const TRunLoop&) = delete;

    // The Run button's click.
    //
    // While a run is in progress: clears Parameters.Running and returns; the
    // run ends after its current pass.
    //
    // Otherwise, unless Frequency is 0 or a stop request is pending (then it
    // does nothing): starts a run and returns when it has ended. The run sets
    // Running, shows the Run button down, writes DTR = RTS = 0 and Break = 1,
    // then makes passes while Running is set and no stop is requested. A pass
    // toggles DTR and RTS, samples RI, counts rotations (rising edges more than
    // 20 ms apart), applies feedback, busy-waits until the slice's deadline
    // (deadlines advance from the previous deadline, never from the current
    // reading) and, every TicksPerInterrupt ticks, makes a refresh step
    // (Escape check, read-outs and ProcessEvents while ScreenDown(), slice
    // recomputation). At the end it writes DTR = RTS = 0 (Break stays 1),
    // clears Running, shows the Run button up and calls ProcessEvents().
    //
    // An exception from a host callback or the port ends the run the same way
    // (DTR and RTS are cleared first; further errors in that cleanup are
    // dropped) and is then rethrown to the caller.
    void ButtonRunClick();

    // Recomputes the run's slices from Parameters.Frequency and Crumb.
    void ComputeSlices();

    // Counters and times of the current or last run.
    const TRunState& State() const { return FState; }

    // The read-outs for the current state.
    TRunReadouts Readouts() const;

private:
    void Run();
    bool Pass();
    bool WaitForDeadline();
    void RefreshStep();
    void ClearDrive();
    void FinishAfterError() noexcept;

    TRunHost& FHost;
    TRS232& FLines;
    TRunState FState;
};

// ---------------------------------------------------------------------------
// Stop request

// Asks every run in progress to stop at once (within one counter read of the
// slice wait, or before its next pass) through the normal stop sequence, and
// keeps new runs from starting until ClearRunStopRequest(). Async-signal-safe
// (one lock-free atomic store): SIGINT and SIGTERM handlers call it.
void RequestRunStop() noexcept;

// Whether a stop request is pending. Async-signal-safe.
bool RunStopRequested() noexcept;

// Withdraws a pending stop request, so that runs may start again.
void ClearRunStopRequest() noexcept;
