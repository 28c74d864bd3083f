#pragma once
// The serial-device back end: drives the modem lines of a terminal device
// (/dev/ttyS0../dev/ttyS3 for Com1..Com4, or a device the user names such as
// /dev/ttyUSB0) through the kernel's tty interface.
//
// A word written at the selected port's base + 3 sets break (TIOCSBRK or
// TIOCCBRK, only when the break bit changes) and DTR and RTS (TIOCMBIS /
// TIOCMBIC, on every write). A read at base + 6 asks TIOCMGET and returns DCD,
// RI, DSR and CTS in bits 7..4 of the UART's modem-status layout, and DDCD
// (bit 3) when DCD changed since the previous read.

#include "motor/uPortAccess.h"
#include "motor/uSystemCalls.h"

#include <atomic>

class TSerialDevice : public TPortAccess {
public:
    // Path empty: the device follows the selected port (/dev/ttyS<index>).
    explicit TSerialDevice(QString Path = {}, TSystemCalls& Sys = RealSystemCalls());
    // Closes the device.
    ~TSerialDevice() override;
    TSerialDevice(const TSerialDevice&) = delete;
    TSerialDevice& operator=(const TSerialDevice&) = delete;

    void PortWriteWord(uint16_t Address, uint16_t Value) override;
    uint8_t PortReadByte(uint16_t Address) override;
    // "serial device " + DevicePath().
    QString Description() const override;
    // Serves Index 0..3 (clamped). Without a path of its own the device
    // changes with it: an open one is closed (its lines cleared).
    void SelectPort(int Index) override;
    // Opens the device unless it is open. Refuses, with a message naming the
    // device: a path that cannot be opened (with the system's error), what
    // is no character device or no terminal or has no modem lines, and a
    // system console (by device number, checked before opening) or
    // /dev/console and /dev/tty. On success the device is opened
    // O_NONBLOCK | O_NOCTTY | O_CLOEXEC, gets HUPCL (the kernel drops the
    // lines if the process dies) and CLOCAL, and DTR, RTS and break are off.
    QString Open() override;
    // Clears DTR, RTS and break, restores the terminal settings, closes.
    void Close() override;
    bool IsOpen() const override;
    // The first failed ioctl since Open, with the system's error.
    QString Failure() const override;
    // TIOCMBIC of DTR and RTS; nothing else.
    void EmergencyRelease() noexcept override;

    QString DevicePath() const;

private:
    // Fails the opening: closes Fd when it is open, returns Message.
    QString Refuse(int Fd, const QString& Message);
    void Control(unsigned long Request, int Bits);

    TSystemCalls& FSys;
    QString FPath; // as given, empty to follow the port
    int FIndex = 0;
    uint16_t FBase;
    std::atomic<int> FFd{-1};
    termios FSaved{};
    bool FBreak = false;
    bool FLastDCD = false;
    unsigned long FFailedRequest = 0; // first failure since Open
    int FFailedErrno = 0;
};
