#pragma once

#include <httplib.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestCertificates.h"

// An HTTPS server inside the test process, on 127.0.0.1 and a free port, with a certificate
// of its own test authority (CaFile()), which nobody trusts unless told to. Routes are added
// before Start(); each request to them is recorded. Stop() (or the destructor) releases
// slow answers, ends the server and joins its thread.
class StandInServer final {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        httplib::Headers headers;

        std::string Header(const std::string& name) const;
    };

    StandInServer();
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Routes (regular expressions on the path, as httplib takes them).
    void Get(const std::string& pattern, httplib::Server::Handler handler);
    void Post(const std::string& pattern, httplib::Server::Handler handler);

    // Fixed answers, to GET and POST alike.
    void Answer(const std::string& pattern, int status, const std::string& body,
                const std::string& contentType = "application/json");
    void Redirect(const std::string& pattern, const std::string& target, int status = 302);
    // Answers once the delay has passed, or at Stop(), whichever comes first.
    void AnswerSlowly(const std::string& pattern, std::chrono::milliseconds delay, int status,
                      const std::string& body);
    // Announces a body, sends its first half and closes the connection.
    void DropConnection(const std::string& pattern, const std::string& body);

    // Waits in a handler for the delay; false when Stop() cut it short.
    bool SleepUnlessStopped(std::chrono::milliseconds delay);

    // Everything else httplib offers (headers, error handler...), set before Start().
    httplib::Server& Http() { return *server_; }

    // False when the certificates or the listening socket could not be made.
    bool Start();
    void Stop();

    std::string Url(const std::string& path) const;  // "https://127.0.0.1:PORT" + path
    std::string CaFile() const { return certificates_.caFile; }
    int Port() const { return port_; }
    std::vector<Request> Requests() const;  // in the order they arrived

private:
    httplib::Server::Handler Recorded(httplib::Server::Handler handler);

    QTemporaryDir folder_;
    TestCertificates certificates_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    std::atomic<bool> listenEnded_{false};
    int port_ = 0;

    mutable std::mutex mutex_;  // guards requests_ and stopping_
    std::condition_variable stopped_;
    std::vector<Request> requests_;
    bool stopping_ = false;
};

// A plain TCP port on 127.0.0.1 that takes every connection and never sends a byte, for
// transfers that must be ended from the client's side.
class BlackHoleServer final {
public:
    BlackHoleServer();
    ~BlackHoleServer();
    BlackHoleServer(const BlackHoleServer&) = delete;
    BlackHoleServer& operator=(const BlackHoleServer&) = delete;

    bool IsListening() const { return socket_ >= 0; }
    std::string Url(const std::string& scheme = "https") const;  // scheme + "://127.0.0.1:PORT/"
    int AcceptedConnections() const { return accepted_.load(); }

private:
    void AcceptUntilStopped();

    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::vector<int> connections_;  // owned by the accepting thread until it is joined
    std::thread thread_;
};
