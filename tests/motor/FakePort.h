#pragma once
// A port that records every write and answers reads from a settable status
// byte; for tests of the register model and the run loop.

#include "motor/uPortAccess.h"

#include <cstdint>
#include <vector>

struct TFakePortWrite {
    uint16_t Address;
    uint16_t Value;
    bool operator==(const TFakePortWrite&) const = default;
};

class TFakePort : public TPortAccess {
public:
    std::vector<TFakePortWrite> Writes;
    std::vector<uint16_t> Reads; // addresses read
    uint8_t Status = 0;
    int SelectedIndex = -1; // last SelectPort, -1 before the first
    bool Opened = false;
    int Releases = 0; // EmergencyRelease calls

    void PortWriteWord(uint16_t Address, uint16_t Value) override {
        Writes.push_back({Address, Value});
    }
    uint8_t PortReadByte(uint16_t Address) override {
        Reads.push_back(Address);
        return Status;
    }
    QString Description() const override { return QStringLiteral("fake port"); }
    void SelectPort(int Index) override { SelectedIndex = Index; }
    QString Open() override {
        Opened = true;
        return {};
    }
    void Close() override { Opened = false; }
    bool IsOpen() const override { return Opened; }
    void EmergencyRelease() noexcept override { ++Releases; }
};
