/*
 * Formats the current local time with strftime through one helper, using each platform's reentrant
 * localtime variant.
 */
#include "Util/TimeUtil.h"

#include <ctime>

namespace {

std::string FormatNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buffer[32] = {};
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    // strftime returns 0 when the text would not fit in 32 bytes, giving "".
    return std::string(buffer, length);
}

}  // namespace

std::string TimeUtil::NowStamp() { return FormatNow("%Y%m%d_%H%M%S"); }

std::string TimeUtil::TodayStamp() { return FormatNow("%Y%m%d"); }
