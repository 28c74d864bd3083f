/*
 * Tests the timed loop that switches a motor's drive lines on and off in two slices of each
 * period, counts sensor pulses on RI, adjusts the on fraction Crumb by feedback and refreshes
 * readouts. A scripted host stands in for the clock and the user: every counter read returns the
 * script's time and advances it one tick, so a wait costs reads, and a test can jump the clock,
 * click or throw at a chosen callback. A timed fake port stamps each control word with the counter
 * reading, so the switching schedule is compared exactly. The Run button starts a run, and clicked
 * again from inside a callback it ends one. A global stop request, which a signal handler may set,
 * ends or blocks runs until cleared.
 */
#include "motor/uRunLoop.h"

#include "motor/AllocationCount.h"
#include "motor/FakePort.h"
#include "motor/uSimMotor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int64_t Rate = 1000;        // ticks per second of the scripted counter
constexpr uint16_t DriveOn = 0x0340;  // DTR = RTS = 1, Break = 1
constexpr uint16_t DriveOff = 0x0040; // DTR = RTS = 0, Break = 1

// A control word and the counter reading it followed.
struct TEdge {
    int64_t Time;
    uint16_t Word;
    bool operator==(const TEdge&) const = default;
};

// Lets gtest print mismatched edges, with the word in hex.
[[maybe_unused]] std::ostream& operator<<(std::ostream& Out, const TEdge& Edge) {
    return Out << "{" << Edge.Time << ", 0x" << std::hex << Edge.Word << std::dec << "}";
}

// A fake port that also notes the counter reading at each write.
class TTimedPort : public TFakePort {
public:
    std::vector<TEdge> Edges;

    // FClock is the host's LastRead, so each edge carries the reading of the counter read before
    // the write.
    explicit TTimedPort(const int64_t& Clock) : FClock(Clock) {}

    void PortWriteWord(uint16_t Address, uint16_t Value) override {
        TFakePort::PortWriteWord(Address, Value);
        Edges.push_back({FClock, Value});
    }

private:
    const int64_t& FClock;
};

using TSensor = std::function<bool(int64_t Time)>;

// RI closed during each [Begin, End).
TSensor PulsesAt(std::vector<std::pair<int64_t, int64_t>> Pulses) {
    // Pulses are copied into the closure, so the sensor outlives the argument.
    return [Pulses](int64_t Time) {
        for (const auto& [Begin, End] : Pulses)
            if (Time >= Begin && Time < End)
                return true;
        return false;
    };
}

// RI closed for Width ticks every Period ticks, the first time at Period.
TSensor EveryPeriod(int64_t Period, int64_t Width) {
    return [Period, Width](int64_t Time) {
        // Period 104, Width 10: closed during 104..113, 208..217 and so on.
        return Time >= Period && Time % Period < Width;
    };
}

// A host whose counter is a script: each read returns Time and then moves it
// on by one tick. OnRead may change the reading (a late wake-up) or act at
// that moment; Sensor sets the port's RI line from the reading; OnCall sees
// every callback by name before it does its work (and may throw).
class TScriptHost : public TRunHost {
public:
    TFakePort* Port = nullptr;
    int64_t Time = 0;
    int64_t LastRead = 0;
    int64_t Reads = 0;
    int64_t TickRate = Rate;
    std::function<void(int64_t& Reading)> OnRead;
    TSensor Sensor;
    std::function<void(std::string_view Call)> OnCall;

    bool Screen = false;
    bool Feedback = false;
    bool Auto = false;
    bool Escape = false;
    bool RunDown = false;
    std::vector<uint32_t> RandomValues;
    size_t RandomCalls = 0;
    uint32_t LastRandomRange = 0;

    int ProcessEventsCalls = 0;
    int EscapeQueries = 0;
    std::vector<long double> AutoFrequencies;
    std::vector<TRunReadouts> Shown;
    std::vector<int64_t> ShownAt;

