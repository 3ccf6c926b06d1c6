// tranzio-backend: the server the desktop program reports to. See README.md.
#include <httplib.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "backend/BackendOptions.h"
#include "backend/BackendServer.h"
#include "backend/ConfigFile.h"
#include "backend/ReportStore.h"
#include "backend/LogLine.h"

using TranzioBackend::BackendContext;
using TranzioBackend::BackendOptions;
using TranzioBackend::ConfigFile;
using TranzioBackend::LogLine;
using TranzioBackend::ReportStore;

namespace {

constexpr int kExitListenFailed = 1;
constexpr int kExitBadStart = 2;

int Refuse(const std::string& reason) {
    LogLine(reason);
    return kExitBadStart;
}

bool IsDirectory(const std::string& path) {
    struct stat facts {};
    return ::stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

// The stop signals, blocked in every thread (threads made later inherit the mask) so that
// one thread alone takes them with sigwait.
sigset_t BlockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// httplib listens with a backlog of 5: a burst of clients overflows it, and each connection
// the kernel drops waits a second for its retry. Listening again on the bound socket widens it.
class BackendHttpsServer final : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    bool WidenBacklog() { return ::listen(svr_sock_, kListenBacklog) == 0; }

private:
    static constexpr int kListenBacklog = 1024;
};

std::string UrlHost(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::optional<BackendOptions> options =
        TranzioBackend::ParseBackendOptions(argc - 1, argv + 1, error);
    if (!options) {
        return Refuse(error + " (see --help)");
    }
    if (options->help) {
        std::cout << TranzioBackend::BackendUsage();
        return 0;
    }
    const char* token = std::getenv("TRANZIO_BACKEND_TOKEN");
    if (token == nullptr || *token == '\0') {
        return Refuse(
            "TRANZIO_BACKEND_TOKEN is not set: it must hold the access token built "
            "into the desktop program");
    }
    ConfigFile config(options->configFile);
    if (!config.Load(error)) {
        return Refuse("invalid configuration: " + error);
    }
    if (!IsDirectory(options->filesDir)) {
        return Refuse("--files " + options->filesDir + " is not a folder");
    }
    std::unique_ptr<ReportStore> store = ReportStore::Open(options->dbFile, error);
    if (!store) {
        return Refuse("cannot use the database " + error);
    }

    const sigset_t stopSignals = BlockStopSignals();
    // A client that goes away mid-answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);

    BackendHttpsServer server(options->certFile.c_str(), options->keyFile.c_str());
    if (!server.is_valid() ||
        SSL_CTX_set_min_proto_version(server.ssl_context(), TLS1_2_VERSION) != 1) {
        return Refuse("cannot use the certificate " + options->certFile + " with the key " +
                      options->keyFile);
    }
    const BackendContext context{token, options->ctimeWindowSeconds, options->filesDir, &config,
                                 store.get()};
    TranzioBackend::InstallRoutes(server, context);

    int port = options->port;
    if (port == 0) {
        port = server.bind_to_any_port(options->host);
    } else if (!server.bind_to_port(options->host, port)) {
        port = -1;
    }
    if (port < 0 || !server.WidenBacklog()) {
        LogLine("cannot listen on " + UrlHost(options->host) + ":" + std::to_string(options->port));
        return kExitListenFailed;
    }
    std::cout << "tranzio-backend: listening on https://" << UrlHost(options->host) << ":" << port
              << std::endl;

    std::thread signalWaiter([&server, &stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    // Returns after stop(), once the workers have answered what they were handling.
    const bool listened = server.listen_after_bind();
    // Ended without a signal: release the waiter.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    LogLine("stopped");
    return listened ? 0 : kExitListenFailed;
}
