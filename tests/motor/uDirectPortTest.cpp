/*
 * Tests the back end that reaches a serial port's registers by direct port I/O. It runs against a
 * fake system that records each ioperm request as base, count, on/off and thread, and each port
 * access as a kind letter, address and value. Open must refuse with a message, without touching
 * any port, when port I/O is unavailable, the capability is missing or a system console owns the
 * port. Once open, accesses reach the registers only inside the granted block of eight. Close, a
 * change of port and destruction clear the modem control register, and the emergency release does
 * the same from any thread.
 */
#include "motor/uDirectPort.h"

#include "motor/FakeSystem.h"
#include "motor/uRS232.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(DirectPort, OpenGrantsTheBlockAndPassesAccessesInsideIt) {
    TFakeSystem Sys; // console on ttyS0 = $03F8
    TDirectPort Port(Sys);
    TRS232 Lines(Port);
    Lines.SelectPort(1);
    EXPECT_EQ(Port.Description(), QStringLiteral("direct I/O at $02F8 (Com2)"));
    // Not open yet: nothing reaches the ports.
    Lines.WriteControl();
    // Before Open, reads return 0, and neither this read nor WriteControl is recorded.
    EXPECT_EQ(Port.PortReadByte(0x02FE), 0);
    EXPECT_TRUE(Sys.PortIos.empty());

    ASSERT_EQ(Port.Open(), QString());
    EXPECT_TRUE(Port.IsOpen());
    // One request for the eight registers from $02F8, turned on, for the calling thread 100.
    EXPECT_THAT(Sys.Ioperms, ElementsAre(TFakeIoperm{0x02F8, 8, 1, 100}));
    Lines.RTS = Lines.DTR = Lines.Break = 1;
    // RTS, DTR and Break compose the word 0x0340, written as 'w' to the line control register
    // $02FB.
    Lines.WriteControl();
    // 0x50 sets bit 6 (RI) and bit 4 (CTS).
    Sys.PortValues[0x02FE] = 0x50;
    Lines.ReadStatus();
    EXPECT_EQ(Lines.RI, 1);
    EXPECT_EQ(Lines.CTS, 1);
    // Outside the granted block nothing happens (the processor would fault).
    Port.PortWriteWord(0x02FF, 0x1234); // high byte would land at base + 8
    Port.PortWriteWord(0x03FB, 0x0340);
    EXPECT_EQ(Port.PortReadByte(0x03FE), 0);
    // Only the control write and the status read ('i', a byte read) were recorded.
    EXPECT_THAT(Sys.PortIos,
                ElementsAre(TFakePortIo{'w', 0x02FB, 0x0340}, TFakePortIo{'i', 0x02FE, 0x50}));
}

TEST(DirectPort, RefusesWithoutTheMeansOrOnAConsolesPort) {
    struct Case {
        const char* Name;
        int Index;
        void (*Arrange)(TFakeSystem&);
        const char* Message;
        // Zero when Open refuses before asking for the block.
        size_t Asked; // ioperm requests made
    };
    // Consoles are matched by name, by device number (4:66 is ttyS2, hence Com3) or by the port
    // address the kernel reports, and each such refusal comes before any ioperm request.
    const Case Cases[] = {
        {"other architecture", 1, [](TFakeSystem& S) { S.PortIo = false; },
         "Direct I/O is not available on this architecture.", 0},
        {"no capability", 1, [](TFakeSystem& S) { S.IopermError = EPERM; },
         "Direct I/O at $02F8 (Com2) needs the CAP_SYS_RAWIO capability. Grant it to the "
         "program file once with: sudo setcap cap_sys_rawio+ep '",
         1},
        {"other error", 1, [](TFakeSystem& S) { S.IopermError = EINVAL; },
         "Direct I/O at $02F8 (Com2) is refused: Error Code 22 - ", 1},
        {"console on ttyS0", 0, [](TFakeSystem&) {},
         "The port at $03F8 (Com1) belongs to the system console ttyS0;", 0},
        {"console known by number only", 2,
         [](TFakeSystem& S) { S.Files["/proc/consoles"] = "serial -W- (EC p a) 4:66\n"; },
         "The port at $03E8 (Com3) belongs to the system console serial;", 0},
        {"console whose port the kernel moved", 1,
         [](TFakeSystem& S) {
             // ttyS4 is no Com port by name, but its port file gives $02F8, so Com2 is refused.
             S.Files["/proc/consoles"] = "ttyS4 -W- (EC p a) 4:68\n";
             S.Files["/sys/class/tty/ttyS4/port"] = "0x2F8\n";
         },
         "belongs to the system console ttyS4;", 0},
        {"console list unreadable", 1, [](TFakeSystem& S) { S.Files.erase("/proc/consoles"); },
         "/proc/consoles cannot be read", 0},
    };
    for (const Case& C : Cases) {
        // A fresh fake per case keeps records and errors from carrying over.
        TFakeSystem S;
        C.Arrange(S);
        TDirectPort Port(S);
        Port.SelectPort(C.Index);
        EXPECT_THAT(Port.Open().toStdString(), HasSubstr(C.Message)) << C.Name;
        EXPECT_FALSE(Port.IsOpen()) << C.Name;
        EXPECT_TRUE(S.PortIos.empty()) << C.Name;
        EXPECT_EQ(S.Ioperms.size(), C.Asked) << C.Name;
    }
    // A console elsewhere does not block Com1; one on ttyS1 blocks Com2 only.
    TFakeSystem S;
    // Replacing the console list drops ttyS0, so only ttyS1 (4:65) is a serial console.
    S.Files["/proc/consoles"] = "tty0 -WU (E p) 4:7\nttyS1 -W- (EC p a) 4:65\n";
    TDirectPort Port(S);
    EXPECT_EQ(Port.Open(), QString());
    // Reselecting closes the open Com1, and Com2 is then refused.
    Port.SelectPort(1);
    EXPECT_THAT(Port.Open().toStdString(), HasSubstr("belongs to the system console ttyS1"));
}

