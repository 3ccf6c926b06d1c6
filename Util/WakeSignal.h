#pragma once

#include <condition_variable>
#include <mutex>

// Wakes one waiting thread early: a Notify that comes while nobody waits is kept for the
// next Wait, so no event between two waits is lost.
class WakeSignal final {
public:
    void Notify();
    // Waits up to ms; true when notified (now or since the last Wait).
    bool Wait(int ms);

private:
    std::mutex mutex_;  // guards pending_
    std::condition_variable changed_;
    bool pending_ = false;
};
