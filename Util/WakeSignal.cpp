/*
 * Notify sets a flag under the mutex and wakes waiters; Wait returns at the flag or the timeout
 * and clears the flag either way.
 */
#include "Util/WakeSignal.h"

#include <chrono>

void WakeSignal::Notify() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = true;
    }
    changed_.notify_all();
}

bool WakeSignal::Wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool notified =
        changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return pending_; });
    pending_ = false;
    return notified;
}
