// Load on tranzio-backend: many desktop programs reporting their start at once. Starts the
// built server on 127.0.0.1, runs client threads that post p_app_start back to back, each
// report on a new TLS connection as the program makes it, then prints reports per second,
// the latency percentiles and the rows stored against the reports answered.
//
//   BackendLoad [--clients N] [--seconds S]     (defaults: 50 clients, 10 s)
#include <httplib.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "Util/AppInfo.h"
#include "Util/OSUtil.h"
#include "support/BackendProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// There is one tally per client thread. Only its own thread writes it, and main reads it after
// join, so no locking is needed.
struct ClientTally {
    std::vector<double> latenciesMs;  // of the reports answered 200
    long refused = 0;                 // any other answer, or none
};

// CTime is taken as UTC in the "%Y%m%d_%H%M%S" form, so the server's zero-offset case matches it
// when both clocks agree.
std::string UtcCTime() {
    const std::time_t now = std::time(nullptr);
    std::tm fields{};
    gmtime_r(&now, &fields);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &fields);
    return text;
}

// The Token hashes the same ctime text that the body carries, because the server checks the access
// token followed by exactly that text.
std::string AppStartBody(const std::string& deviceId) {
    const std::string ctime = UtcCTime();
    return "{\"CTime\": \"" + ctime + "\",\"DeviceID\": \"" + deviceId +
           "\",\"UserID\": \"init\",\"Version\": \"1.1\",\"Arch\": \"x86_64\",\"OS\": \"Debian "
           "GNU/Linux 12 (bookworm)\",\"CPU\": \"Intel(R) Xeon(R)\",\"CPUCore\": \"2\","
           "\"CPULogicCore\": \"2\",\"Token\": \"" +
           OSUtil::GetStringMd5(Backend::Token() + ctime) + "\"}";
}

void RunClient(const BackendProcess& backend, int index, Clock::time_point deadline,
               ClientTally& tally) {
    httplib::SSLClient client("127.0.0.1", backend.Port());
    client.set_ca_cert_path(backend.CaFile().c_str());
    client.enable_server_certificate_verification(true);
    client.set_connection_timeout(30);
    client.set_read_timeout(30);
    for (long n = 0; Clock::now() < deadline; ++n) {
        // Device ids such as "3-17" (client 3, report 17) keep every report distinct.
        const std::string body = AppStartBody(std::to_string(index) + "-" + std::to_string(n));
        // The clock starts after the body is built, so the latency covers only the request and its
        // answer.
        const Clock::time_point start = Clock::now();
        const auto result = client.Post("/TranzioBackend/v1/p_app_start", body, "application/json");
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        if (result && result->status == 200) {
            tally.latenciesMs.push_back(took.count());
        } else {
            ++tally.refused;
        }
    }
}

double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0;
    }
    // The index is truncated: for 201 sorted latencies, p99 reads index 198 (0.99 × 200) and p50
    // reads index 100.
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    int clients = 50;
    int seconds = 10;
    // Options come in pairs, and an unknown name skips its value. A trailing name without a value
    // is ignored. atoi gives 0 for text that is not a number, which max raises to 1.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--clients") == 0) {
            clients = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::max(1, std::atoi(argv[i + 1]));
        }
    }

    QTemporaryDir folder;
    BackendProcess backend(folder.path().toStdString(), "{}");
    if (!backend.Started()) {
        std::cerr << "the backend did not start: " << backend.Log() << std::endl;
        return 1;
    }
    // The tallies are sized before any thread starts, so the reference handed to each thread stays
    // valid.
    std::vector<ClientTally> tallies(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(seconds);
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back(RunClient, std::cref(backend), i, deadline,
                             std::ref(tallies[static_cast<std::size_t>(i)]));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;

    std::vector<double> latencies;
    long refused = 0;
    for (const ClientTally& tally : tallies) {
        latencies.insert(latencies.end(), tally.latenciesMs.begin(), tally.latenciesMs.end());
        refused += tally.refused;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto rows = backend.Query("SELECT count(*) FROM app_start");
    // The count comes back as text and is compared with the number of 200 answers; when the query
    // fails, the marker is printed instead and the exit status becomes 1.
    const std::string stored = rows.size() == 1 ? rows[0][0] : "(query failed)";

    std::printf("clients %d, %.1f s, a new TLS connection per report\n", clients, elapsed.count());
    std::printf("answered 200: %zu (%.0f reports/s), other or none: %ld\n", latencies.size(),
                static_cast<double>(latencies.size()) / elapsed.count(), refused);
    std::printf("latency p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", Percentile(latencies, 0.50),
                Percentile(latencies, 0.99), latencies.empty() ? 0.0 : latencies.back());
    std::printf("rows stored %s, reports answered %zu\n", stored.c_str(), latencies.size());
    const int stopped = backend.Stop();
    if (stopped != 0) {
        std::printf("the backend ended with %d\n", stopped);
    }
    // Success needs the stored row count to equal the reports answered 200, and the backend to
    // stop with 0.
    return stored == std::to_string(latencies.size()) && stopped == 0 ? 0 : 1;
}