TEST(DirectPort, CloseClearsTheLinesAndDropsThePermission) {
    TFakeSystem Sys;
    auto Port = std::make_unique<TDirectPort>(Sys);
    Port->SelectPort(3);
    ASSERT_EQ(Port->Open(), QString());
    // 0x43 is the break bit 0x40 plus the word length bits 0x03.
    Sys.PortValues[0x02EB] = 0x43; // break on, 8 data bits
    Sys.PortIos.clear();
    Port->Close();
    // Close clears the modem control register (base + 4), then reads the line control register and
    // writes it back with only break cleared.
    EXPECT_THAT(Sys.PortIos,
                ElementsAre(TFakePortIo{'b', 0x02EC, 0}, TFakePortIo{'i', 0x02EB, 0x43},
                            TFakePortIo{'b', 0x02EB, 0x03}));
    // The last request turns the block off.
    EXPECT_EQ(Sys.Ioperms.back(), (TFakeIoperm{0x02E8, 8, 0, 100}));
    EXPECT_FALSE(Port->IsOpen());
    Sys.PortIos.clear();
    // Once closed, writes go nowhere and a second Close does nothing.
    Port->PortWriteWord(0x02EB, 0x0340);
    Port->Close();
    EXPECT_TRUE(Sys.PortIos.empty());

    // Another port or destruction closes an open one.
    ASSERT_EQ(Port->Open(), QString());
    // Reselecting the same index keeps the port open; another index closes it.
    Port->SelectPort(3);
    EXPECT_TRUE(Port->IsOpen());
    Port->SelectPort(2);
    EXPECT_FALSE(Port->IsOpen());
    EXPECT_EQ(Port->Description(), QStringLiteral("direct I/O at $03E8 (Com3)"));
    ASSERT_EQ(Port->Open(), QString());
    Sys.PortIos.clear();
    Port.reset();
    // The first access of destruction clears the modem control register of Com3.
    EXPECT_EQ(Sys.PortIos.front(), (TFakePortIo{'b', 0x03EC, 0}));
}

TEST(DirectPort, EmergencyReleaseClearsModemControlFromAnyThread) {
    TFakeSystem Sys;
    TDirectPort Port(Sys);
    Port.SelectPort(1);
    ASSERT_EQ(Port.Open(), QString());
    Sys.Ioperms.clear();
    // On the opening thread (100) the permission is already held, so no ioperm is asked.
    EmergencyReleasePort();
    EXPECT_THAT(Sys.PortIos, ElementsAre(TFakePortIo{'b', 0x02FC, 0}));
    EXPECT_TRUE(Sys.Ioperms.empty());
    // A signal handled on another thread first asks for that register.
    Sys.PortIos.clear();
    Sys.Thread = 200;
    EmergencyReleasePort();
    // Only the one register, the modem control register $02FC, for thread 200.
    EXPECT_THAT(Sys.Ioperms, ElementsAre(TFakeIoperm{0x02FC, 1, 1, 200}));
    EXPECT_THAT(Sys.PortIos, ElementsAre(TFakePortIo{'b', 0x02FC, 0}));
    // Without the capability there, it leaves the port alone.
    Sys.PortIos.clear();
    Sys.IopermError = EPERM;
    // When that request fails, nothing is written.
    EmergencyReleasePort();
    EXPECT_TRUE(Sys.PortIos.empty());
    Sys.IopermError = 0;
    Sys.Thread = 100;
    Port.Close();
    Sys.PortIos.clear();
    // With no open port the release does nothing.
    EmergencyReleasePort();
    EXPECT_TRUE(Sys.PortIos.empty());
}

} // namespace
