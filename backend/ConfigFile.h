#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TranzioBackend {

// What getSSC answers besides its code: the members of the configuration file, in file
// order, every value as text.
using ConfigValues = std::vector<std::pair<std::string, std::string>>;

// Reads configuration text: a JSON object whose members are strings, numbers or booleans
// (numbers and booleans become their JSON text, "12", "true"). A "code" member is left out:
// the server sets the code itself. nullopt with the reason otherwise.
std::optional<ConfigValues> ParseConfig(const std::string& text, std::string& error);

// The configuration file, read again when it changes. Safe to use from many threads.
class ConfigFile final {
public:
    explicit ConfigFile(std::string path);

    // The first reading; false with the reason when the file is unreadable or invalid.
    bool Load(std::string& error);

    // The configuration, after a look at the file's size and times: a changed file is read
    // again, and when that one is invalid the last good configuration stays, with one line on
    // standard error.
    std::shared_ptr<const ConfigValues> Current();

private:
    // What tells a changed file apart, replaced or rewritten in place.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& other) const;
    };

    std::optional<Stamp> Look() const;
    // Reads the file; nullopt with the reason when it cannot be read or is invalid.
    std::optional<ConfigValues> Read(std::string& error) const;

    const std::string path_;
    std::mutex mutex_;
    std::optional<Stamp> stamp_;
    std::shared_ptr<const ConfigValues> values_;
};

}  // namespace TranzioBackend
