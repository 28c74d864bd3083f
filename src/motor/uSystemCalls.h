#pragma once
// The system calls of the serial-device and direct I/O back ends, behind one
// interface so that tests replace them with fakes and never touch a real
// port. Every call keeps its POSIX meaning: -1 and errno on failure.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

class TSystemCalls {
public:
    virtual ~TSystemCalls() = default;

    virtual int Open(const char* Path, int Flags) = 0;
    virtual int Close(int Fd) = 0;
    // ioctl with an int argument (TIOCMGET, TIOCMBIS, TIOCMBIC) or none
    // (TIOCSBRK, TIOCCBRK: Arg is null). Async-signal-safe in the real one.
    virtual int Ioctl(int Fd, unsigned long Request, int* Arg) = 0;
    virtual int Stat(const char* Path, struct stat* Buffer) = 0;
    virtual int Fstat(int Fd, struct stat* Buffer) = 0;
    virtual int Tcgetattr(int Fd, termios* Settings) = 0;
    // Applies Settings at once (TCSANOW).
    virtual int Tcsetattr(int Fd, const termios* Settings) = 0;
    // The whole content of a small text file of /proc or /sys; nothing when
    // it cannot be read.
    virtual std::optional<QByteArray> ReadFile(const char* Path) = 0;

    // True where the processor has I/O port instructions (x86).
    virtual bool HasPortIo() const = 0;
    virtual int Ioperm(unsigned long From, unsigned long Count, int TurnOn) = 0;
    // Port instructions; only valid for ports Ioperm granted to this thread.
    virtual void OutWord(uint16_t Value, uint16_t Port) = 0;
    virtual void OutByte(uint8_t Value, uint16_t Port) = 0;
    virtual uint8_t InByte(uint16_t Port) = 0;
    // The calling thread's id (I/O permissions belong to a thread).
    // Async-signal-safe in the real one.
    virtual pid_t ThreadId() = 0;
};

// The real system calls.
TSystemCalls& RealSystemCalls();

// "Error Code " + Errno + " - " + the system's message for it.
QString SystemErrorText(int Errno);
