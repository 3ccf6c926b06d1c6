/*
 * Turns the arguments of tranzio-backend, without the program name, into BackendOptions, or into
 * nullopt with a one-line reason. ParseBackendOptions walks the words as option and value pairs.
 * It routes the five file and folder options through one table of field pointers and hands
 * --listen and --ctime-window to ParseListen and ParseNumber. Only after the whole list is read
 * does it demand --listen and every table entry, so a later repeat of an option overrides an
 * earlier one.
 */
#include "backend/BackendOptions.h"

#include <map>

namespace TranzioBackend {

namespace {

// A longer window would make the zone offsets, a quarter-hour apart, meaningless.
constexpr int kMaxCTimeWindowSeconds = 86400;

// A whole number in [low, high] written in decimal digits alone.
std::optional<int> ParseNumber(const std::string& text, int low, int high) {
    // At most nine digits keeps the running value below 1,000,000,000, so the loop below cannot
    // overflow an int. A sign or space fails the digit test, while leading zeros pass: "0300"
    // gives 300.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// "HOST:PORT" or "[IPV6]:PORT".
bool ParseListen(const std::string& text, BackendOptions& options) {
    // The last colon splits host from port, so the colons of an IPv6 address stay in the host:
    // "[::1]:8443" gives host text "[::1]" and port text "8443".
    const std::size_t colon = text.rfind(':');
    // Refusing colon 0 also guarantees the host is non-empty before front() is read below.
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // Fewer than three characters leaves nothing between the brackets, as in "[]:80".
        if (host.size() < 3 || host.back() != ']') {
            return false;
        }
        host = host.substr(1, host.size() - 2);
    }
    // Port 0 is accepted and stands for any free port.
    const std::optional<int> port = ParseNumber(text.substr(colon + 1), 0, 65535);
    if (!port) {
        return false;
    }
    options.host = host;
    options.port = *port;
    return true;
}

}  // namespace

std::optional<BackendOptions> ParseBackendOptions(int argc, const char* const* argv,
                                                  std::string& error) {
    BackendOptions options;
    const std::map<std::string, std::string*> paths = {{"--cert", &options.certFile},
                                                       {"--key", &options.keyFile},
                                                       {"--config", &options.configFile},
                                                       {"--db", &options.dbFile},
                                                       {"--files", &options.filesDir}};
    bool listenGiven = false;
    for (int i = 0; i < argc; ++i) {
        const std::string name = argv[i];
        // Help wins where it is met: later arguments go unchecked, while an error in an earlier
        // one has already returned.
        if (name == "--help" || name == "-h") {
            options.help = true;
            return options;
        }
        const auto path = paths.find(name);
        if (path == paths.end() && name != "--listen" && name != "--ctime-window") {
            error = "unknown argument " + name;
            return std::nullopt;
        }
        // The next word is always taken as the value, even when it starts with "--": "--cert
        // --key" sets certFile to "--key". An empty string counts as no value.
        if (i + 1 >= argc || std::string(argv[i + 1]).empty()) {
            error = name + " needs a value";
            return std::nullopt;
        }
        const std::string value = argv[++i];
        if (path != paths.end()) {
            *path->second = value;
        } else if (name == "--listen") {
            if (!ParseListen(value, options)) {
                error = "--listen needs HOST:PORT with a port from 0 to 65535, not " + value;
                return std::nullopt;
            }
            listenGiven = true;
        } else {
            const std::optional<int> seconds = ParseNumber(value, 0, kMaxCTimeWindowSeconds);
            if (!seconds) {
                error = "--ctime-window needs whole seconds from 0 to " +
                        std::to_string(kMaxCTimeWindowSeconds) + ", not " + value;
                return std::nullopt;
            }
            options.ctimeWindowSeconds = *seconds;
        }
    }
    if (!listenGiven) {
        error = "--listen is missing";
        return std::nullopt;
    }
    // std::map iterates in name order, so with several paths absent the reason names the first of
    // --cert, --config, --db, --files, --key.
    for (const auto& [name, value] : paths) {
        if (value->empty()) {
            error = name + " is missing";
            return std::nullopt;
        }
    }
    return options;
}

std::string BackendUsage() {
    return "Usage: tranzio-backend --listen HOST:PORT --cert FILE --key FILE --config FILE\n"
           "                       --db FILE --files DIR [--ctime-window SECONDS]\n"
           "\n"
           "The backend of the Tranzio desktop program, over HTTPS under /TranzioBackend/v1:\n"
           "getSSC answers the configuration, p_app_start and p_app_logs store reports,\n"
           "files/NAME serves the files of --files.\n"
           "\n"
           "  --listen HOST:PORT      address to listen on, e.g. 127.0.0.1:8443 or [::1]:8443;\n"
           "                          port 0 picks a free port. Once listening, one line\n"
           "                          \"tranzio-backend: listening on https://HOST:PORT\" is\n"
           "                          printed on standard output.\n"
           "  --cert FILE             the server's certificate chain, PEM\n"
           "  --key FILE              the private key of the certificate, PEM\n"
           "  --config FILE           JSON object whose members getSSC answers as strings\n"
           "                          (login_site, support_email, latest_version, ...); read\n"
           "                          again when it changes, an invalid change is ignored\n"
           "  --db FILE               SQLite database of the reports, created when missing\n"
           "  --files DIR             folder whose files are served under files/NAME\n"
           "  --ctime-window SECONDS  how far the client's clock reading (CTime) may lie from\n"
           "                          now in any time zone from -12:00 to +14:00; default 300\n"
           "  --help                  this text\n"
           "\n"
           "Environment:\n"
           "  TRANZIO_BACKEND_TOKEN   the access token built into the desktop program\n"
           "                          (required). Every request carries Token, the upper-case\n"
           "                          hex MD5 of the access token followed by CTime.\n"
           "\n"
           "Exit status: 0 after SIGTERM or SIGINT, 1 when listening fails, 2 for bad\n"
           "arguments, a missing token, an invalid configuration or an unusable database,\n"
           "certificate or files folder.\n";
}

}  // namespace TranzioBackend
