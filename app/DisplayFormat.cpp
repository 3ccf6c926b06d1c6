#include "app/DisplayFormat.h"

#include <algorithm>
#include <cstdio>

#include "Util/StringUtil.h"

namespace DisplayFormat {

std::string FormatLeftTime(const std::string& text) {
    if (!StringUtil::IsNumber(text)) {
        return text;
    }
    const double seconds = StringUtil::ToDouble(text);
    // Another program's published state may say anything; beyond a year it says nothing
    // (and would not fit the whole seconds below).
    if (!(seconds >= 0 && seconds < 366 * 86400.0)) {
        return "计算中";
    }
    const long long whole = static_cast<long long>(seconds);
    char buffer[64];
    if (seconds < 60) {
        std::snprintf(buffer, sizeof buffer, "%lld 秒", whole);
    } else {
        const long long hours = whole / 3600;
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", hours, whole / 60 - hours * 60,
                      whole % 60);
    }
    return buffer;
}

std::string FormatProgress(const std::string& text) {
    if (!StringUtil::IsNumber(text)) {
        return text;
    }
    const double fraction = StringUtil::ToDouble(text);
    if (!(fraction >= 0)) {
        return "初始化";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f%%", std::min(fraction, 1.0) * 100);
    return buffer;
}

}  // namespace DisplayFormat
