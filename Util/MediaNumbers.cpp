/*
 * Parses a whole trimmed text with strtod into a finite double, then keeps each kind of media
 * number to its meaningful range, returning 0 for anything outside it.
 */
#include "Util/MediaNumbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Util/StringUtil.h"

namespace MediaNumbers {
namespace {

const double kWeek = 7 * 24 * 3600.0;

// The whole text as a finite number (blanks around it allowed); NaN for anything else.
double Whole(const std::string& text) {
    const std::string trimmed = StringUtil::Trim(text);
    if (trimmed.empty()) {
        return NAN;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    // Rejects partial parses: for "25fps" strtod stops at "f", end falls short and the result is
    // NaN; ERANGE from overflow or underflow also gives NaN.
    if (errno != 0 || end != trimmed.c_str() + trimmed.size() || !std::isfinite(value)) {
        return NAN;
    }
    return value;
}

}  // namespace

int Size(const std::string& text) {
    const double value = Whole(text);
    // NaN fails every comparison, so text that is not a number gives 0; 1920.5 fails the floor
    // test and also gives 0.
    return value >= 1 && value <= 16384 && value == std::floor(value) ? static_cast<int>(value) : 0;
}

std::int64_t Bitrate(const std::string& text) {
    const double value = Whole(text);
    return value >= 1 && value <= 1e10 ? static_cast<std::int64_t>(value) : 0;
}

double Framerate(const std::string& text) {
    const double value = Whole(text);
    return value > 0.5 && value <= 1000 ? value : 0;
}

double Duration(const std::string& text) {
    const double value = Whole(text);
    return value > 0 && value <= kWeek ? value : 0;
}

double Speed(double factor) { return std::isfinite(factor) && factor > 0 && factor <= 1e4 ? factor : 0; }

}  // namespace MediaNumbers
