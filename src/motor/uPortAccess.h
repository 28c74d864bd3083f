#pragma once
// The two I/O operations the serial-port register model needs, behind one
// interface so that the motor can be a simulation, a serial device or the
// UART's own registers.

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

    // What drives the lines, for the window and the log ("simulated motor",
    // "/dev/ttyUSB0", ...).
    virtual QString Description() const = 0;
};
