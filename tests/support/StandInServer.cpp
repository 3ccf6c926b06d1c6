/*
 * Runs an httplib SSL server on a thread of its own. Each route is wrapped so the request is
 * recorded under mutex_ before its handler answers, and the canned routes answer, redirect, wait
 * or cut the connection. Stop sets stopping_ and wakes waiting handlers before ending and joining
 * the listener. BlackHoleServer instead accepts loopback connections on its own thread and never
 * reads from or writes to them.
 */
#include "support/StandInServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace {

// A connection the client keeps open holds Stop() back this long at most.
constexpr time_t kKeepAliveSeconds = 1;
// Each poll waits this long, which bounds how long the destructor waits for the accept loop to
// notice stopping_.
constexpr int kAcceptPollMs = 50;

}  // namespace

std::string StandInServer::Request::Header(const std::string& name) const {
    const auto found = headers.find(name);
    return found != headers.end() ? found->second : "";
}

StandInServer::StandInServer()
    : certificates_(MakeTestCertificates(folder_.path().toStdString() + "/certificates")),
      server_(std::make_unique<httplib::SSLServer>(certificates_.certFile.c_str(),
                                                   certificates_.keyFile.c_str())) {
    server_->set_keep_alive_timeout(kKeepAliveSeconds);
}

StandInServer::~StandInServer() {
    Stop();
}

httplib::Server::Handler StandInServer::Recorded(httplib::Server::Handler handler) {
    // The lock is released before the handler runs, so a handler may itself call Requests() or
    // SleepUnlessStopped() without deadlocking.
    return [this, handler](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back({request.method, request.path, request.body, request.headers});
        }
        handler(request, response);
    };
}

void StandInServer::Get(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Get(pattern, Recorded(std::move(handler)));
}

void StandInServer::Post(const std::string& pattern, httplib::Server::Handler handler) {
    server_->Post(pattern, Recorded(std::move(handler)));
}

void StandInServer::Answer(const std::string& pattern, int status, const std::string& body,
                           const std::string& contentType) {
    const auto answer = [status, body, contentType](const httplib::Request&,
                                                    httplib::Response& response) {
        response.status = status;
        response.set_content(body, contentType.c_str());
    };
    Get(pattern, answer);
    Post(pattern, answer);
}

void StandInServer::Redirect(const std::string& pattern, const std::string& target, int status) {
    const auto redirect = [target, status](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(target, status);
    };
    Get(pattern, redirect);
    Post(pattern, redirect);
}

void StandInServer::AnswerSlowly(const std::string& pattern, std::chrono::milliseconds delay,
                                 int status, const std::string& body) {
    const auto answer = [this, delay, status, body](const httplib::Request&,
                                                    httplib::Response& response) {
        SleepUnlessStopped(delay);
        response.status = status;
        response.set_content(body, "application/json");
    };
    Get(pattern, answer);
    Post(pattern, answer);
}

void StandInServer::DropConnection(const std::string& pattern, const std::string& body) {
    const auto drop = [body](const httplib::Request&, httplib::Response& response) {
        // The announced length is body.size(), but only the first body.size()/2 bytes are written:
        // a 10-byte body sends 5 bytes, then the provider returns false at offset 0.
        response.set_content_provider(
            body.size(), "application/octet-stream",
            [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write(body.data(), body.size() / 2);
                }
                return false;  // httplib then closes the connection
            });
    };
    Get(pattern, drop);
    Post(pattern, drop);
}

bool StandInServer::SleepUnlessStopped(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for with a predicate returns true once stopping_ is set and false on timeout, and that
    // result is inverted; once stopping_ is set, every later wait returns false at once.
    return !stopped_.wait_for(lock, delay, [this] { return stopping_; });
}

bool StandInServer::Start() {
    if (certificates_.caFile.empty() || !server_->is_valid()) {
        return false;
    }
    // OpenSSL writes to a client that has gone away raise SIGPIPE, which would end the test.
    std::signal(SIGPIPE, SIG_IGN);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        return false;
    }
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        // Set when listening returns, so Stop need not wait for a server that ended without ever
        // running.
        listenEnded_ = true;
    });
    return true;
}

void StandInServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    // When Start never launched the thread, or an earlier Stop already joined it, only the stop
    // flag is set, so the destructor's call adds nothing.
    if (thread_.joinable()) {
        // httplib's stop() does nothing before the server runs.
        while (!server_->is_running() && !listenEnded_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        server_->stop();
        thread_.join();
    }
}

std::string StandInServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<StandInServer::Request> StandInServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

BlackHoleServer::BlackHoleServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // On any failure socket_ stays -1, so IsListening() reports false and no thread is started.
    if (socket_ < 0) {
        return;
    }
    sockaddr_in address = {};
    // Port 0 in the zeroed address lets the system choose a free port, which getsockname reads
    // back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(socket_, SOMAXCONN) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(socket_);
        socket_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { AcceptUntilStopped(); });
}

BlackHoleServer::~BlackHoleServer() {
    // The accept loop sees stopping_ within one poll period, and the thread is joined before
    // connections_ is read here.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    // Accepted connections stay open until now, so clients keep a connection that never answers.
    for (const int connection : connections_) {
        ::close(connection);
    }
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

std::string BlackHoleServer::Url(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + "/";
}

void BlackHoleServer::AcceptUntilStopped() {
    while (!stopping_) {
        pollfd listening = {socket_, POLLIN, 0};
        // Timeouts and poll errors both go round the loop again to check stopping_.
        if (::poll(&listening, 1, kAcceptPollMs) <= 0) {
            continue;
        }
        const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            // Only this thread touches connections_ while it runs; accepted_ is atomic so tests
            // may read it meanwhile.
            connections_.push_back(connection);
            ++accepted_;
        }
    }
}
