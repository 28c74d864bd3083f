#pragma once
// The simulated motor: the default port back end, a small physical model that
// lets the program do its whole job without the hardware.
//
// The drive is on while DTR and RTS are both set. The speed v (rotations per
// second) follows dv/dt = (A * Drive - v) / TimeConstant - Friction, with
// A = TopSpeed + Friction * TimeConstant, so that full power settles at
// TopSpeed, a fast on/off drive with duty d at about d * TopSpeed, and a
// motor without drive coasts to a standstill (in finite time when Friction
// is above 0). The speed never goes below 0. The model is solved exactly
// between two port accesses, so it behaves the same at any slice rate and
// access pattern.
//
// The sensor closes RI for PulseFraction of every turn; with BounceTime above
// 0 the contact flickers after each edge: for BounceTime after it, RI takes
// the old value again in the second and fourth quarter of that time. The
// other inputs (DCD, DSR, CTS, DDCD) always read 0; the break bit is ignored.

#include "motor/uPortAccess.h"

#include <cstdint>
#include <functional>

struct TSimMotorOptions {
    double TopSpeed = 50;       // rotations per second at full power, > 0
    double TimeConstant = 0.5;  // seconds, > 0
    double Friction = 2;        // constant deceleration while turning, rotations / s^2, >= 0
    double PulseFraction = 0.1; // part of a turn with RI closed, 0 < f < 1
    double BounceTime = 0;      // seconds of contact bounce after each RI edge, >= 0
};

// "" when every constant is inside its range, else a message naming the first
// one that is not.
QString CheckSimMotorOptions(const TSimMotorOptions& Options);

// Where the model reads the time: Now() returns ticks of a monotonic counter
// that runs at Frequency ticks per second.
struct TSimClock {
    std::function<int64_t()> Now;
    int64_t Frequency;
};

// PerformanceCounter at PerformanceFrequency (as set when this is called).
TSimClock PerformanceClock();

class TSimMotor : public TPortAccess {
public:
    // Options must pass CheckSimMotorOptions. The motor starts at rest with
    // the drive off and the sensor in the middle of its open part.
    explicit TSimMotor(const TSimMotorOptions& Options = {}, TSimClock Clock = PerformanceClock());

    // Advances the model to now, then takes DTR and RTS from the modem-control
    // byte when it lands at the selected port's base + 4.
    void PortWriteWord(uint16_t Address, uint16_t Value) override;
    // Advances the model to now; at the selected port's base + 6 returns RI in
    // bit 6 and 0 in the other bits, elsewhere 0.
    uint8_t PortReadByte(uint16_t Address) override;
    // "simulated motor".
    QString Description() const override;
    // Serves Index 0..3 from now on (clamped); the motor keeps its state.
    void SelectPort(int Index) override;
    // Always succeeds.
    QString Open() override;
    // Switches the drive off; the motor coasts on and stays usable.
    void Close() override;
    // Always true.
    bool IsOpen() const override;
    // Nothing to release.
    void EmergencyRelease() noexcept override {}

    // Advances the model to the clock's current time.
    void Update();
    // State as of the last access or Update.
    double Speed() const { return FSpeed; }       // rotations per second
    double Position() const { return FPosition; } // rotations turned, plus the start offset
    bool DriveOn() const { return FDriveOn; }
    // The RI line as of the last access or Update, bounce included.
    bool Sensor() const;

private:
    void Advance(double Seconds);

    TSimMotorOptions FOptions;
    TSimClock FClock;
    double FSecondsPerTick;
    double FDrive;      // A of the model: top speed without friction
    double FFrictionV;  // Friction * TimeConstant
    int64_t FLastTicks; // clock reading the state belongs to
    double FSpeed = 0;
    double FPosition;
    bool FDriveOn = false;
    uint16_t FBase;
};
