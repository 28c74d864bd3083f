#pragma once
// The system consoles, whose lines the port back ends must never drive.

#include "motor/uSystemCalls.h"

#include <QByteArray>

#include <optional>
#include <sys/types.h>
#include <vector>

struct TConsole {
    QByteArray Name; // "ttyS0", "tty0", ...
    dev_t Device;    // its device number; 0 when unknown
};

// Splits the text of /proc/consoles: one console a line, the name first and
// "major:minor" last ("ttyS0   -W- (EC p a)    4:64"). A line without a valid
// device number gives Device 0; empty lines are skipped.
std::vector<TConsole> ParseConsoles(const QByteArray& Text);

// The consoles of /proc/consoles read through Sys; a console without a device
// number there gets the one of /dev/<name>. Nothing when the list cannot be
// read.
std::optional<std::vector<TConsole>> ReadConsoles(TSystemCalls& Sys);

// True for the device numbers that stand for a console or terminal whatever
// the list says: /dev/tty (5:0) and /dev/console (5:1).
bool IsConsoleAlias(dev_t Device);