    int64_t Counter() override {
        // Notify comes first, so a callback that throws does so before the clock moves.
        Notify("Counter");
        int64_t Reading = Time;
        if (OnRead)
            OnRead(Reading);
        // The next read continues from the possibly changed reading: after a jump to 210 the
        // following read is 211.
        Time = Reading + 1;
        LastRead = Reading;
        ++Reads;
        // RI is bit 6 of the status register, hence 0x40; Port must be set before a Sensor is
        // used.
        if (Sensor)
            Port->Status = Sensor(Reading) ? 0x40 : 0x00;
        return Reading;
    }
    int64_t CounterFrequency() override { return TickRate; }
    void ProcessEvents() override {
        ++ProcessEventsCalls;
        Notify("ProcessEvents");
    }
    bool EscapePressed() override {
        ++EscapeQueries;
        Notify("EscapePressed");
        // A press is reported once, then cleared.
        return std::exchange(Escape, false);
    }
    bool ScreenDown() override {
        Notify("ScreenDown");
        return Screen;
    }
    bool FeedbackDown() override {
        Notify("FeedbackDown");
        return Feedback;
    }
    bool AutoDown() override {
        Notify("AutoDown");
        return Auto;
    }
    void SetRunDown(bool Down) override {
        Notify("SetRunDown");
        RunDown = Down;
    }
    uint32_t Random(uint32_t N) override {
        Notify("Random");
        LastRandomRange = N;
        // Values repeat in a cycle; with none, every draw is 0.
        return RandomValues.empty() ? 0 : RandomValues[RandomCalls++ % RandomValues.size()];
    }
    void ShowAutoFrequency(long double Frequency) override {
        Notify("ShowAutoFrequency");
        AutoFrequencies.push_back(Frequency);
    }
    void ShowReadouts(const TRunReadouts& Readouts) override {
        Notify("ShowReadouts");
        Shown.push_back(Readouts);
        // ShownAt keeps the counter reading at each readout.
        ShownAt.push_back(LastRead);
    }

private:
    void Notify(std::string_view Call) {
        if (OnCall)
            OnCall(Call);
    }
};

// Members are built in declaration order, and each refers to one declared before it; Port keeps a
// reference to Host.LastRead.
class RunLoop : public testing::Test {
protected:
    TScriptHost Host;
    TTimedPort Port{Host.LastRead};
    TRS232 Lines{Port};
    TRunLoop Loop{Host, Lines};

    void SetUp() override {
        // The stop request is global and outlives a run, so each test begins and ends without one.
        ClearRunStopRequest();
        Host.Port = &Port;
        Lines.SelectPort(0);
        // 10 Hz at 1000 ticks per second: slices of 50 and 50 ticks.
        Loop.Parameters.Frequency = 10;
        Loop.Parameters.Crumb = 0.5;
        Loop.Parameters.WantedTicks = 100;
        // 0 disables refresh steps.
        Loop.Parameters.TicksPerInterrupt = 0;
    }
    void TearDown() override { ClearRunStopRequest(); }

    // A fresh host and empty port records, for the next case of a table.
    void NextCase() {
        // Host is assigned rather than rebuilt, so the references that Port and Loop hold stay
        // valid.
        Host = TScriptHost();
        Host.Port = &Port;
        Port.Edges.clear();
        Port.Writes.clear();
        Port.Status = 0;
    }

    // Makes the run end (by a second Run click) after the pass whose counter
    // reading reaches Until.
    void StopAt(int64_t Until) {
        // The earlier script is kept and run first, so a test must set OnRead before calling
        // StopAt.
        auto Script = Host.OnRead;
        Host.OnRead = [this, Until, Script](int64_t& Reading) {
            if (Script)
                Script(Reading);
            // The Running check keeps later reads from clicking again once the run has ended.
            if (Reading >= Until && Loop.Parameters.Running)
                Loop.ButtonRunClick();
        };
    }

    // Runs until the counter reaches Until.
    void RunUntil(int64_t Until) {
        StopAt(Until);
        // The sensor level at the start time must be in place before the first status read.
        if (Host.Sensor)
            Port.Status = Host.Sensor(Host.Time) ? 0x40 : 0x00;
        // The click runs the whole loop and returns when the run has ended.
        Loop.ButtonRunClick();
    }
};

