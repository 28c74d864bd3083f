/*
 * Holds the one back end that EmergencyReleasePort releases, in a lock-free atomic pointer that
 * signal handlers can read.
 */
#include "motor/uPortAccess.h"

#include <atomic>

namespace {

std::atomic<TPortAccess*> EmergencyPort{nullptr};
static_assert(std::atomic<TPortAccess*>::is_always_lock_free);

} // namespace

void TPortAccess::BecomeEmergencyPort() noexcept {
    EmergencyPort.store(this);
}

void TPortAccess::LeaveEmergencyPort() noexcept {
    TPortAccess* Expected = this;
    // Clears only while this back end is still the registered one.
    EmergencyPort.compare_exchange_strong(Expected, nullptr);
}

void EmergencyReleasePort() noexcept {
    if (TPortAccess* Port = EmergencyPort.load())
        Port->EmergencyRelease();
}
