/*
 * Tests the command line options that choose how the motor's port is reached (simulated motor,
 * serial device or direct I/O), which port, and the simulation's parameters. Read adds the options
 * to a parser, parses and hands the result to ReadPortOptions, whose non-empty message names the
 * bad option and value. CreatePortAccess then builds the chosen back end and tries to open it,
 * reporting the outcome through Error.
 */
#include "motor/uPortOptions.h"

#include "motor/FakeSystem.h"

#include <QCommandLineParser>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;

// Reads Arguments (without the program name) into Options; returns the
// message of ReadPortOptions.
QString Read(const QStringList& Arguments, TPortOptions& Options) {
    QCommandLineParser Parser;
    AddPortOptions(Parser);
    // Parsing expects a program name first, so one is prepended.
    EXPECT_TRUE(Parser.parse(QStringList{QStringLiteral("vortel")} + Arguments))
        << Parser.errorText().toStdString();
    return ReadPortOptions(Parser, Options);
}

TEST(PortOptions, DefaultsToTheSimulatedMotor) {
    TPortOptions Options;
    EXPECT_EQ(Read({}, Options), QString());
    EXPECT_EQ(Options.Access, pkSim);
    EXPECT_EQ(Options.PortIndex, 0);
    EXPECT_FALSE(Options.PortGiven);
    // Error starts non-empty to show that CreatePortAccess clears it on success.
    QString Error = QStringLiteral("not set");
    const std::unique_ptr<TPortAccess> Access = CreatePortAccess(Options, Error);
    EXPECT_EQ(Error, QString());
    EXPECT_EQ(Access->Description(), QStringLiteral("simulated motor"));
}

TEST(PortOptions, ReadsEveryOption) {
    TPortOptions Options;
    ASSERT_EQ(
        Read({"--access=device", "--port", "3", "--sim-top-speed=20", "--sim-time-constant=0.25",
              "--sim-friction=0", "--sim-pulse=12.5", "--sim-bounce=1.5"},
             Options),
        QString());
    EXPECT_EQ(Options.Access, pkDevice);
    // --port counts from 1 and PortIndex from 0, so 3 gives 2.
    EXPECT_EQ(Options.PortIndex, 2);
    EXPECT_TRUE(Options.PortGiven);
    // Without --device the path stays empty and the port number later picks the device.
    EXPECT_EQ(Options.DevicePath, QString());
    EXPECT_EQ(Options.Sim.TopSpeed, 20);
    EXPECT_EQ(Options.Sim.TimeConstant, 0.25);
    EXPECT_EQ(Options.Sim.Friction, 0);
    // --sim-pulse is a percentage: 12.5 gives 0.125.
    EXPECT_DOUBLE_EQ(Options.Sim.PulseFraction, 0.125);
    // --sim-bounce is scaled by 1/1000: 1.5 gives 0.0015.
    EXPECT_DOUBLE_EQ(Options.Sim.BounceTime, 0.0015);

    TPortOptions Direct;
    ASSERT_EQ(Read({"--access=direct", "--port=4"}, Direct), QString());
    EXPECT_EQ(Direct.Access, pkDirect);
    EXPECT_EQ(Direct.PortIndex, 3);

    // A device path asks for the device back end by itself.
    TPortOptions Device;
    ASSERT_EQ(Read({"--device=/dev/ttyUSB0"}, Device), QString());
    EXPECT_EQ(Device.Access, pkDevice);
    EXPECT_EQ(Device.DevicePath, QStringLiteral("/dev/ttyUSB0"));
}

