#pragma once
// Register model of one legacy PC serial port (8250/16450/16550 UART): which
// of the four classic ports is used, the outgoing control word built from the
// RTS, DTR and Break lines, and the incoming modem-status byte split into line
// flags. The I/O itself goes through a TPortAccess.

#include "motor/uPortAccess.h"

#include <QString>

#include <array>
#include <cstdint>

// Base I/O addresses of Com1..Com4.
inline constexpr std::array<uint16_t, 4> PortAddresses = {0x03F8, 0x02F8, 0x03E8, 0x02E8};

// Offsets from the base address.
inline constexpr uint16_t LineControlOffset = 3;  // break in bit 6
inline constexpr uint16_t ModemControlOffset = 4; // DTR bit 0, RTS bit 1
inline constexpr uint16_t ModemStatusOffset = 6;  // DCD 7, RI 6, DSR 5, CTS 4, DDCD 3

// The port list's item for Index 0..3: "$03F8 (Com1)" and so on.
QString PortItemText(int Index);

class TRS232 {
public:
    // Register addresses, 0 until the first SelectPort.
    uint16_t StatusPort = 0;  // base + 6, modem status
    uint16_t ControlPort = 0; // base + 3, line control; modem control follows at base + 4

    // Output lines (0 or 1); they reach the port at the next WriteControl.
    uint8_t RTS = 0;
    uint8_t DTR = 0;
    uint8_t Break = 0;

    // Input flags (0 or 1) as the last ReadStatus decoded them.
    uint8_t DCD = 0;
    uint8_t RI = 0;
    uint8_t DSR = 0;
    uint8_t CTS = 0;
    uint8_t DDCD = 0;

    explicit TRS232(TPortAccess& Access) : FAccess(&Access) {}

    TPortAccess& Access() const { return *FAccess; }
    // Switches to another back end and selects the current port on it.
    void SetAccess(TPortAccess& Access);

    // Index 0..3 into PortAddresses (an index outside is clamped into it);
    // sets StatusPort and ControlPort and tells the back end which port it
    // serves (TPortAccess::SelectPort, which opens nothing).
    void SelectPort(int Index);
    // The index of the selected port, 0 before the first SelectPort.
    int PortIndex() const { return FPortIndex; }

    // Low byte: Break in bit 6 (line control); high byte: RTS * 2 + DTR
    // (modem control).
    uint16_t ControlWord() const;
    // Writes ControlWord() to ControlPort as one 16-bit port write.
    void WriteControl();
    // Reads the modem-status byte at StatusPort and decodes it.
    void ReadStatus();
    // Sets the input flags from a modem-status byte; bits 0..2 are ignored.
    void DecodeStatus(uint8_t Status);

private:
    TPortAccess* FAccess;
    int FPortIndex = 0;
};
