/*
 * Simulates a motor with a sensor as a TPortAccess back end, so the program runs without hardware.
 * Each port access first calls Update, which turns the clock ticks since the previous call into
 * seconds. Advance then moves speed and position forward with the exact solution for that
 * interval. Only after that does a write change the drive or a read sample the sensor, so a drive
 * state applies from the access that set it. Sensor derives the RI contact, bounce included, from
 * the fractional position and the current speed.
 */
#include "motor/uSimMotor.h"

#include "core/uTime.h"
#include "motor/uRS232.h"

#include <algorithm>
#include <cmath>

namespace {

// Min <= Value <= Max, and Value above Min when Open is set.
bool Inside(double Value, double Min, double Max, bool Open = false) {
    // NaN and infinities are rejected too, since every comparison with NaN fails.
    return std::isfinite(Value) && Value >= Min && Value <= Max && !(Open && Value == Min);
}

} // namespace

QString CheckSimMotorOptions(const TSimMotorOptions& Options) {
    if (!Inside(Options.TopSpeed, 0, 1e6, true))
        return QStringLiteral("The simulated top speed must be above 0 and at most 1000000 "
                              "rotations per second.");
    if (!Inside(Options.TimeConstant, 0, 1e6, true))
        return QStringLiteral("The simulated time constant must be above 0 and at most 1000000 "
                              "seconds.");
    if (!Inside(Options.Friction, 0, 1e6))
        return QStringLiteral("The simulated friction must be between 0 and 1000000 rotations "
                              "per second squared.");
    // Inside admits 1, so the upper bound is excluded here.
    if (!Inside(Options.PulseFraction, 0, 1, true) || Options.PulseFraction == 1)
        return QStringLiteral("The simulated sensor pulse must be above 0 % and below 100 % of a "
                              "turn.");
    if (!Inside(Options.BounceTime, 0, 1))
        return QStringLiteral("The simulated contact bounce must be between 0 and 1000 ms.");
    return {};
}

TSimClock PerformanceClock() {
    return {&PerformanceCounter, PerformanceFrequency};
}

// With the defaults (TopSpeed 50, TimeConstant 0.5, Friction 2), FDrive is 51 and FFrictionV is 1,
// so Target is 50 with the drive on and -1 with it off. FPosition starts at 0.55, halfway through
// the open part 0.1..1.
TSimMotor::TSimMotor(const TSimMotorOptions& Options, TSimClock Clock)
    : FOptions(Options), FClock(std::move(Clock)), FSecondsPerTick(1.0 / double(FClock.Frequency)),
      FDrive(Options.TopSpeed + Options.Friction * Options.TimeConstant),
      FFrictionV(Options.Friction * Options.TimeConstant), FLastTicks(FClock.Now()),
      FPosition(Options.PulseFraction + (1 - Options.PulseFraction) / 2), FBase(PortAddresses[0]) {}

void TSimMotor::Advance(double Seconds) {
    // Within one interval the drive is constant and the solution is
    // v(t) = Target + (v0 - Target) e^(-t/T), turning the integral of v.
    const double Target = (FDriveOn ? FDrive : 0) - FFrictionV;
    if (FSpeed <= 0 && Target <= 0)
        return; // held by friction
    const double T = FOptions.TimeConstant;
    if (Target < 0) {
        // Coasting against friction: the speed reaches 0 after StopTime.
        const double StopTime = T * std::log1p(FSpeed / -Target);
        if (Seconds >= StopTime) {
            // At the stop time e^(-t/T) equals -Target / (v0 - Target), so the integral of v
            // reduces to Target * StopTime + v0 * T.
            FPosition += Target * StopTime + FSpeed * T;
            FSpeed = 0;
            return;
        }
    }
    const double Gone = -std::expm1(-Seconds / T); // 1 - e^(-t/T)
    const double Excess = FSpeed - Target;
    FPosition += Target * Seconds + Excess * T * Gone;
    // Clamped at 0 so rounding cannot carry the speed past standstill.
    FSpeed = std::max(0.0, FSpeed - Excess * Gone);
}

void TSimMotor::Update() {
    const int64_t Now = FClock.Now();
    const int64_t Ticks = TimeDifference64(Now, FLastTicks);
    // A clock that has not moved leaves FLastTicks alone, so no tick is lost.
    if (Ticks <= 0)
        return;
    FLastTicks = Now;
    Advance(double(Ticks) * FSecondsPerTick);
}

bool TSimMotor::Sensor() const {
    const double Turn = FPosition - std::floor(FPosition);
    const double Pulse = FOptions.PulseFraction;
    const bool Closed = Turn < Pulse;
    const double Bounce = FOptions.BounceTime;
    if (Bounce <= 0 || FSpeed <= 0)
        return Closed;
    // Time since the last edge, from the distance turned since it.
    const double SinceEdge = (Closed ? Turn : Turn - Pulse) / FSpeed;
    if (SinceEdge >= Bounce)
        return Closed;
    // Splits the bounce time into quarters, and the odd ones return the old value. For example,
    // SinceEdge 1.5 ms with Bounce 4 ms falls in quarter 1, so the contact reads bounced.
    const bool Bounced = int(SinceEdge * 4 / Bounce) & 1;
    return Closed != Bounced;
}

void TSimMotor::PortWriteWord(uint16_t Address, uint16_t Value) {
    // Advancing first integrates the past interval with the old drive state before the new state
    // takes effect.
    Update();
    const uint16_t ModemControl = FBase + ModemControlOffset;
    uint8_t Byte;
    // The modem-control byte arrives either as the low byte at its own address or as the high byte
    // of a word written one address below.
    if (Address == ModemControl)
        Byte = uint8_t(Value);
    else if (uint16_t(Address + 1) == ModemControl)
        Byte = uint8_t(Value >> 8);
    else
        return;
    // The drive needs both DTR (bit 0) and RTS (bit 1).
    FDriveOn = (Byte & 3) == 3;
}

uint8_t TSimMotor::PortReadByte(uint16_t Address) {
    Update();
    if (Address != FBase + ModemStatusOffset)
        return 0;
    return Sensor() ? 0x40 : 0;
}

QString TSimMotor::Description() const {
    return QStringLiteral("simulated motor");
}

void TSimMotor::SelectPort(int Index) {
    FBase = PortAddresses[std::clamp(Index, 0, int(PortAddresses.size()) - 1)];
}

QString TSimMotor::Open() {
    return {};
}

void TSimMotor::Close() {
    // Same order as a write: the interval up to now still counts with the drive on.
    Update();
    FDriveOn = false;
}

bool TSimMotor::IsOpen() const {
    return true;
}