TEST(PortOptions, BadValuesAreNamedAndChangeNothing) {
    struct Case {
        QStringList Arguments;
        const char* Message;
    };
    // Text, nan, inf, zero and out-of-range numbers are all refused; for --sim-pulse both 0 and
    // 100 are refused.
    const Case Cases[] = {
        {{"--access=serial"}, "Invalid value \"serial\" for --access: give sim, device or direct."},
        {{"--access="}, "Invalid value \"\" for --access"},
        {{"--port=0"}, "Invalid value \"0\" for --port: give 1, 2, 3 or 4."},
        {{"--port=5"}, "for --port"},
        {{"--port=1x"}, "for --port"},
        {{"--device="}, "Invalid value \"\" for --device: give the path of a device."},
        {{"--access=direct", "--device=/dev/ttyUSB0"}, "--device only applies to --access=device."},
        {{"--access=sim", "--device=/dev/ttyUSB0"}, "--device only applies"},
        {{"--sim-top-speed=fast"}, "Invalid value \"fast\" for --sim-top-speed: give a number."},
        {{"--sim-top-speed=0"}, "for --sim-top-speed: The simulated top speed must be above 0"},
        {{"--sim-time-constant=-1"}, "for --sim-time-constant"},
        {{"--sim-friction=nan"}, "for --sim-friction"},
        {{"--sim-pulse=100"}, "Invalid value \"100\" for --sim-pulse: The simulated sensor pulse"},
        {{"--sim-pulse=0"}, "for --sim-pulse"},
        {{"--sim-bounce=-5"}, "for --sim-bounce"},
        {{"--sim-bounce=inf"}, "for --sim-bounce"},
    };
    for (const Case& C : Cases) {
        TPortOptions Options;
        // PortIndex starts at 1 and every case follows a valid --port=3, so a 1 afterwards shows
        // that one bad value leaves every option as it was, not only the bad one.
        Options.PortIndex = 1;
        EXPECT_THAT(Read(QStringList{"--port=3"} + C.Arguments, Options).toStdString(),
                    HasSubstr(C.Message))
            << C.Arguments.join(' ').toStdString();
        EXPECT_EQ(Options.PortIndex, 1);
        EXPECT_EQ(Options.Access, pkSim);
        // 50 is the default top speed, untouched by the failed read.
        EXPECT_EQ(Options.Sim.TopSpeed, 50);
    }
}

TEST(PortOptions, CreatesTheChosenBackEndOnItsPort) {
    TFakeSystem Sys;
    // The fake has /dev/ttyS1 (major 4, minor 65) and /dev/ttyUSB0 but no /dev/ttyS3.
    Sys.AddDevice("/dev/ttyS1", 4, 65);
    Sys.AddDevice("/dev/ttyUSB0", 188, 0);
    struct Case {
        TPortAccessKind Access;
        int PortIndex;
        const char* Path;
        const char* Description;
        const char* Error;
    };
    const Case Cases[] = {
        {pkDevice, 1, "", "serial device /dev/ttyS1", ""},
        {pkDevice, 3, "/dev/ttyUSB0", "serial device /dev/ttyUSB0", ""},
        {pkDevice, 3, "", "serial device /dev/ttyS3",
         "Cannot open the serial device \"/dev/ttyS3\": Error Code 2 - "},
        {pkDirect, 1, "", "direct I/O at $02F8 (Com2)", ""},
        {pkDirect, 0, "", "direct I/O at $03F8 (Com1)", "belongs to the system console ttyS0"},
    };
    // Without a path the device is /dev/ttyS plus PortIndex; a failed open still returns the back
    // end, closed, with the reason in Error (Error Code 2 for the missing ttyS3).
    for (const Case& C : Cases) {
        TPortOptions Options;
        Options.Access = C.Access;
        Options.PortIndex = C.PortIndex;
        Options.DevicePath = QString::fromLatin1(C.Path);
        QString Error;
        const std::unique_ptr<TPortAccess> Access = CreatePortAccess(Options, Error, Sys);
        ASSERT_TRUE(Access) << C.Description;
        EXPECT_EQ(Access->Description().toStdString(), C.Description);
        EXPECT_THAT(Error.toStdString(), HasSubstr(C.Error)) << C.Description;
        // IsOpen is true exactly when Error is empty.
        EXPECT_EQ(Access->IsOpen(), Error.isEmpty()) << C.Description;
    }
}

} // namespace
