#pragma once

#include <string>

// Local-time stamps of the machine.
class TimeUtil final {
public:
    static std::string NowStamp();    // "%Y%m%d_%H%M%S", e.g. 20240315_093005
    static std::string TodayStamp();  // "%Y%m%d", e.g. 20240315
};
