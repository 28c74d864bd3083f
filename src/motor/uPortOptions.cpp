/*
 * Turns command-line options into TPortOptions and builds the chosen back end. AddPortOptions
 * registers the access, port and device options plus one option per SimOptions row.
 * ReadPortOptions checks them in that order on a copy and returns at the first bad value, so the
 * caller's options stay untouched. CreatePortAccess constructs the back end, selects the port and
 * opens it.
 */
#include "motor/uPortOptions.h"

#include "motor/uDirectPort.h"
#include "motor/uSerialDevice.h"

#include <QCommandLineParser>

namespace {

const QString AccessOption = QStringLiteral("access");
const QString PortOption = QStringLiteral("port");
const QString DeviceOption = QStringLiteral("device");

// One simulated-motor option: the TSimMotorOptions member it sets through a pointer-to-member, and
// the factor from the typed unit to that member's unit.
struct TSimOption {
    const char* Name;
    double TSimMotorOptions::*Field;
    double Scale; // command-line unit to the field's unit
    const char* ValueName;
    const char* Help;
};

// These rows drive both registration and parsing. Scale example: --sim-pulse=10 stores 10 * 0.01 =
// 0.1 in PulseFraction, and --sim-bounce=5 stores 0.005 s in BounceTime.
const TSimOption SimOptions[] = {
    {"sim-top-speed", &TSimMotorOptions::TopSpeed, 1, "RPS",
     "Simulated motor: rotations per second at full power (default 50)."},
    {"sim-time-constant", &TSimMotorOptions::TimeConstant, 1, "S",
     "Simulated motor: time constant of the speed in seconds (default 0.5)."},
    {"sim-friction", &TSimMotorOptions::Friction, 1, "RPS2",
     "Simulated motor: friction in rotations per second squared (default 2)."},
    {"sim-pulse", &TSimMotorOptions::PulseFraction, 0.01, "PERCENT",
     "Simulated motor: percent of a turn with the sensor closed (default 10)."},
    {"sim-bounce", &TSimMotorOptions::BounceTime, 0.001, "MS",
     "Simulated motor: contact bounce after each sensor edge in ms (default 0)."},
};

QString BadValue(const QString& Option, const QString& Value, const QString& Expected) {
    return QStringLiteral("Invalid value \"%1\" for --%2: %3").arg(Value, Option, Expected);
}

} // namespace

// pkSim leaves the switch for the shared return, so any value not named in a case also reads as
// sim.
QString PortAccessKindName(TPortAccessKind Kind) {
    switch (Kind) {
    case pkDevice:
        return QStringLiteral("device");
    case pkDirect:
        return QStringLiteral("direct");
    case pkSim:
        break;
    }
    return QStringLiteral("sim");
}

void AddPortOptions(QCommandLineParser& Parser) {
    Parser.addOption({AccessOption,
                      QStringLiteral("Port back end: sim (simulated motor, the default), device "
                                     "(serial device) or direct (I/O ports, needs "
                                     "CAP_SYS_RAWIO)."),
                      QStringLiteral("sim|device|direct")});
    Parser.addOption({PortOption, QStringLiteral("Serial port Com1..Com4 (default 1)."),
                      QStringLiteral("1..4")});
    Parser.addOption({DeviceOption,
                      QStringLiteral("Serial device to drive (default /dev/ttyS0../dev/ttyS3 "
                                     "by --port); implies --access=device."),
                      QStringLiteral("PATH")});
    for (const TSimOption& Option : SimOptions)
        Parser.addOption({QString::fromLatin1(Option.Name), QString::fromLatin1(Option.Help),
                          QString::fromLatin1(Option.ValueName)});
}

QString ReadPortOptions(const QCommandLineParser& Parser, TPortOptions& Options) {
    // Works on a copy so that Options is written only once every option has passed.
    TPortOptions Result = Options;

    bool AccessGiven = false;
    if (Parser.isSet(AccessOption)) {
        const QString Value = Parser.value(AccessOption);
        const TPortAccessKind Kinds[] = {pkSim, pkDevice, pkDirect};
        for (const TPortAccessKind Kind : Kinds)
            if (Value == PortAccessKindName(Kind)) {
                Result.Access = Kind;
                AccessGiven = true;
            }
        if (!AccessGiven)
            return BadValue(AccessOption, Value, QStringLiteral("give sim, device or direct."));
    }

    if (Parser.isSet(PortOption)) {
        const QString Value = Parser.value(PortOption);
        bool Ok = false;
        const int Number = Value.toInt(&Ok, 10);
        if (!Ok || Number < 1 || Number > 4)
            return BadValue(PortOption, Value, QStringLiteral("give 1, 2, 3 or 4."));
        // --port=1 gives PortIndex 0; text such as "0", "5" or "x" is refused.
        Result.PortIndex = Number - 1;
        Result.PortGiven = true;
    }

    if (Parser.isSet(DeviceOption)) {
        const QString Value = Parser.value(DeviceOption);
        if (Value.isEmpty() || Value.contains(QChar(0)))
            return BadValue(DeviceOption, Value, QStringLiteral("give the path of a device."));
        // A path given together with --access=sim or --access=direct is a conflict; with no
        // --access, the path alone switches the back end to device.
        if (AccessGiven && Result.Access != pkDevice)
            return QStringLiteral("--device only applies to --access=device.");
        Result.Access = pkDevice;
        Result.DevicePath = Value;
    }

    for (const TSimOption& Option : SimOptions) {
        const QString Name = QString::fromLatin1(Option.Name);
        if (!Parser.isSet(Name))
            continue;
        const QString Value = Parser.value(Name);
        bool Ok = false;
        const double Number = Value.toDouble(&Ok);
        if (!Ok)
            return BadValue(Name, Value, QStringLiteral("give a number."));
        // Each value is checked together with the values set before it, so a bad combination is
        // blamed on the option that completed it.
        Result.Sim.*Option.Field = Number * Option.Scale;
        const QString Problem = CheckSimMotorOptions(Result.Sim);
        if (!Problem.isEmpty())
            return BadValue(Name, Value, Problem);
    }

    Options = Result;
    return {};
}

std::unique_ptr<TPortAccess> CreatePortAccess(const TPortOptions& Options, QString& Error,
                                              TSystemCalls& Sys) {
    std::unique_ptr<TPortAccess> Access;
    switch (Options.Access) {
    case pkDevice:
        Access = std::make_unique<TSerialDevice>(Options.DevicePath, Sys);
        break;
    case pkDirect:
        Access = std::make_unique<TDirectPort>(Sys);
        break;
    case pkSim:
        Access = std::make_unique<TSimMotor>(Options.Sim);
        break;
    }
    // SelectPort comes before Open because the selected port decides which device or register
    // block Open acquires.
    Access->SelectPort(Options.PortIndex);
    // A refusal is reported in Error, not by a null result; the back end stays closed and Open may
    // be called on it again.
    Error = Access->Open();
    return Access;
}
