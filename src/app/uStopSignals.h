#pragma once
// Signal handling of the programs. SIGINT and SIGTERM stop the run in
// progress, drop the port's drive lines and tell the program to quit; crash
// signals drop the drive lines and then end the process as they would have.
// Every handler is async-signal-safe: atomic stores, write() and the back
// end's emergency release.

#include <QString>

// Installs the SIGINT and SIGTERM handler (sigaction, SA_RESTART). It calls
// RequestRunStop() and EmergencyReleasePort(), records the signal and writes
// one byte to a non-blocking pipe whose read end StopSignalFd() returns.
// Returns "" on success, else the system's error text. Call once, early.
QString InstallStopSignals();

// The last SIGINT or SIGTERM that arrived; 0 when none.
int StopSignal();

// Read end of the pipe the stop handler writes to: readable once a stop
// signal arrived (for a QSocketNotifier); -1 before InstallStopSignals.
int StopSignalFd();

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (on an
// alternate stack, so that a stack overflow reaches it): it calls
// EmergencyReleasePort(), restores the default action and raises the signal
// again, so the process still ends by it (with a core dump where enabled).
void InstallCrashHandlers();
