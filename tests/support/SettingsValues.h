#pragma once

#include <string>

// The two output folders the settings-rewriting helper alternates between; long enough that
// a kill often lands in the middle of a write.
namespace SettingsValues {
inline std::string Alternating(unsigned round) {
    return std::string(round % 2 == 0 ? "/videos/a" : "/videos/b") + std::string(200000, 'x');
}
}  // namespace SettingsValues
