// Any configuration file the backend server is given: read, it answers only text values and
// never a "code" of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/ConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto values = TranzioBackend::ParseConfig(text, error);
    if (values.has_value() == error.empty()) {
        for (const auto& [name, value] : values ? *values : TranzioBackend::ConfigValues{}) {
            if (name == "code") {
                __builtin_trap();
            }
        }
        return 0;
    }
    __builtin_trap();
}