TEST(RunParameters, ComputationsOfTheTypedValues) {
    struct Case {
        long double Value;
        int64_t TickRate;
        int32_t TicksPerInterrupt;
        int64_t WantedTicks;
    };
    // TickRate / Value, rounded to even: 1000 / 400 = 2.5 gives 2 and 1000 / 80 = 12.5 gives 12.
    // In the last row the 32-bit interval saturates, while the 64-bit WantedTicks keeps 10^16.
    const Case Cases[] = {
        {25, 10'000'000, 400'000, 400'000},
        {0.01L, 10'000'000, 1'000'000'000, 1'000'000'000},
        {3, 10'000'000, 3'333'333, 3'333'333},
        {10, 1000, 100, 100},
        {400, 1000, 2, 2},                                       // 2.5: ties to even
        {80, 1000, 12, 12},                                      // 12.5
        {1e-9L, 10'000'000, 2147483647, 10'000'000'000'000'000}, // 32-bit saturates
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(TicksPerInterruptFor(C.Value, C.TickRate), C.TicksPerInterrupt)
            << double(C.Value);
        EXPECT_EQ(WantedTicksFor(C.Value, C.TickRate), C.WantedTicks) << double(C.Value);
    }
    EXPECT_EQ(CrumbFromPercent(50), 0.5L);
    EXPECT_EQ(CrumbFromPercent(100), 1.0L);

    // At 10'000'000 ticks per second: 25 Hz half on, 400'000 = 10'000'000 / 25, and 2'000'000
    // wanted ticks is a period of one fifth of a second.
    const TRunParameters Defaults = DefaultRunParameters(10'000'000);
    EXPECT_FALSE(Defaults.Running);
    EXPECT_EQ(Defaults.Frequency, 25);
    EXPECT_EQ(Defaults.Crumb, 0.5L);
    EXPECT_EQ(Defaults.TicksPerInterrupt, 400'000);
    EXPECT_EQ(Defaults.WantedTicks, 2'000'000);
}

TEST(RunParameters, SliceTable) {
    struct Case {
        long double Frequency, Crumb;
        int64_t TickRate;
        TSliceTable Slices;
    };
    // The on slice ends at round(Crumb * TickRate / Frequency) and the period at round(TickRate /
    // Frequency), the off slice taking the rest: at 137 Hz 3.65 gives 4 and 7.30 gives 7, so 4 and
    // 3.
    const Case Cases[] = {
        {10, 0.5L, 1000, {50, 50}},
        {10, 0.25L, 1000, {25, 75}},
        {10, 0, 1000, {0, 100}},
        {10, 1, 1000, {100, 0}},
        {200, 0.5L, 1000, {2, 3}}, // 2.5 rounds to even
        {137, 0.5L, 1000, {4, 3}}, // 3.65 and 7.30
        {0.01L, 0.5L, 10'000'000, {500'000'000, 500'000'000}},
        {100, 0.3L, 10'000'000, {30'000, 70'000}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ComputeSlices(C.Frequency, C.Crumb, C.TickRate), C.Slices)
            << double(C.Frequency) << " Hz, " << double(C.Crumb);
}

TEST_F(RunLoop, DoesNotStartWithoutFrequencyOrWhileAStopIsRequested) {
    // Frequency 0 is refused, and so is any click while a stop is requested; neither touches the
    // port or the clock.
    Loop.Parameters.Frequency = 0;
    Loop.ButtonRunClick();
    Loop.Parameters.Frequency = 10;
    RequestRunStop();
    Loop.ButtonRunClick();
    EXPECT_TRUE(Port.Writes.empty());
    EXPECT_EQ(Host.Reads, 0);
    EXPECT_EQ(Host.ProcessEventsCalls, 0);
    EXPECT_FALSE(Host.RunDown);
    EXPECT_FALSE(Loop.Parameters.Running);
}

TEST_F(RunLoop, TogglesBothLinesEverySliceOnSchedule) {
    struct Case {
        long double Crumb;
        std::vector<int64_t> Toggles; // times of the writes DriveOn, DriveOff, DriveOn, ...
        int64_t Count;
    };
    // A slice of zero ticks still takes one counter read (one tick here).
    const Case Cases[] = {
        {0.5L, {0, 50, 100, 150, 200, 250, 300, 350}, 8},
        {0.25L, {0, 25, 100, 125, 200, 225, 300, 325}, 8},
        {0, {0, 1, 100, 101, 200, 201, 300, 301}, 8},
        {1, {0, 100, 101, 200, 201, 300, 301}, 7},
    };
    // With Crumb 1 the off slice is zero: DriveOff at 100 costs one read, so DriveOn follows at
    // 101, yet the next deadline stays 200; Count matches the toggles, 7 here.
    for (const Case& C : Cases) {
        SCOPED_TRACE(double(C.Crumb));
        NextCase();
        Loop.Parameters.Crumb = C.Crumb;
        RunUntil(400);

        // Each run opens with a DriveOff write at reading 0 and closes with one at the stop
        // reading 400.
        std::vector<TEdge> Expected{{0, DriveOff}};
        for (size_t I = 0; I < C.Toggles.size(); ++I)
            Expected.push_back({C.Toggles[I], I % 2 == 0 ? DriveOn : DriveOff});
        Expected.push_back({400, DriveOff});
        EXPECT_EQ(Port.Edges, Expected);
        for (const TFakePortWrite& Write : Port.Writes)
            EXPECT_EQ(Write.Address, 0x03FB);
        EXPECT_EQ(Loop.State().Count, C.Count);
        // Deadlines come from the start time, not from late reads, so the last is 400 in every
        // case.
        EXPECT_EQ(Loop.State().NextDeadline, 400);
        EXPECT_FALSE(Loop.Parameters.Running);
        EXPECT_FALSE(Host.RunDown);
        EXPECT_EQ(Host.ProcessEventsCalls, 2); // start and end
    }
}

TEST_F(RunLoop, LateWakeUpIsCaughtUpWithoutDrift) {
    // The wait for the deadline 150 wakes up at 210, past the next deadline too.
    Host.OnRead = [](int64_t& Reading) {
        if (Reading == 120)
            Reading = 210;
    };
    RunUntil(400);
    const std::vector<TEdge> Expected{
        {0, DriveOff},  {0, DriveOn},    {50, DriveOff}, {100, DriveOn},  {210, DriveOff},
        {211, DriveOn}, {250, DriveOff}, {300, DriveOn}, {350, DriveOff}, {400, DriveOff},
    };
    // At 210 both deadlines 150 and 200 have passed: the off switch comes at 210, the on switch of
    // the slice from 200 on the very next read, 211, and from 250 the schedule is back on its
    // multiples of 50.
    EXPECT_EQ(Port.Edges, Expected);
    EXPECT_EQ(Loop.State().NextDeadline, Loop.State().StartTime + Loop.State().Count * 50);
}

TEST_F(RunLoop, CountsRisingEdgesMoreThan20msApart) {
    struct Case {
        const char* Name;
        long double Frequency; // 500 Hz: RI is sampled at every tick
        std::vector<std::pair<int64_t, int64_t>> Pulses;
        int32_t Rotations;
        int64_t RotationPeriod;
    };
    // At 500 Hz a period is 2 ticks, so RI is read every tick. A rise counts only if it comes more
    // than 20 ticks after the last rise, counted or not, and the start acts as one. RotationPeriod
    // is the gap between counted rises, so bounces at 110, 125 and 140 are dropped and 200 gives
    // 200 - 100.
    const Case Cases[] = {
        {"20 ms apart", 500, {{100, 105}, {120, 125}}, 1, 100},
        {"21 ms apart", 500, {{100, 105}, {121, 125}}, 2, 21},
        {"bounce keeps moving the last rise",
         500,
         {{100, 103}, {110, 113}, {125, 128}, {140, 143}, {200, 203}},
         2,
         100},
        {"within 20 ms of the start", 500, {{15, 18}, {100, 105}}, 1, 100},
        {"closed at the start", 500, {{0, 30}, {100, 105}}, 1, 100},
        {"pulse inside one slice", 10, {{110, 140}}, 0, 0},
        {"pulse across a slice end", 10, {{140, 160}}, 1, 150},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        NextCase();
        // At 10 Hz RI is read only at the switches every 50 ticks: a pulse over 110..140 is
        // missed, and one over 150 counts at 150.
        Loop.Parameters.Frequency = C.Frequency;
        Host.Sensor = PulsesAt(C.Pulses);
        RunUntil(300);
        EXPECT_EQ(Loop.State().Rotations, C.Rotations);
        EXPECT_EQ(Loop.State().RotationPeriod, C.RotationPeriod);
    }
}

TEST_F(RunLoop, FeedbackActsOutsideTheFivePercentBand) {
    struct Case {
        int64_t Period; // measured rotation period; 100 is wanted
        bool Feedback;
        double Step; // 0: inside the band, nothing changes
    };
    // With 100 wanted, 95 to 105 leave Crumb alone; 106 (too slow) raises it by 0.00006 a pass and
    // 94 lowers it; without feedback Step is still computed but Crumb stays.
    const Case Cases[] = {
        {104, true, 0},       {105, true, 0},       {96, true, 0},
        {106, true, 0.00006}, {94, true, -0.00006}, {106, false, 0.00006},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Period << (C.Feedback ? " feedback" : ""));
        NextCase();
        Host.Feedback = C.Feedback;
        Host.Sensor = EveryPeriod(C.Period, 10);
        Loop.Parameters.Frequency = 500; // one pass per tick
        Loop.Parameters.Crumb = 0.5;
        std::vector<long double> Crumbs;
        // At 500 Hz consecutive reads are consecutive passes, so samples from 150 give the change
        // per pass.
        Host.OnRead = [&](int64_t& Reading) {
            if (Reading >= 150)
                Crumbs.push_back(Loop.Parameters.Crumb);
        };
        RunUntil(400);

        ASSERT_GT(Crumbs.size(), 200u);
        const long double PerPass = C.Feedback ? C.Step : 0;
        for (size_t I = 1; I < Crumbs.size(); ++I)
            ASSERT_NEAR(double(Crumbs[I] - Crumbs[I - 1]), PerPass, 1e-12) << I;
        if (C.Step != 0) {
            EXPECT_DOUBLE_EQ(Loop.State().Step, C.Step);
        }
    }
}

TEST_F(RunLoop, StoppedMotorDrivesCrumbToOne) {
    Host.Feedback = true;
    // Without a sensor no rotation is ever seen, so feedback keeps raising Crumb; refresh steps
    // carry it into the slices.
    Loop.Parameters.TicksPerInterrupt = 100;
    long double Highest = 0;
    Host.OnRead = [&](int64_t&) {
        Highest = std::max(Highest, Loop.Parameters.Crumb);
    };
    RunUntil(5000);
    EXPECT_EQ(Loop.Parameters.Crumb, 1);
    EXPECT_EQ(Highest, 1);
    EXPECT_EQ(Loop.State().Slices, (TSliceTable{100, 0}));
    EXPECT_EQ(Loop.State().Rotations, 0);
}

TEST_F(RunLoop, AutomaticModeDrawsAFrequencyEveryPassAndEndsAt100) {
    Host.Auto = true;
    // Random(100) gives 0 to 99, and the frequency is 100 plus the draw: 137, 100, 199, 150.
    Host.RandomValues = {37, 0, 99, 50};
    RunUntil(16);
    // 137 Hz: 4 + 3 ticks; 100 Hz: 5 + 5; 199 Hz: 3 + 2; 150 Hz: 3 + 4.
    const std::vector<TEdge> Expected{
        {0, DriveOff}, {0, DriveOn}, {4, DriveOff}, {9, DriveOn}, {12, DriveOff}, {16, DriveOff},
    };
    // Each pass takes the slice of its phase from the newly drawn frequency: on 4 of 137 Hz, off 5
    // of 100 Hz, on 3 of 199 Hz, off 4 of 150 Hz.
    EXPECT_EQ(Port.Edges, Expected);
    EXPECT_EQ(Host.AutoFrequencies, (std::vector<long double>{137, 100, 199, 150}));
    EXPECT_EQ(Host.LastRandomRange, 100u);
    // The end of an automatic run leaves the frequency at 100.
    EXPECT_EQ(Loop.Parameters.Frequency, 100);
}

TEST_F(RunLoop, RefreshStepsCatchUpOnePerPassAfterADelay) {
    Host.Screen = true;
    Loop.Parameters.TicksPerInterrupt = 100;
    Host.OnRead = [](int64_t& Reading) {
        if (Reading == 360)
            Reading = 620;
    };
    RunUntil(750);
    // Each refresh step moves ScreenTime on by 100, and one step runs per pass, so the steps
    // missed in the jump from 360 to 620 show at 620, 621 and 622; the last, at 750, leaves
    // ScreenTime at 700.
    EXPECT_EQ(Host.ShownAt, (std::vector<int64_t>{150, 250, 350, 620, 621, 622, 750}));
    EXPECT_EQ(Loop.State().ScreenTime, 700);
    // One ProcessEvents and one Escape query per refresh step, plus ProcessEvents at start and
    // end.
    EXPECT_EQ(Host.ProcessEventsCalls, 2 + 7);
    EXPECT_EQ(Host.EscapeQueries, 7);
}

TEST_F(RunLoop, ReadoutsOfARefreshStep) {
    Host.Screen = true;
    Host.Sensor = PulsesAt({{50, 60}, {150, 160}});
    Loop.Parameters.TicksPerInterrupt = 40;
    RunUntil(200);
    ASSERT_EQ(Host.ShownAt, (std::vector<int64_t>{50, 100, 150, 200}));

    const TRunReadouts& First = Host.Shown.front();
    // The first step comes at 50: one slice done, 50 ticks = 50'000 µs, and no rotation counted
    // yet.
    EXPECT_EQ(First.Count, 1);
    EXPECT_EQ(First.ElapsedMicroseconds, 50'000);
    EXPECT_EQ(First.Rotations, 0);
    EXPECT_FALSE(First.HasRotationRate);
    EXPECT_DOUBLE_EQ(double(First.Correction), -0.1); // percent: Step of a 100-tick shortfall
    EXPECT_EQ(First.Crumb, 0.5L);

    const TRunReadouts& Last = Host.Shown.back();
    EXPECT_EQ(Last.Count, 4);
    EXPECT_EQ(Last.ElapsedMicroseconds, 200'000);
    EXPECT_EQ(Last.Rotations, 2);
    EXPECT_TRUE(Last.HasRotationRate);
    EXPECT_EQ(Last.RotationsPerSecond, 10); // rotations at 50 and 150
    EXPECT_DOUBLE_EQ(double(Last.Correction), -0.05);
}

TEST_F(RunLoop, NoRefreshStepWithoutAPositiveInterval) {
    for (const int32_t Ticks : {0, -5}) {
        SCOPED_TRACE(Ticks);
        NextCase();
        Host.Screen = true;
        Host.Escape = true;
        Loop.Parameters.Crumb = 0.5;
        Loop.Parameters.TicksPerInterrupt = Ticks;
        Host.OnRead = [this](int64_t& Reading) {
            if (Reading == 200)
                Loop.Parameters.Crumb = 0.25; // never reaches the slices
        };
        RunUntil(400);
        // Ten edges: the opening DriveOff, eight switches at 0, 50, ..., 350 and the closing
        // DriveOff. Without refresh steps the Crumb change leaves the slices as they were, and
        // Escape is never asked.
        EXPECT_EQ(Port.Edges.size(), 10u);
        for (size_t I = 1; I + 1 < Port.Edges.size(); ++I)
            EXPECT_EQ(Port.Edges[I].Time, int64_t(I - 1) * 50);
        EXPECT_EQ(Host.EscapeQueries, 0);
        EXPECT_TRUE(Host.Shown.empty());
        EXPECT_EQ(Host.ProcessEventsCalls, 2);
    }
}

TEST_F(RunLoop, EscapeStopsTheRunAtTheNextRefreshStepWithScreenUp) {
    Loop.Parameters.TicksPerInterrupt = 100;
    // The screen stays up, yet Escape is still asked at each refresh step; the press at 170 ends
    // the run at the step at 250, with nothing shown.
    Host.OnRead = [this](int64_t& Reading) {
        if (Reading == 170)
            Host.Escape = true;
    };
    StopAt(10'000);
    Loop.ButtonRunClick();
    EXPECT_EQ(Host.EscapeQueries, 2); // refresh steps at 150 and 250
    EXPECT_EQ(Port.Edges.back(), (TEdge{250, DriveOff}));
    EXPECT_EQ(Loop.State().Count, 5);
    EXPECT_TRUE(Host.Shown.empty());
    EXPECT_EQ(Host.ProcessEventsCalls, 2);
    EXPECT_FALSE(Loop.Parameters.Running);
    EXPECT_FALSE(Host.RunDown);
}

TEST_F(RunLoop, SecondRunClickDuringProcessEventsStopsTheRun) {
    Host.Screen = true;
    Loop.Parameters.TicksPerInterrupt = 100;
    Host.OnCall = [this](std::string_view Call) {
        // The first call is the start's; the third the refresh step at 250.
        if (Call == "ProcessEvents" && Host.ProcessEventsCalls == 3)
            Loop.ButtonRunClick();
    };
    StopAt(10'000);
    Loop.ButtonRunClick();
    EXPECT_EQ(Port.Edges.back(), (TEdge{250, DriveOff}));
    // The stop leaves Break on and clears only DTR and RTS.
    EXPECT_EQ(Lines.ControlWord(), 0x0040);
    EXPECT_EQ(Loop.State().Count, 5);
    // Start, the steps at 150 and 250, and the end.
    EXPECT_EQ(Host.ProcessEventsCalls, 4);
    EXPECT_FALSE(Loop.Parameters.Running);
    EXPECT_FALSE(Host.RunDown);
}

TEST_F(RunLoop, AnErrorInAnyCallbackClearsTheDriveLines) {
    enum TPhase { phStart, phDriveOn, phEnd };
    struct Case {
        const char* Call;
        TPhase Phase;
    };
    const Case Cases[] = {
        {"ProcessEvents", phStart},   {"Counter", phDriveOn},    {"FeedbackDown", phDriveOn},
        {"AutoDown", phDriveOn},      {"Random", phDriveOn},     {"ShowAutoFrequency", phDriveOn},
        {"EscapePressed", phDriveOn}, {"ScreenDown", phDriveOn}, {"ShowReadouts", phDriveOn},
        {"ProcessEvents", phDriveOn}, {"ProcessEvents", phEnd},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Call << " " << C.Phase);
        NextCase();
        Host.Screen = Host.Feedback = Host.Auto = true;
        Loop.Parameters.TicksPerInterrupt = 100;
        bool Thrown = false;
        Host.OnCall = [&](std::string_view Call) {
            // phStart is before any write, phEnd after the run with writes done, and phDriveOn
            // while running with the drive on and at least one slice counted.
            const bool InPhase =
                C.Phase == phStart ? Port.Edges.empty()
                : C.Phase == phEnd
                    ? !Loop.Parameters.Running && !Port.Edges.empty()
                    : Loop.Parameters.Running && Lines.DTR == 1 && Loop.State().Count >= 1;
            // Only the first matching call throws, so the callbacks of the cleanup run normally.
            if (!Thrown && Call == C.Call && InPhase) {
                Thrown = true;
                throw std::runtime_error("host failure");
            }
        };
        StopAt(2000);
        EXPECT_THROW(Loop.ButtonRunClick(), std::runtime_error);
        ASSERT_TRUE(Thrown);
        ASSERT_FALSE(Port.Edges.empty());
        // Whatever the callback, the error reaches the caller and the last word written has DTR
        // and RTS cleared.
        EXPECT_EQ(Port.Edges.back().Word & 0x0300, 0) << "DTR and RTS still set";
        EXPECT_EQ(Lines.DTR, 0);
        EXPECT_EQ(Lines.RTS, 0);
        if (C.Phase == phDriveOn) {
            // In the drive-on phase the word before the cleanup was DriveOn, so the error struck
            // while the motor was driven.
            EXPECT_EQ(Port.Edges[Port.Edges.size() - 2].Word, DriveOn);
        }
        EXPECT_FALSE(Loop.Parameters.Running);
        EXPECT_FALSE(Host.RunDown);
    }
}

TEST_F(RunLoop, StopRequestFromASignalHandlerEndsALongSlice) {
    struct sigaction Action {};
    struct sigaction Previous {};
    // A captureless lambda converts to a plain handler function.
    Action.sa_handler = [](int) {
        RequestRunStop();
    };
    ASSERT_EQ(sigaction(SIGUSR1, &Action, &Previous), 0);

    // At 1000 ticks per second a period is 100'000 ticks and each slice 50'000.
    Loop.Parameters.Frequency = 0.01L; // slices of 50 s
    Host.OnRead = [](int64_t& Reading) {
        if (Reading == 1000)
            raise(SIGUSR1);
    };
    Loop.ButtonRunClick();
    sigaction(SIGUSR1, &Previous, nullptr);

    // The stop at 1000 cuts the first slice short, so Count stays 0 and the reads are 0 through
    // 1000.
    const std::vector<TEdge> Expected{{0, DriveOff}, {0, DriveOn}, {1000, DriveOff}};
    EXPECT_EQ(Port.Edges, Expected);
    EXPECT_EQ(Loop.State().Count, 0);
    EXPECT_EQ(Host.Reads, 1001);
    EXPECT_FALSE(Loop.Parameters.Running);
    EXPECT_FALSE(Host.RunDown);
    EXPECT_EQ(Host.ProcessEventsCalls, 2);

    // The request holds until it is withdrawn.
    Loop.ButtonRunClick();
    EXPECT_EQ(Port.Edges.size(), Expected.size());
    ClearRunStopRequest();
    Host.OnRead = nullptr;
    Loop.Parameters.Frequency = 10;
    // After clearing, a 100-tick run counts two slices: Count starts again at 0 for each run.
    RunUntil(Host.Time + 100);
    EXPECT_EQ(Loop.State().Count, 2);
}

TEST_F(RunLoop, StepsBetweenWaitsAllocateNothing) {
    Host.Screen = Host.Feedback = Host.Auto = true;
    Host.RandomValues = {37, 0, 99, 50, 12, 81};
    Host.Sensor = EveryPeriod(37, 5);
    Loop.Parameters.TicksPerInterrupt = 7;
    constexpr int64_t Until = 60'000; // every pass takes at least one tick
    // The recorders are reserved beforehand, so only the loop's own allocations could show in the
    // count.
    Port.Writes.reserve(Until + 10);
    Port.Reads.reserve(Until + 10);
    Port.Edges.reserve(Until + 10);
    Host.AutoFrequencies.reserve(Until + 10);
    Host.Shown.reserve(Until + 10);
    Host.ShownAt.reserve(Until + 10);
    StopAt(Until);
    Port.Status = 0;

    const uint64_t Before = AllocationCount();
    Loop.ButtonRunClick();
    const uint64_t After = AllocationCount();

    // Across the whole run, with feedback, automatic frequencies, pulses and refresh steps, the
    // count must not change.
    EXPECT_EQ(After - Before, 0u);
    EXPECT_GT(Loop.State().Count, 10'000);
    EXPECT_GT(Loop.State().Rotations, 1000);
    EXPECT_GT(Host.Shown.size(), 1000u);
}

TEST(RunLoopOnTheSimulatedMotor, FeedbackHoldsTheWantedRotationRate) {
    constexpr int64_t TickRate = 100'000;
    TScriptHost Host;
    Host.TickRate = TickRate;
    Host.Feedback = true;
    Host.Screen = true;
    // The simulated motor takes the host's last counter reading as its clock, at the same 100'000
    // ticks per second.
    TSimMotor Motor(TSimMotorOptions{}, TSimClock{[&Host] { return Host.LastRead; }, TickRate});
    TRS232 Lines(Motor);
    Lines.SelectPort(1);
    TRunLoop Loop(Host, Lines);
    Loop.Parameters.Frequency = 100;
    Loop.Parameters.Crumb = 0.5;
    // Refresh steps every 4'000 ticks (25 Hz) and a wanted rotation period of 10'000 ticks (10 a
    // second).
    Loop.Parameters.TicksPerInterrupt = TicksPerInterruptFor(25, TickRate);
    Loop.Parameters.WantedTicks = WantedTicksFor(10, TickRate);
    Host.OnRead = [&](int64_t& Reading) {
        // Stops after 30 simulated seconds.
        if (Reading >= 30 * TickRate && Loop.Parameters.Running)
            Loop.ButtonRunClick();
    };
    Loop.ButtonRunClick();

    // Over the last ten seconds the motor turns at the wanted rate.
    ASSERT_GT(Host.Shown.size(), 700u);
    long double Lowest = 1e9, Highest = 0;
    // At 25 readouts a second, the last 250 span the last ten seconds.
    for (size_t I = Host.Shown.size() - 250; I < Host.Shown.size(); ++I) {
        Lowest = std::min(Lowest, Host.Shown[I].RotationsPerSecond);
        Highest = std::max(Highest, Host.Shown[I].RotationsPerSecond);
    }
    EXPECT_GT(Lowest, 9) << double(Highest);
    EXPECT_LT(Highest, 11) << double(Lowest);
    // The end of the run leaves the motor undriven.
    EXPECT_FALSE(Motor.DriveOn());
}

} // namespace
