#pragma once
// A port back end for the tests of signal and run handling: it registers as
// the emergency port while open, counts emergency releases and writes
// "released" to standard error on each one (async-signal-safe), and can be
// made to refuse opening.

#include "motor/uPortAccess.h"

#include <atomic>
#include <unistd.h>

class TReleasePort : public TPortAccess {
public:
    QString OpenError; // what Open answers; "" opens
    std::atomic<int> Releases{0};
    uint16_t LastWord = 0;
    int Writes = 0;

    ~TReleasePort() override { LeaveEmergencyPort(); }

    void PortWriteWord(uint16_t, uint16_t Value) override {
        LastWord = Value;
        ++Writes;
    }
    uint8_t PortReadByte(uint16_t) override { return 0; }
    QString Description() const override { return QStringLiteral("test device /dev/null0"); }
    void SelectPort(int) override {}
    QString Open() override {
        if (!OpenError.isEmpty())
            return OpenError;
        FOpen = true;
        BecomeEmergencyPort();
        return {};
    }
    void Close() override {
        FOpen = false;
        LeaveEmergencyPort();
    }
    bool IsOpen() const override { return FOpen; }
    void EmergencyRelease() noexcept override {
        Releases.fetch_add(1);
        static const char Text[] = "released\n";
        [[maybe_unused]] const ssize_t Written = write(STDERR_FILENO, Text, sizeof Text - 1);
    }

private:
    bool FOpen = false;
};
