#include "Util/CpuLoadMeter.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Shorter intervals are too coarse to tell load (ticks come 100 times a second per core).
const std::uint64_t kLeastTicks = 40;
}  // namespace

int CpuLoadMeter::Percent() {
    Platform::CpuTimes now;
    if (!Platform::ReadCpuTimes(now)) {
        return percent_;
    }
    if (!hasLast_ || now.total < last_.total) {
        last_ = now;
        hasLast_ = true;
        return percent_;
    }
    if (now.total - last_.total >= kLeastTicks) {
        percent_ = Between(last_, now);
        last_ = now;
    }
    return percent_;
}

int CpuLoadMeter::Between(const Platform::CpuTimes& before, const Platform::CpuTimes& after) {
    if (after.total <= before.total) {
        return INT_MIN;
    }
    const double total = static_cast<double>(after.total - before.total);
    // The idle count may step back (iowait on Linux); keep it within the interval.
    const double idle = after.idle > before.idle
                            ? std::min(static_cast<double>(after.idle - before.idle), total)
                            : 0.0;
    return static_cast<int>(std::ceil((total - idle) * 100.0 / total));
}
