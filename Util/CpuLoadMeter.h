#pragma once

#include "Util/Platform.h"

// The machine's processor load since the previous reading, without waiting: read once a
// cycle, each reading covers the cycle before it.
class CpuLoadMeter final {
public:
    // Percent busy since the last reading that covered enough time to mean something (a
    // few processor ticks); until the first such reading, 100.
    int Percent();

    // Percent busy between two readings; INT_MIN when no time passed between them.
    static int Between(const Platform::CpuTimes& before, const Platform::CpuTimes& after);

private:
    Platform::CpuTimes last_;
    bool hasLast_ = false;
    int percent_ = 100;
};
