#include "motor/uSimMotor.h"

#include "motor/uRS232.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int64_t Rate = 10'000'000; // ticks per second
constexpr int64_t Ms = Rate / 1000;
constexpr uint16_t Control = 0x03FB; // Com1 base + 3
constexpr uint16_t Status = 0x03FE;  // Com1 base + 6
constexpr uint16_t DriveOn = 0x0340; // DTR, RTS and break
constexpr uint16_t DriveOff = 0x0040;

// A simulated motor on Com1 whose clock only moves when the test says so.
struct TBench {
    int64_t Ticks = 1000; // any start value
    std::unique_ptr<TSimMotor> Motor;

    explicit TBench(const TSimMotorOptions& Options = {}) {
        Motor = std::make_unique<TSimMotor>(Options, TSimClock{[this] { return Ticks; }, Rate});
    }
    void Drive(bool On) { Motor->PortWriteWord(Control, On ? DriveOn : DriveOff); }
    bool Ri() { return Motor->PortReadByte(Status) & 0x40; }
    void Wait(int64_t Duration) {
        Ticks += Duration;
        Motor->Update();
    }
    // Drives with period Period and the drive on for OnPart of it, for
    // Duration, writing at every switch (as the run loop does).
    void Pwm(int64_t Period, double OnPart, int64_t Duration) {
        const int64_t On = std::llround(double(Period) * OnPart);
        for (int64_t Done = 0; Done < Duration; Done += Period) {
            Drive(true);
            Ticks += On;
            Drive(false);
            Ticks += Period - On;
        }
        Motor->Update();
    }
};

// Times (in ticks) at which RI changed, sampled every Step for Duration.
std::vector<int64_t> Transitions(TBench& Bench, int64_t Step, int64_t Duration) {
    std::vector<int64_t> Result;
    bool Last = Bench.Ri();
    for (int64_t Done = 0; Done < Duration; Done += Step) {
        Bench.Ticks += Step;
        const bool Now = Bench.Ri();
        if (Now != Last)
            Result.push_back(Bench.Ticks);
        Last = Now;
    }
    return Result;
}

