#pragma once
// Work off the main thread: self-deleting worker threads, and the hand-over by
// which a worker runs a call on the main thread and waits for its result.
//
// The main thread is the thread of the QCoreApplication. While no application
// object exists every thread counts as the main thread.
//
// Hand-over rule: the main thread runs handed-over calls whenever it processes
// events (its event loop, a modal dialog, QCoreApplication::processEvents). A
// worker waits at most HandOverTimeout milliseconds for its call to be picked
// up; when the main thread is busy or blocked meanwhile (for example waiting
// for this very worker), the call is dropped and the worker continues, so the
// two threads never wait for each other for ever. A call that has started is
// waited for until it returns.

#include <QThread>

#include <cstdint>
#include <functional>

// True on the main thread (see above).
bool InMainThread();

// Milliseconds a handed-over call may wait to be picked up (default 30000).
extern uint32_t HandOverTimeout;

// Runs Call on the main thread and waits until it has returned; on the main
// thread Call runs at once. Returns true when Call ran, false when it was
// dropped: not picked up in time, or the application went away first.
// An exception that leaves Call is logged at mlFatalError and not passed on.
bool RunInMainThread(const std::function<void()>& Call);

// A thread that runs one procedure once.
class TNewThread : public QThread {
    Q_OBJECT
public:
    explicit TNewThread(std::function<void()> Procedure);

protected:
    // Runs the procedure; an exception that leaves it is logged at
    // mlFatalError and ends the thread normally.
    void run() override;

private:
    std::function<void()> FProcedure;
};

// Starts Procedure on a new TNewThread. The thread object belongs to the main
// thread and deletes itself there (at the main thread's next event processing)
// once the procedure has returned. The returned pointer is only valid until
// then; track it with a QPointer.
TNewThread* RunInNewThread(std::function<void()> Procedure);
