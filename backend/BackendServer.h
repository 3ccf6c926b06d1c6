#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>

#include "backend/ConfigFile.h"
#include "backend/ReportStore.h"

namespace TranzioBackend {

// What the request handlers share. It must outlive the server.
struct BackendContext {
    std::string accessToken;
    std::int64_t ctimeWindowSeconds = 300;
    std::string filesDir;
    ConfigFile* config = nullptr;
    ReportStore* store = nullptr;
};

// Every route lives under this path.
constexpr const char* kBasePath = "/TranzioBackend/v1";

// Largest request body accepted; larger ones are answered 413.
constexpr std::size_t kMaxBodyBytes = 64 * 1024;

// Sets up the server: the routes under kBasePath, JSON bodies for every error, the body bound
// and one log line on standard error for each request.
void InstallRoutes(httplib::Server& server, const BackendContext& context);

}  // namespace TranzioBackend