TEST(SimMotor, FullPowerApproachesTopSpeedWithTheTimeConstant) {
    TBench Bench;
    EXPECT_EQ(Bench.Motor->Speed(), 0);
    Bench.Drive(true);
    const double Top = 50, T = 0.5;
    // One time constant gives 1 - 1/e of the top speed, however the wait is cut.
    for (int I = 0; I < 500; ++I)
        Bench.Wait(Ms);
    EXPECT_NEAR(Bench.Motor->Speed(), Top * (1 - std::exp(-1.0)), 1e-9);
    Bench.Wait(2000 * Ms);
    EXPECT_NEAR(Bench.Motor->Speed(), Top * (1 - std::exp(-5.0)), 1e-9);
    Bench.Wait(10'000 * Ms);
    EXPECT_NEAR(Bench.Motor->Speed(), Top, 1e-6);
    // The turns so far are the integral of the speed: Top * (t - T (1 - e^(-t/T))).
    const double Start = 0.1 + 0.9 / 2;
    const double Seconds = 12.5;
    EXPECT_NEAR(Bench.Motor->Position() - Start, Top * (Seconds - T * (1 - std::exp(-25.0))), 1e-6);
}

TEST(SimMotor, DutyCycleSetsTheSpeed) {
    // Slices of 0.5 ms: the speed settles near duty * (top + friction * T) -
    // friction * T, that is about duty * top.
    struct Case {
        double Duty, Speed;
    };
    for (const Case C : {Case{0.5, 24.5}, Case{0.25, 11.75}, Case{0.75, 37.25}}) {
        TBench Bench;
        Bench.Pwm(Ms, C.Duty, 10'000 * Ms);
        EXPECT_NEAR(Bench.Motor->Speed(), C.Speed, 0.05) << C.Duty;
    }
    // Below friction's share the motor does not start.
    TBench Stuck;
    Stuck.Pwm(Ms, 0.01, 1000 * Ms);
    EXPECT_EQ(Stuck.Motor->Speed(), 0);
}

TEST(SimMotor, WithoutDriveItCoastsToAStandstill) {
    TBench Bench;
    Bench.Drive(true);
    Bench.Wait(20'000 * Ms);
    Bench.Drive(false);
    // Friction 2 /s^2 and T 0.5 s stop 50 rotations per second after
    // T ln(1 + 50 / (2 T)) seconds.
    const double StopTime = 0.5 * std::log(51.0);
    Bench.Wait(int64_t(StopTime * Rate) - Ms);
    EXPECT_GT(Bench.Motor->Speed(), 0);
    Bench.Wait(2 * Ms);
    EXPECT_EQ(Bench.Motor->Speed(), 0);
    const double Position = Bench.Motor->Position();
    const bool Sensor = Bench.Ri();
    Bench.Wait(60'000 * Ms);
    EXPECT_EQ(Bench.Motor->Position(), Position);
    EXPECT_EQ(Bench.Ri(), Sensor);

    // Without friction the speed decays exponentially.
    TSimMotorOptions Smooth;
    Smooth.Friction = 0;
    TBench Free(Smooth);
    Free.Drive(true);
    Free.Wait(20'000 * Ms);
    Free.Drive(false);
    Free.Wait(5000 * Ms);
    EXPECT_NEAR(Free.Motor->Speed(), 50 * std::exp(-10.0), 1e-9);
}

TEST(SimMotor, OneSensorPulsePerTurnWithItsDuty) {
    TSimMotorOptions Options;
    Options.PulseFraction = 0.25;
    TBench Bench(Options);
    Bench.Drive(true);
    Bench.Wait(20'000 * Ms);
    const double Before = Bench.Motor->Position();
    int Rises = 0, Closed = 0, Samples = 0;
    bool Last = Bench.Ri();
    for (int I = 0; I < 100'000; ++I) { // 1 s in steps of 10 us
        Bench.Ticks += 100;
        const bool Now = Bench.Ri();
        Rises += Now && !Last;
        Closed += Now;
        ++Samples;
        Last = Now;
    }
    const double Turns = Bench.Motor->Position() - Before;
    EXPECT_NEAR(Turns, 50, 1e-6);
    EXPECT_NEAR(Rises, Turns, 1);
    EXPECT_NEAR(double(Closed) / Samples, 0.25, 0.01);
}

TEST(SimMotor, SameMotionAtAnyAccessRate) {
    // The same drive schedule, switched every 5 ms; one motor is read every
    // 0.1 ms in between, the other only at the switches.
    TBench Fine, Coarse;
    const bool Pattern[] = {true, true, false, true, false, false, false, true};
    for (int Step = 0; Step < 800; ++Step) {
        const bool On = Step < 600 && Pattern[Step % 8];
        Fine.Drive(On);
        Coarse.Drive(On);
        for (int I = 0; I < 50; ++I) {
            Fine.Ticks += Ms / 10;
            Fine.Ri();
        }
        Coarse.Ticks += 5 * Ms;
        Coarse.Ri();
        ASSERT_NEAR(Fine.Motor->Speed(), Coarse.Motor->Speed(), 1e-9) << Step;
        ASSERT_NEAR(Fine.Motor->Position(), Coarse.Motor->Position(), 1e-9) << Step;
        ASSERT_EQ(Fine.Motor->Sensor(), Coarse.Motor->Sensor()) << Step;
    }
    EXPECT_GT(Fine.Motor->Position(), 20);
}

TEST(SimMotor, ContactBounceFlickersRightAfterEachEdge) {
    TSimMotorOptions Options;
    Options.TopSpeed = 10; // 100 ms per turn, 10 ms pulse
    Options.BounceTime = 0.002;
    TBench Bench(Options);
    Bench.Drive(true);
    Bench.Wait(20'000 * Ms);
    const double Before = Bench.Motor->Position();
    const std::vector<int64_t> Times = Transitions(Bench, 100, 1000 * Ms);
    const double Turns = Bench.Motor->Position() - Before;
    ASSERT_NEAR(Turns, 10, 1e-6);

    // Group the changes into bursts: each real edge brings four more within
    // the bounce time, and bursts lie a pulse or more apart.
    std::vector<std::vector<int64_t>> Bursts;
    for (const int64_t Time : Times) {
        if (Bursts.empty() || Time - Bursts.back().front() > 5 * Ms)
            Bursts.emplace_back();
        Bursts.back().push_back(Time);
    }
    EXPECT_NEAR(double(Bursts.size()), 2 * Turns, 1);
    for (const std::vector<int64_t>& Burst : Bursts) {
        if (&Burst == &Bursts.front() || &Burst == &Bursts.back())
            continue; // may be cut by the window
        EXPECT_EQ(Burst.size(), 5u);
        EXPECT_LE(Burst.back() - Burst.front(), 2 * Ms + 100);
    }

    // The run loop's rule (a rise within 20 ms of the last rise counts
    // nothing) recovers one rotation per turn.
    Bench.Ticks += 3 * Ms; // leave any burst
    int Rotations = 0, Rises = 0;
    int64_t LastRise = Bench.Ticks - Rate;
    bool Last = Bench.Ri();
    for (int I = 0; I < 100'000; ++I) {
        Bench.Ticks += 100;
        const bool Now = Bench.Ri();
        if (Now && !Last) {
            ++Rises;
            Rotations += Bench.Ticks - LastRise > 20 * Ms;
            LastRise = Bench.Ticks;
        }
        Last = Now;
    }
    EXPECT_GT(Rises, 4 * 9);
    EXPECT_NEAR(Rotations, 10, 1);
}

TEST(SimMotor, OnlyTheSelectedPortsRegistersCount) {
    TBench Bench;
    TRS232 Lines(*Bench.Motor);
    Lines.SelectPort(2); // $03E8
    struct Case {
        uint16_t Address, Value;
        bool On;
    };
    const Case Cases[] = {
        {0x03EB, 0x0340, true},  // line control + modem control, both lines
        {0x03EB, 0x0140, false}, // DTR alone does not drive
        {0x03EB, 0x0240, false}, // RTS alone neither
        {0x03EC, 0x0003, true},  // modem control as the low byte
        {0x03FB, 0x0000, true},  // another port: ignored
        {0x03E8, 0x0000, true},  // data register: ignored
        {0x03EB, 0x0040, false},
    };
    for (const Case& C : Cases) {
        Bench.Motor->PortWriteWord(C.Address, C.Value);
        EXPECT_EQ(Bench.Motor->DriveOn(), C.On) << std::hex << C.Address << ' ' << C.Value;
    }

    // The status register reads RI in bit 6 and nothing else; other
    // addresses read 0.
    Bench.Motor->PortWriteWord(0x03EB, 0x0340);
    bool SawRi = false;
    for (int I = 0; I < 20'000; ++I) {
        Bench.Ticks += Ms / 10;
        const uint8_t Byte = Bench.Motor->PortReadByte(0x03EE);
        ASSERT_EQ(Byte & ~0x40, 0);
        SawRi |= Byte != 0;
        ASSERT_EQ(Bench.Motor->PortReadByte(0x03FE), 0);
    }
    EXPECT_TRUE(SawRi);

    Bench.Motor->Close();
    EXPECT_FALSE(Bench.Motor->DriveOn());
    EXPECT_TRUE(Bench.Motor->IsOpen());
    EXPECT_EQ(Bench.Motor->Open(), QString());
    EXPECT_EQ(Bench.Motor->Description(), QStringLiteral("simulated motor"));
}

TEST(SimMotor, OptionRanges) {
    struct Case {
        double TSimMotorOptions::*Field;
        double Value;
        bool Valid;
    };
    const Case Cases[] = {
        {&TSimMotorOptions::TopSpeed, 0, false},
        {&TSimMotorOptions::TopSpeed, 0.001, true},
        {&TSimMotorOptions::TopSpeed, NAN, false},
        {&TSimMotorOptions::TimeConstant, 0, false},
        {&TSimMotorOptions::TimeConstant, INFINITY, false},
        {&TSimMotorOptions::Friction, 0, true},
        {&TSimMotorOptions::Friction, -1, false},
        {&TSimMotorOptions::PulseFraction, 0, false},
        {&TSimMotorOptions::PulseFraction, 0.99, true},
        {&TSimMotorOptions::PulseFraction, 1, false},
        {&TSimMotorOptions::BounceTime, 0, true},
        {&TSimMotorOptions::BounceTime, -0.001, false},
        {&TSimMotorOptions::BounceTime, 2, false},
    };
    EXPECT_EQ(CheckSimMotorOptions({}), QString());
    for (const Case& C : Cases) {
        TSimMotorOptions Options;
        Options.*C.Field = C.Value;
        EXPECT_EQ(CheckSimMotorOptions(Options).isEmpty(), C.Valid) << C.Value;
    }
}

} // namespace
