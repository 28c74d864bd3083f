#pragma once
// The direct I/O back end: the UART's own registers through the processor's
// port instructions (x86 only), for a port the user explicitly asks for.
// Needs the CAP_SYS_RAWIO capability on the program file; never root.
//
// While open, a word written inside the selected port's register block
// (base .. base + 7) goes out unchanged as one 16-bit port write and a byte
// read there comes from the port; accesses outside the block are dropped
// (the permission covers the block only) and read 0.
//
// The I/O permission belongs to the thread that called Open: the accesses
// and Close must run on it. EmergencyRelease works from any thread.

#include "motor/uPortAccess.h"
#include "motor/uSystemCalls.h"

#include <atomic>

class TDirectPort : public TPortAccess {
public:
    explicit TDirectPort(TSystemCalls& Sys = RealSystemCalls());
    // Closes the port.
    ~TDirectPort() override;
    TDirectPort(const TDirectPort&) = delete;
    TDirectPort& operator=(const TDirectPort&) = delete;

    void PortWriteWord(uint16_t Address, uint16_t Value) override;
    uint8_t PortReadByte(uint16_t Address) override;
    // "direct I/O at $03F8 (Com1)" for the selected port.
    QString Description() const override;
    // Serves Index 0..3 (clamped); an open port of another block is closed.
    void SelectPort(int Index) override;
    // Gains access to the selected port's block unless open. Refuses with a
    // message: on a processor without port instructions ("not available on
    // this architecture"), when the block belongs to a system console on a
    // ttySn (or the console list cannot be read), and without the privilege
    // (how to grant CAP_SYS_RAWIO to the program file).
    QString Open() override;
    // Clears DTR and RTS (modem control 0) and the break bit, drops the
    // permission.
    void Close() override;
    bool IsOpen() const override;
    // Writes 0 to the modem-control register (base + 4); from a thread
    // without the permission it first asks for it on that one register.
    void EmergencyRelease() noexcept override;

private:
    // Base address of the port block a console on ttyS<Line> owns.
    uint16_t ConsoleBlock(int Line);

    TSystemCalls& FSys;
    int FIndex = 0;
    uint16_t FBase;
    std::atomic<uint16_t> FOpenBase{0}; // base of the granted block, 0 when closed
    std::atomic<pid_t> FOwner{0};       // thread that holds the permission
};
