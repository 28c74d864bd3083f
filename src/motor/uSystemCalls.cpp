/*
 * Implements TSystemCalls with the real POSIX calls and, on x86, the port instructions of
 * sys/io.h. RealSystemCalls hands out a single shared instance, and SystemErrorText formats an
 * errno for the back ends' messages.
 */
#include "motor/uSystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// Port I/O exists only on x86; elsewhere the port calls are stubs that fail or do nothing.
#define VORTEL_PORT_IO 1
#else
#define VORTEL_PORT_IO 0
#endif

namespace {

class TRealSystemCalls final : public TSystemCalls {
public:
    int Open(const char* Path, int Flags) override { return ::open(Path, Flags); }
    int Close(int Fd) override { return ::close(Fd); }
    int Ioctl(int Fd, unsigned long Request, int* Arg) override {
        return ::ioctl(Fd, Request, Arg);
    }
    int Stat(const char* Path, struct stat* Buffer) override { return ::stat(Path, Buffer); }
    int Fstat(int Fd, struct stat* Buffer) override { return ::fstat(Fd, Buffer); }
    int Tcgetattr(int Fd, termios* Settings) override { return ::tcgetattr(Fd, Settings); }
    int Tcsetattr(int Fd, const termios* Settings) override {
        return ::tcsetattr(Fd, TCSANOW, Settings);
    }

    std::optional<QByteArray> ReadFile(const char* Path) override {
        const int Fd = ::open(Path, O_RDONLY | O_CLOEXEC);
        if (Fd < 0)
            return std::nullopt;
        QByteArray Text;
        char Buffer[4096];
        for (;;) {
            const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
            // A read interrupted by a signal is retried instead of failing the whole file.
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got < 0) {
                ::close(Fd);
                return std::nullopt;
            }
            if (Got == 0)
                break;
            Text.append(Buffer, Got);
            // Stops once more than 1 MiB (1 << 20 bytes) has been read and returns it; the text
            // can exceed that limit by at most one buffer.
            if (Text.size() > 1 << 20)
                break; // far beyond any console list or port file
        }
        ::close(Fd);
        return Text;
    }

    bool HasPortIo() const override { return VORTEL_PORT_IO; }

#if VORTEL_PORT_IO
    int Ioperm(unsigned long From, unsigned long Count, int TurnOn) override {
        return ::ioperm(From, Count, TurnOn);
    }
    void OutWord(uint16_t Value, uint16_t Port) override {
        outw(Value, Port);
    }
    void OutByte(uint8_t Value, uint16_t Port) override {
        outb(Value, Port);
    }
    uint8_t InByte(uint16_t Port) override {
        return inb(Port);
    }
#else
    int Ioperm(unsigned long, unsigned long, int) override {
        // With ENOSYS, a caller's SystemErrorText reports the call as not implemented.
        errno = ENOSYS;
        return -1;
    }
    void OutWord(uint16_t, uint16_t) override {}
    void OutByte(uint8_t, uint16_t) override {}
    uint8_t InByte(uint16_t) override {
        // Returns 0xFF, all bits set, on platforms without port instructions.
        return 0xFF;
    }
#endif

    pid_t ThreadId() override {
        return ::gettid();
    }
};

} // namespace

TSystemCalls& RealSystemCalls() {
    // A function-local static, created on the first call and shared by every caller.
    static TRealSystemCalls Calls;
    return Calls;
}

QString SystemErrorText(int Errno) {
    // For example, Errno 2 gives "Error Code 2 - " followed by the system's message for it.
    return QStringLiteral("Error Code %1 - %2").arg(Errno).arg(qt_error_string(Errno));
}
