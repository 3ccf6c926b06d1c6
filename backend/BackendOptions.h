#pragma once

#include <optional>
#include <string>

namespace TranzioBackend {

// The command line of tranzio-backend.
struct BackendOptions {
    std::string host;  // without brackets, "::1" for "[::1]"
    int port = 0;      // 0: any free port
    std::string certFile;
    std::string keyFile;
    std::string configFile;
    std::string dbFile;
    std::string filesDir;
    int ctimeWindowSeconds = 300;
    bool help = false;
};

// The options of the arguments (argv[0] excluded), or nullopt with the reason.
std::optional<BackendOptions> ParseBackendOptions(int argc, const char* const* argv,
                                                  std::string& error);

// What --help prints.
std::string BackendUsage();

}  // namespace TranzioBackend
