/*
 * Tests how the RS-232 line model maps the four Com ports to register addresses, and how it packs
 * the drive lines into one written word and unpacks the status lines from one read byte. A fake
 * port records each word write and each status read, and notes the index that SelectPort passes on
 * to it.
 */
#include "motor/uRS232.h"

#include "motor/FakePort.h"

#include <gtest/gtest.h>

namespace {

TEST(RS232, PortListItems) {
    EXPECT_EQ(PortItemText(0), QStringLiteral("$03F8 (Com1)"));
    EXPECT_EQ(PortItemText(1), QStringLiteral("$02F8 (Com2)"));
    EXPECT_EQ(PortItemText(2), QStringLiteral("$03E8 (Com3)"));
    EXPECT_EQ(PortItemText(3), QStringLiteral("$02E8 (Com4)"));
}

TEST(RS232, SelectPortSetsTheRegisterAddressesOnly) {
    TFakePort Port;
    TRS232 Lines(Port);
    EXPECT_EQ(Lines.StatusPort, 0);
    EXPECT_EQ(Lines.ControlPort, 0);
    Lines.SelectPort(2);
    // Status is base + 6 and control base + 3: $03E8 gives $03EE and $03EB.
    EXPECT_EQ(Lines.StatusPort, 0x03EE);
    EXPECT_EQ(Lines.ControlPort, 0x03EB);
    EXPECT_EQ(Lines.PortIndex(), 2);
    EXPECT_EQ(Port.SelectedIndex, 2); // the back end follows the selection
    Lines.SelectPort(0);
    EXPECT_EQ(Lines.StatusPort, 0x03FE);
    EXPECT_EQ(Lines.ControlPort, 0x03FB);
    // An index outside the list stays inside it.
    Lines.SelectPort(7);
    EXPECT_EQ(Lines.ControlPort, 0x02EB);
    Lines.SelectPort(-1);
    EXPECT_EQ(Lines.ControlPort, 0x03FB);
    EXPECT_EQ(Port.SelectedIndex, 0);
    TFakePort Other;
    Lines.SelectPort(3);
    // Swapping the back end hands it the current index.
    Lines.SetAccess(Other);
    EXPECT_EQ(Other.SelectedIndex, 3);
    // Selecting never touches the registers.
    EXPECT_TRUE(Port.Writes.empty());
    EXPECT_TRUE(Port.Reads.empty());
}

TEST(RS232, WriteControlComposesOneWordForBothRegisters) {
    struct Case {
        uint8_t RTS, DTR, Break;
        uint16_t Word;
    };
    // The word goes to base + 3: Break is bit 6 of the low byte, and the high byte, landing at
    // base + 4, holds DTR in bit 0 and RTS in bit 1, so all three give 0x0340.
    const Case Cases[] = {
        {1, 1, 1, 0x0340}, {0, 0, 1, 0x0040}, {0, 0, 0, 0x0000},
        {1, 0, 0, 0x0200}, {0, 1, 0, 0x0100}, {1, 1, 0, 0x0300},
    };
    TFakePort Port;
    TRS232 Lines(Port);
    Lines.SelectPort(1);
    for (const Case& C : Cases) {
        Lines.RTS = C.RTS;
        Lines.DTR = C.DTR;
        Lines.Break = C.Break;
        Lines.WriteControl();
        ASSERT_FALSE(Port.Writes.empty());
        EXPECT_EQ(Port.Writes.back(), (TFakePortWrite{0x02FB, C.Word}));
    }
}

TEST(RS232, ReadStatusDecodesBitsSevenToThree) {
    struct Case {
        uint8_t Status, DCD, RI, DSR, CTS, DDCD;
    };
    // Bits 7 to 3 are DCD, RI, DSR, CTS and DDCD: 0x88 sets DCD and DDCD, and 0x07 sets none
    // because bits 2 to 0 are ignored.
    const Case Cases[] = {
        {0x40, 0, 1, 0, 0, 0}, {0x88, 1, 0, 0, 0, 1}, {0x07, 0, 0, 0, 0, 0},
        {0xF8, 1, 1, 1, 1, 1}, {0x30, 0, 0, 1, 1, 0},
    };
    TFakePort Port;
    TRS232 Lines(Port);
    Lines.SelectPort(3);
    for (const Case& C : Cases) {
        Port.Status = C.Status;
        Lines.ReadStatus();
        EXPECT_EQ(Port.Reads.back(), 0x02EE);
        EXPECT_EQ(Lines.DCD, C.DCD);
        EXPECT_EQ(Lines.RI, C.RI);
        EXPECT_EQ(Lines.DSR, C.DSR);
        EXPECT_EQ(Lines.CTS, C.CTS);
        EXPECT_EQ(Lines.DDCD, C.DDCD);
    }
}

} // namespace
