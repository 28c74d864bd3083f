/*
 * Lets worker threads run a call on the main thread and wait for it, and starts worker threads
 * that delete themselves. The worker and a TPostedCall queued to the application object share one
 * THandOver. Its state goes from pending to running to done, or from pending to dropped when the
 * worker's wait times out or the queued event is destroyed unrun. Each side changes the state
 * under the mutex and then notifies, so only one side can claim the pending state.
 */
#include "core/uNewThread.h"

#include "core/uLogger.h"
#include "core/uMsg.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Only a pending call can become running or dropped; running becomes done when the call returns.
enum TCallState { csPending, csRunning, csDone, csDropped };

// What a waiting worker and the main thread share about one handed-over call.
struct THandOver {
    std::mutex Mutex;
    std::condition_variable Changed;
    TCallState State = csPending;
    // Read only after Run has claimed the running state under the mutex, and the worker does not
    // return while the state is running, so the borrowed function outlives every use.
    const std::function<void()>* Call; // owned by the waiting worker
};

void SetState(THandOver& HandOver, TCallState State) {
    {
        std::lock_guard Lock(HandOver.Mutex);
        HandOver.State = State;
    }
    // Notifies after releasing the lock, so a woken waiter can take the mutex at once.
    HandOver.Changed.notify_all();
}

// Runs a function, logging what it throws.
void RunLogged(const std::function<void()>& Function) {
    try {
        Function();
    } catch (const std::exception& E) {
        LogException(E);
    } catch (...) {
        MainLogAdd(QStringLiteral("Unknown exception"), mlFatalError);
        MainLogFlush();
    }
}

// The posted part of a hand-over. Destroyed unrun (the application went away
// with the event still queued), it drops the call, which wakes the worker.
class TPostedCall {
public:
    explicit TPostedCall(std::shared_ptr<THandOver> HandOver) : FHandOver(std::move(HandOver)) {}
    TPostedCall(const TPostedCall&) = delete;
    TPostedCall& operator=(const TPostedCall&) = delete;
    ~TPostedCall() {
        std::unique_lock Lock(FHandOver->Mutex);
        if (FHandOver->State == csPending) {
            FHandOver->State = csDropped;
            // Notifies unlocked for the same reason as SetState.
            Lock.unlock();
            FHandOver->Changed.notify_all();
        }
    }

    void Run() {
        {
            std::lock_guard Lock(FHandOver->Mutex);
            if (FHandOver->State != csPending)
                return;
            FHandOver->State = csRunning;
        }
        // The call runs without the lock, so the worker can check the state while it waits.
        RunLogged(*FHandOver->Call);
        SetState(*FHandOver, csDone);
    }

private:
    std::shared_ptr<THandOver> FHandOver;
};

} // namespace

uint32_t HandOverTimeout = 30000;

bool InMainThread() {
    const QCoreApplication* Application = QCoreApplication::instance();
    // With no application object, every thread counts as the main thread.
    return Application == nullptr || Application->thread() == QThread::currentThread();
}

bool RunInMainThread(const std::function<void()>& Call) {
    QCoreApplication* Application = QCoreApplication::instance();
    if (Application == nullptr || Application->thread() == QThread::currentThread()) {
        RunLogged(Call);
        return true;
    }

    auto HandOver = std::make_shared<THandOver>();
    HandOver->Call = &Call;
    // Held by a shared_ptr so the lambda stays copyable; TPostedCall dies with the last copy of
    // the lambda, after it runs or when Qt discards the event.
    auto Posted = std::make_shared<TPostedCall>(HandOver);
    QMetaObject::invokeMethod(
        Application, [Posted] { Posted->Run(); }, Qt::QueuedConnection);
    // Leaves the queued event as the only owner, so an event discarded unrun drops the call right
    // away.
    Posted.reset();

    std::unique_lock Lock(HandOver->Mutex);
    // If still pending after the timeout, it is marked dropped while the lock is held, so a later
    // Run returns without calling.
    if (!HandOver->Changed.wait_for(Lock, std::chrono::milliseconds(HandOverTimeout),
                                    [&] { return HandOver->State != csPending; }))
        HandOver->State = csDropped;
    // A call that has already started is waited for without limit, because it uses the caller's
    // function.
    HandOver->Changed.wait(Lock, [&] { return HandOver->State != csRunning; });
    return HandOver->State == csDone;
}

TNewThread::TNewThread(std::function<void()> Procedure) : FProcedure(std::move(Procedure)) {}

void TNewThread::run() {
    RunLogged(FProcedure);
}

TNewThread* RunInNewThread(std::function<void()> Procedure) {
    auto* Thread = new TNewThread(std::move(Procedure));
    // The thread object gets the main thread's affinity, so the deleteLater queued on finished
    // runs there.
    if (QCoreApplication* Application = QCoreApplication::instance())
        Thread->moveToThread(Application->thread());
    QObject::connect(Thread, &QThread::finished, Thread, &QObject::deleteLater);
    Thread->start();
    return Thread;
}
