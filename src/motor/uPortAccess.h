#pragma once
// The I/O operations the serial-port register model needs, behind one
// interface so that the motor can be a simulation, a serial device or the
// UART's own registers, plus the emergency release that signal and crash
// handlers use.
//
// A back end serves the register block of the port selected last (SelectPort,
// forwarded by TRS232::SelectPort): a word written at base + 3 sets the
// line-control register (break in bit 6) and the modem-control register at
// base + 4 (DTR bit 0, RTS bit 1); a byte read at base + 6 is the modem-status
// register. Other addresses are ignored on write and read as 0, except by the
// direct back end, which passes every access inside its block to the UART.
//
// Lifecycle: create, SelectPort, Open (before a run; says why the port cannot
// be used), any number of accesses, Close (DTR, RTS and break cleared). A
// device or direct back end that is not open ignores writes and reads 0; the
// simulated motor is always ready.

#include <QString>

#include <cstdint>

class TPortAccess {
public:
    virtual ~TPortAccess() = default;

    // 16-bit write of Value at I/O address Address: the low byte goes to
    // Address, the high byte to Address + 1. Never blocks, never allocates.
    virtual void PortWriteWord(uint16_t Address, uint16_t Value) = 0;

    // 8-bit read at I/O address Address. Never blocks, never allocates.
    virtual uint8_t PortReadByte(uint16_t Address) = 0;

    // What drives the lines, for the window and the log: "simulated motor",
    // "serial device /dev/ttyUSB0", "direct I/O at $03F8 (Com1)".
    virtual QString Description() const = 0;

    // Makes Index 0..3 (Com1..Com4) the served port. Opens nothing; where the
    // selected port decides the hardware (the device /dev/ttySn, the direct
    // register block) and it changes, the old port is closed and Open must
    // run again before the new one is driven.
    virtual void SelectPort(int Index) = 0;

    // Makes the port ready for a run. Returns "" when the lines can be driven,
    // else a message for the user saying why not. Succeeds at once when
    // already open.
    virtual QString Open() = 0;

    // Clears DTR, RTS and break and releases the port. Harmless when not open.
    virtual void Close() = 0;

    // True between a successful Open and Close.
    virtual bool IsOpen() const = 0;

    // The first failure of the port since Open (for instance an adapter
    // unplugged during a run), as a message for the user; "" when none.
    virtual QString Failure() const { return {}; }

    // Drops DTR and RTS with plain system calls: no allocation, no locks, no
    // exceptions, so it may run in a signal handler. Nothing when not open.
    virtual void EmergencyRelease() noexcept = 0;

protected:
    // Makes this back end the one EmergencyReleasePort() releases (on Open)
    // and stops it being that one (on Close and destruction).
    void BecomeEmergencyPort() noexcept;
    void LeaveEmergencyPort() noexcept;
};

// Calls EmergencyRelease() of the back end opened last and not yet closed;
// nothing when there is none. Async-signal-safe: meant for SIGINT/SIGTERM
// and crash handlers.
void EmergencyReleasePort() noexcept;
