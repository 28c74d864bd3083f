/*
 * Exercises TSerialDevice against TFakeSystem, which records each open, close, ioctl and
 * control-flag setting and can be told to fail any of them. Open is expected to check the path
 * first, then turn all lines and break off, and to refuse consoles and non-terminals. Writes to
 * the selected port's registers become TIOCMBIS, TIOCMBIC and break ioctls, and its status
 * register is built from TIOCMGET. Close, destruction, leaving a followed port and
 * EmergencyReleasePort all drop DTR and RTS.
 */
#include "motor/uSerialDevice.h"

#include "motor/FakeSystem.h"
#include "motor/uConsoles.h"
#include "motor/uRS232.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

constexpr int DtrRts = TIOCM_DTR | TIOCM_RTS;

// A pretend USB adapter beside the console on ttyS0.
struct TDeviceTest : testing::Test {
    TFakeSystem Sys;
    TDeviceTest() {
        Sys.AddDevice("/dev/ttyUSB0", 188, 0);
        // ttyS0 has the console's device number 4:64, so the later tests expect Open to refuse it.
        Sys.AddDevice("/dev/ttyS0", 4, 64);
        Sys.AddDevice("/dev/ttyS1", 4, 65);
    }
};

TEST_F(TDeviceTest, OpenSetsUpTheDeviceWithAllLinesOff) {
    TSerialDevice Device(QStringLiteral("/dev/ttyUSB0"), Sys);
    EXPECT_EQ(Device.Description(), QStringLiteral("serial device /dev/ttyUSB0"));
    EXPECT_FALSE(Device.IsOpen());
    ASSERT_EQ(Device.Open(), QString());
    EXPECT_TRUE(Device.IsOpen());
    ASSERT_EQ(Sys.Opens.size(), 1u);
    EXPECT_EQ(Sys.Opens[0].first, "/dev/ttyUSB0");
    EXPECT_EQ(Sys.Opens[0].second, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_EQ(Sys.ControlFlagsSet.size(), 1u);
    EXPECT_EQ(Sys.ControlFlagsSet[0], CS8 | CREAD | HUPCL | CLOCAL);
    // The fake hands out descriptor 3 first. Open reads the lines once, which is where a device
    // without modem lines is caught, then clears DTR, RTS and break; break ioctls log -1 as their
    // value.
    EXPECT_THAT(Sys.Ioctls, ElementsAre(TFakeIoctl{3, TIOCMGET, 0}, TFakeIoctl{3, TIOCMBIC, DtrRts},
                                        TFakeIoctl{3, TIOCCBRK, -1}));
    // A second Open of an open device does nothing.
    EXPECT_EQ(Device.Open(), QString());
    EXPECT_EQ(Sys.Opens.size(), 1u);

    // Without a path of its own the device follows the port.
    TSerialDevice ByPort(QString(), Sys);
    // The port number is the ttyS index: port 1 gives ttyS1, and port 3 gives ttyS3 below.
    ByPort.SelectPort(1);
    EXPECT_EQ(ByPort.Description(), QStringLiteral("serial device /dev/ttyS1"));
    ASSERT_EQ(ByPort.Open(), QString());
    EXPECT_EQ(Sys.Opens.back().first, "/dev/ttyS1");
}

TEST_F(TDeviceTest, ControlWordBecomesModemLineAndBreakIoctls) {
    TSerialDevice Device(QStringLiteral("/dev/ttyUSB0"), Sys);
    TRS232 Lines(Device);
    // Selecting port 1 through TRS232 moves the device to the 0x02F8 register block, so 0x03FB
    // below belongs to another port.
    Lines.SelectPort(1);
    ASSERT_EQ(Device.Open(), QString());
    struct Case {
        uint8_t RTS, DTR, Break;
        std::vector<TFakeIoctl> Expected;
    };
    // Each row follows the one before. Break ioctls come only when break changes, and come first.
    // DTR and RTS are written on every call, with set bits sent by TIOCMBIS and cleared bits by
    // TIOCMBIC, each skipped when its mask is empty. Row 4 (DTR 1, RTS 0) gives TIOCMBIS DTR, then
    // TIOCMBIC RTS.
    const Case Cases[] = {
        {0, 0, 1, {{3, TIOCSBRK, -1}, {3, TIOCMBIC, DtrRts}}},
        {1, 1, 1, {{3, TIOCMBIS, DtrRts}}}, // break unchanged: no break ioctl
        {0, 0, 1, {{3, TIOCMBIC, DtrRts}}},
        {0, 1, 1, {{3, TIOCMBIS, TIOCM_DTR}, {3, TIOCMBIC, TIOCM_RTS}}},
        {1, 0, 1, {{3, TIOCMBIS, TIOCM_RTS}, {3, TIOCMBIC, TIOCM_DTR}}},
        {0, 0, 0, {{3, TIOCCBRK, -1}, {3, TIOCMBIC, DtrRts}}},
    };
    for (const Case& C : Cases) {
        Sys.Ioctls.clear();
        Lines.RTS = C.RTS;
        Lines.DTR = C.DTR;
        Lines.Break = C.Break;
        Lines.WriteControl();
        EXPECT_EQ(Sys.Ioctls, C.Expected) << int(C.RTS) << int(C.DTR) << int(C.Break);
    }
    // Another port's registers and the data register are not this port's.
    Sys.Ioctls.clear();
    Device.PortWriteWord(0x03FB, 0x0340);
    Device.PortWriteWord(0x02F8, 0xFFFF);
    EXPECT_TRUE(Sys.Ioctls.empty());
    // The modem-control register alone, as the low byte of a word.
    Device.PortWriteWord(0x02FC, 0x0003);
    EXPECT_THAT(Sys.Ioctls, ElementsAre(TFakeIoctl{3, TIOCMBIS, DtrRts}));
}

TEST_F(TDeviceTest, StatusLinesMapToTheModemStatusByte) {
    TSerialDevice Device(QStringLiteral("/dev/ttyUSB0"), Sys);
    TRS232 Lines(Device);
    Lines.SelectPort(0);
    ASSERT_EQ(Device.Open(), QString());
    struct Case {
        int Lines;
        uint8_t Status; // DDCD (bit 3) when DCD changed since the last read
    };
    // Bits follow the 16550 modem-status layout: CTS 0x10, DSR 0x20, RI 0x40, DCD 0x80, DDCD 0x08.
    // TIOCM_CAR after nothing gives 0x80|0x08. CAR|RNG keeps DCD and gives 0xC0. DSR|CTS then
    // drops DCD and gives 0x30|0x08 = 0x38.
    const Case Cases[] = {
        {0, 0x00},
        {TIOCM_RNG, 0x40},
        {TIOCM_CAR, 0x88},
        {TIOCM_CAR | TIOCM_RNG, 0xC0},
        {TIOCM_DSR | TIOCM_CTS, 0x38},
        {TIOCM_DSR | TIOCM_CTS, 0x30},
        {TIOCM_CAR | TIOCM_RNG | TIOCM_DSR | TIOCM_CTS | TIOCM_DTR | TIOCM_RTS, 0xF8},
    };
    for (const Case& C : Cases) {
        Sys.ModemLines = C.Lines;
        EXPECT_EQ(Device.PortReadByte(Lines.StatusPort), C.Status) << C.Lines;
    }
    // Other addresses read 0 without asking the device.
    const size_t Asked = Sys.Ioctls.size();
    EXPECT_EQ(Device.PortReadByte(0x03FD), 0);
    EXPECT_EQ(Device.PortReadByte(0x02FE), 0);
    EXPECT_EQ(Sys.Ioctls.size(), Asked);

    // DCD already high at Open is no change.
    Sys.ModemLines = TIOCM_CAR;
    TSerialDevice Again(QStringLiteral("/dev/ttyUSB0"), Sys);
    ASSERT_EQ(Again.Open(), QString());
    EXPECT_EQ(Again.PortReadByte(0x03FE), 0x80);
}

TEST_F(TDeviceTest, RefusesWhatItMustNotOrCannotDrive) {
    struct Case {
        const char* Name;
        const char* Path;
        void (*Arrange)(TFakeSystem&);
        const char* Message;
        int Opens;  // open calls made
        int Closes; // a device that was opened is closed again
    };
    // The rows before "open denied" are refused from the node and the console list alone, so
    // nothing is opened. From "open denied" on the device is opened, and each successful open is
    // closed again.
    const Case Cases[] = {
        {"missing", "/dev/ttyUSB9", [](TFakeSystem&) {},
         "Cannot open the serial device \"/dev/ttyUSB9\": Error Code 2 - ", 0, 0},
        {"regular file", "/tmp/file",
         [](TFakeSystem& S) {
             S.Nodes["/tmp/file"] = {S_IFREG | 0644, 0, false};
         },
         "\"/tmp/file\" is not a serial device.", 0, 0},
        {"console by number", "/dev/serial0",
         [](TFakeSystem& S) { S.AddDevice("/dev/serial0", 4, 64); },
         "\"/dev/serial0\" is the system console ttyS0;", 0, 0},
        {"console by name", "/dev/ttyUSB0",
         [](TFakeSystem& S) { S.Files["/proc/consoles"] = "ttyUSB0 -W- (EC p a)\n"; },
         "\"/dev/ttyUSB0\" is the system console ttyUSB0;", 0, 0},
        {"/dev/console", "/dev/console", [](TFakeSystem& S) { S.AddDevice("/dev/console", 5, 1); },
         "stands for the system console", 0, 0},
        {"/dev/tty", "/dev/tty", [](TFakeSystem& S) { S.AddDevice("/dev/tty", 5, 0); },
         "stands for the system console", 0, 0},
        {"console list unreadable", "/dev/ttyUSB0",
         [](TFakeSystem& S) { S.Files.erase("/proc/consoles"); }, "/proc/consoles cannot be read",
         0, 0},
        {"open denied", "/dev/ttyUSB0",
         [](TFakeSystem& S) { S.OpenErrors["/dev/ttyUSB0"] = EACCES; },
         "Cannot open the serial device \"/dev/ttyUSB0\": Error Code 13 - ", 1, 0},
        {"not a terminal", "/dev/null1",
         [](TFakeSystem& S) { S.AddDevice("/dev/null1", 1, 3, false); },
         "\"/dev/null1\" is not a terminal device: Error Code 25 - ", 1, 1},
        {"no modem lines", "/dev/ttyUSB0", [](TFakeSystem& S) { S.IoctlErrors[TIOCMGET] = EINVAL; },
         "\"/dev/ttyUSB0\" has no modem control lines: Error Code 22 - ", 1, 1},
        {"swapped while opening", "/dev/ttyUSB0",
         [](TFakeSystem& S) { S.SwapDeviceOnOpen = makedev(4, 64); }, "changed while it was opened",
         1, 1},
        {"settings refused", "/dev/ttyUSB0", [](TFakeSystem& S) { S.TcsetattrError = EIO; },
         "Cannot set up the serial device \"/dev/ttyUSB0\": Error Code 5 - ", 1, 1},
    };
    for (const Case& C : Cases) {
        // A fresh fake per row keeps one row's injected errors from reaching the next.
        TFakeSystem S;
        S.AddDevice("/dev/ttyUSB0", 188, 0);
        C.Arrange(S);
        TSerialDevice Device(QString::fromLatin1(C.Path), S);
        EXPECT_THAT(Device.Open().toStdString(), HasSubstr(C.Message)) << C.Name;
        EXPECT_FALSE(Device.IsOpen()) << C.Name;
        EXPECT_EQ(int(S.Opens.size()), C.Opens) << C.Name;
        EXPECT_EQ(int(S.Closes.size()), C.Closes) << C.Name;
        for (const TFakeIoctl& Call : S.Ioctls)
            EXPECT_NE(Call.Request, TIOCMBIS) << C.Name;
    }
}

TEST_F(TDeviceTest, CloseClearsTheLinesAndReleasesTheDevice) {
    // These are the control flags found at open, which Close must write back.
    Sys.ControlFlags = CS7;
    auto Device = std::make_unique<TSerialDevice>(QStringLiteral("/dev/ttyUSB0"), Sys);
    ASSERT_EQ(Device->Open(), QString());
    // Low byte 0x40 sets break in line control; high byte 0x03 sets DTR and RTS in modem control.
    Device->PortWriteWord(0x03FB, 0x0340); // drive on, break on
    Sys.Ioctls.clear();
    Device->Close();
    // Lines drop before break ends; then settings are restored and descriptor 3 is closed.
    EXPECT_THAT(Sys.Ioctls,
                ElementsAre(TFakeIoctl{3, TIOCMBIC, DtrRts}, TFakeIoctl{3, TIOCCBRK, -1}));
    EXPECT_EQ(Sys.ControlFlagsSet.back(), tcflag_t(CS7)); // settings as found
    EXPECT_THAT(Sys.Closes, ElementsAre(3));
    EXPECT_FALSE(Device->IsOpen());
    // Closed: accesses do nothing, a second Close neither.
    Sys.Ioctls.clear();
    Device->PortWriteWord(0x03FB, 0x0340);
    EXPECT_EQ(Device->PortReadByte(0x03FE), 0);
    Device->Close();
    EXPECT_TRUE(Sys.Ioctls.empty());

    // Destruction closes; so does selecting another port when the device
    // follows the port, while a named device stays open.
    ASSERT_EQ(Device->Open(), QString());
    // A device opened by name ignores the port choice and stays open.
    Device->SelectPort(2);
    EXPECT_TRUE(Device->IsOpen());
    Device.reset();
    EXPECT_EQ(Sys.Closes.size(), 2u);
    TSerialDevice ByPort(QString(), Sys);
    // Port 0 follows to the console ttyS0, so nothing is opened.
    ASSERT_EQ(ByPort.Open(), QString("\"/dev/ttyS0\" is the system console ttyS0; its lines are "
                                     "not switched."));
    ByPort.SelectPort(1);
    ASSERT_EQ(ByPort.Open(), QString());
    Sys.Ioctls.clear();
    ByPort.SelectPort(3);
    EXPECT_FALSE(ByPort.IsOpen());
    // Descriptors 3 and 4 went to the named device's two opens, so ByPort got 5. Leaving the port
    // clears its lines before closing it.
    EXPECT_EQ(Sys.Ioctls.front(), (TFakeIoctl{5, TIOCMBIC, DtrRts}));
    EXPECT_EQ(ByPort.Description(), QStringLiteral("serial device /dev/ttyS3"));
}

TEST_F(TDeviceTest, EmergencyReleaseDropsDtrAndRtsOfTheOpenDevice) {
    {
        TSerialDevice Device(QStringLiteral("/dev/ttyUSB0"), Sys);
        // The free function reaches whichever device is open; with none open, it issues nothing.
        EmergencyReleasePort(); // nothing open: nothing to do
        EXPECT_TRUE(Sys.Ioctls.empty());
        ASSERT_EQ(Device.Open(), QString());
        Device.PortWriteWord(0x03FB, 0x0340);
        Sys.Ioctls.clear();
        EmergencyReleasePort();
        EXPECT_THAT(Sys.Ioctls, ElementsAre(TFakeIoctl{3, TIOCMBIC, DtrRts}));
        Device.Close();
        Sys.Ioctls.clear();
        EmergencyReleasePort();
        EXPECT_TRUE(Sys.Ioctls.empty());
        ASSERT_EQ(Device.Open(), QString());
    }
    // Destroyed while open: no longer reachable.
    Sys.Ioctls.clear();
    // The destructor closed the device and unhooked it.
    EmergencyReleasePort();
    EXPECT_TRUE(Sys.Ioctls.empty());
}

TEST_F(TDeviceTest, AFailureDuringARunIsKeptForTheUser) {
    TSerialDevice Device(QStringLiteral("/dev/ttyUSB0"), Sys);
    ASSERT_EQ(Device.Open(), QString());
    Sys.ModemLines = TIOCM_RNG;
    EXPECT_EQ(Device.PortReadByte(0x03FE), 0x40);
    EXPECT_EQ(Device.Failure(), QString());
    Sys.IoctlErrors[TIOCMGET] = EIO;
    Sys.IoctlErrors[TIOCMBIS] = ENODEV;
    // A failed read yields 0, and the write after it also fails.
    EXPECT_EQ(Device.PortReadByte(0x03FE), 0);
    Device.PortWriteWord(0x03FB, 0x0340);
    EXPECT_THAT(Device.Failure().toStdString(),
                HasSubstr("\"/dev/ttyUSB0\" failed reading the lines: Error Code 5 - "));
    Sys.IoctlErrors.clear();
    Device.Close();
    ASSERT_EQ(Device.Open(), QString());
    EXPECT_EQ(Device.Failure(), QString());
}

TEST(Consoles, ParsesNameAndDeviceNumber) {
    // The flags in parentheses may hold spaces. The blank line yields no entry. A console with no
    // major:minor field, or an unparsable one like 4:x, gets device 0.
    const std::vector<TConsole> Consoles =
        ParseConsoles("ttyS0                -W- (EC  p a)    4:64\n"
                      "tty0                 -WU (E  p  )    4:7\n"
                      "\n"
                      "netcon0              -W- (E     )\n"
                      "ttyX  -W- (E) 4:x\n");
    ASSERT_EQ(Consoles.size(), 4u);
    EXPECT_EQ(Consoles[0].Name, "ttyS0");
    EXPECT_EQ(Consoles[0].Device, makedev(4, 64));
    EXPECT_EQ(Consoles[1].Device, makedev(4, 7));
    EXPECT_EQ(Consoles[2].Name, "netcon0");
    EXPECT_EQ(Consoles[2].Device, dev_t(0));
    EXPECT_EQ(Consoles[3].Device, dev_t(0));
}

} // namespace
