#pragma once
// The choice of the motor's port back end, shared by the window and the
// command-line program: the options, their command-line form and the
// creation of the back end. The default is always the simulated motor: a
// program that toggles a real port unasked may switch off whatever else
// hangs there.
//
// Command line (GNU long options):
//   --access=sim|device|direct   back end (default sim)
//   --port=1..4                  Com1..Com4 (default 1)
//   --device=PATH                serial device to drive; implies --access=device
//   --sim-top-speed=RPS          rotations per second at full power (50)
//   --sim-time-constant=S        seconds (0.5)
//   --sim-friction=RPS2          rotations per second squared (2)
//   --sim-pulse=PERCENT          part of a turn with the sensor closed (10)
//   --sim-bounce=MS              contact bounce after each sensor edge (0)

#include "motor/uPortAccess.h"
#include "motor/uSimMotor.h"
#include "motor/uSystemCalls.h"

#include <QString>

#include <cstdint>
#include <memory>

class QCommandLineParser;

enum TPortAccessKind : uint8_t { pkSim, pkDevice, pkDirect };

// "sim", "device", "direct": the command line's names.
QString PortAccessKindName(TPortAccessKind Kind);

struct TPortOptions {
    TPortAccessKind Access = pkSim;
    int PortIndex = 0;      // 0..3 for Com1..Com4
    bool PortGiven = false; // --port was on the command line
    QString DevicePath;     // empty: /dev/ttyS<PortIndex>
    TSimMotorOptions Sim;
};

// Registers the options above on Parser.
void AddPortOptions(QCommandLineParser& Parser);

// Reads the options AddPortOptions registered from Parser after it processed
// the command line, into Options (values not given keep theirs). Returns ""
// or a message naming the first bad option and why (the caller shows it and
// exits with status 2); Options is then unchanged.
QString ReadPortOptions(const QCommandLineParser& Parser, TPortOptions& Options);

// Creates the back end Options choose (Options.Sim must pass
// CheckSimMotorOptions, as ReadPortOptions ensures), selects
// Options.PortIndex on it and opens it. Always returns the back end; Error is "" when it is open,
// else why it cannot be used (the back end stays closed: show Error, and call Open again before a
// run).
std::unique_ptr<TPortAccess> CreatePortAccess(const TPortOptions& Options, QString& Error,
                                              TSystemCalls& Sys = RealSystemCalls());
