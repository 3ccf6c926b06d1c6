// The one HTTP(S) client, against an HTTPS stand-in inside the test process: what each call
// returns and sends, its limits, the certificate checks and the abort switch.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "server/HttpClient.h"
#include "support/ConsoleCapture.h"
#include "support/FileBytes.h"
#include "support/StandInServer.h"

namespace {

// Drives the client's four calls against an HTTPS server running in this process, whose routes the
// shared fixture registers before each test. Table-driven suites reuse that fixture. One table
// passes each call through the same header, redirect, abort and protocol checks by function
// pointer. Others cover answered statuses, failures reported as text, the in-memory bound and
// which authorities are trusted. The abort switch and useCaBundle are process-wide, so TearDown
// resets both after every test. Verification cases also change the current folder and
// TRANZIO_CA_FILE, and restore both.
const std::string kJsonBody = R"({"ok":true})";
// The exact User-Agent value that identifying calls must send, compared byte for byte.
const std::string kUserAgent = "Tranzio_v1.0.1";

// Bytes of every value (NUL included) in an order that shows a shifted or partial copy.
std::string Bytes(std::size_t size) {
    // Deterministic, so a test can rebuild the expected body from its size alone. For example, i=0
    // gives 0, i=1 gives 131 and i=2 gives 262%256=6. The i/251 term makes byte 256 equal 1
    // instead of repeating byte 0.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 251) % 256);
    }
    return bytes;
}

// Tests compare the whole response string. This must therefore match the client's failure text
// exactly: the fixed prefix, libcurl's message for the code, then whatever body had arrived.
std::string FailureText(int curlCode, const std::string& partialBody) {
    return std::string("curl_easy_perform() failed:") +
           curl_easy_strerror(static_cast<CURLcode>(curlCode)) + ",response:" + partialBody;
}

// A port on 127.0.0.1 that refuses connections: bound once by the system's choice, then freed.
std::string RefusingUrl() {
    // sin_port stays zero from the value-initialisation, so bind lets the kernel pick a free port,
    // and getsockname reads it back. If any step fails, port 1 is used instead.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    const bool bound = probe >= 0 &&
                       ::bind(probe, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (probe >= 0) {
        ::close(probe);
    }
    // The socket was closed without listening, so a connection soon after is refused unless
    // another process takes the port meanwhile.
    return "https://127.0.0.1:" + std::to_string(bound ? ntohs(address.sin_port) : 1) + "/";
}

// Names each case of a table after its name field.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // gtest appends this to the test name, so every name in a table must be unique and made of
    // letters, digits and underscores.
    return info.param.name;
}

// Sets (or, with null, removes) an environment variable while it lives.
class ScopedEnvironment final {
public:
    // The old value and whether the variable existed are both recorded, so the destructor can tell
    // unset apart from set-to-empty.
    ScopedEnvironment(const char* name, const char* value)
        : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value != nullptr) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    // Puts back exactly the earlier state: the old value if one existed, otherwise no variable at
    // all.
    ~ScopedEnvironment() {
        if (wasSet_) {
            qputenv(name_, old_);
        } else {
            qunsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly over a newer value.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    // Only the pointer is stored, so the caller's string must outlive this object; the tests pass
    // literals.
    const char* name_;
    bool wasSet_;
    QByteArray old_;
};

// The stand-in with every route the tests use, trusted through TRANZIO_CA_FILE.
class HttpClientTest : public ::testing::Test {
protected:
    // Every route is registered before Start. TRANZIO_CA_FILE is pointed at the server's authority
    // only once the server runs, so ordinary tests pass certificate verification.
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        server_.Answer("/ok", 200, kJsonBody);
        server_.Answer("/missing", 404, "no such thing", "text/plain");
        server_.Answer("/empty", 200, "");
        server_.Answer("/broken", 500, "<html>internal error</html>", "text/html");
        // Sends the request body straight back, so a test can compare what the client sent with
        // what it got.
        server_.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.body, "application/json");
        });
        // The captured digits choose the body size, for example /bytes/1500 answers Bytes(1500).
        server_.Get(R"(/bytes/(\d+))",
                    [](const httplib::Request& request, httplib::Response& response) {
                        response.set_content(Bytes(std::stoul(request.matches[1].str())),
                                             "application/octet-stream");
                    });
        // The failure table expects exactly the first 500 of these 1000 bytes before the
        // connection drops.
        server_.DropConnection("/drop", Bytes(1000));
        // Fifteen seconds is longer than the ten-second wait the PostJson timeout test expects.
        server_.AnswerSlowly("/slow", std::chrono::seconds(15), 200, kJsonBody);
        server_.Redirect("/moved", "/ok");
        // A chain of 301 and then 307 ending at a 202 answer. The effective-URL test uses it to
        // expect three requests and the last URL.
        server_.Redirect("/first", "/second", 301);
        server_.Redirect("/second", "/third", 307);
        server_.Answer("/third", 202, "third");
        // These redirect to non-HTTP schemes, for the protocol test.
        server_.Redirect("/to-ftp", "ftp://127.0.0.1:21/file");
        server_.Redirect("/to-file", "file:///etc/hostname");
        ASSERT_TRUE(server_.Start());
        trust_.emplace("TRANZIO_CA_FILE", server_.CaFile().c_str());
    }

    // Resetting the shared switch and flag here keeps an abort or a bundle choice from leaking
    // into the next test.
    void TearDown() override {
        HttpClient::AbortTransfers(false);
        HttpClient::Instance().useCaBundle = false;
    }

    // InFolder("") yields the folder with a trailing slash, which CallDownloadFile then extends
    // with "/download".
    std::string InFolder(const std::string& name) const {
        return folder_.path().toStdString() + "/" + name;
    }

    QTemporaryDir folder_;
    StandInServer server_;
    // Optional, so the verification fixture can drop it and set the variable itself per case.
    std::optional<ScopedEnvironment> trust_;
};

// Each of the four calls, reduced to its codes; bodies go to a file in folder.
struct Outcome {
    int curlCode;
    int httpCode;
};

using Call = Outcome (*)(const std::string& url, const std::string& folder);

Outcome CallGet(const std::string& url, const std::string&) {
    Outcome outcome{};
    std::string response;
    // The body is discarded; only the two codes are compared here.
    HttpGet(url, outcome.curlCode, outcome.httpCode, response);
    return outcome;
}

Outcome CallPostJson(const std::string& url, const std::string&) {
    Outcome outcome{};
    std::string response;
    HttpPostJson(url, kJsonBody, outcome.curlCode, outcome.httpCode, response);
    return outcome;
}

Outcome CallDownloadFile(const std::string& url, const std::string& folder) {
    Outcome outcome{};
    // A double slash can appear in this path, which POSIX paths accept.
    HttpDownloadFile(url, folder + "/download", outcome.curlCode, outcome.httpCode);
    return outcome;
}

Outcome CallGetEffectiveUrl(const std::string& url, const std::string&) {
    Outcome outcome{};
    // Swallows what this call prints, which on failure is a fixed line, as a later test shows.
    ConsoleCapture console;
    HttpGetEffectiveUrl(url, outcome.curlCode, outcome.httpCode);
    return outcome;
}

struct CallCase {
    const char* name;
    Call call;
    const char* method;
    bool identifies;  // sends the JSON headers and the user agent
    // When false, the 302 answer itself is the call's result.
    bool followsRedirects;
};

// Makes gtest print a case by its name rather than its raw bytes.
void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

// PostJson is the only row that does not follow redirects, and GetEffectiveUrl is the only one
// that does not identify itself.
const CallCase kCalls[] = {
    {"Get", CallGet, "GET", true, true},
    {"PostJson", CallPostJson, "POST", true, false},
    {"DownloadFile", CallDownloadFile, "GET", true, true},
    {"GetEffectiveUrl", CallGetEffectiveUrl, "GET", false, true},
};

class HttpClientCall : public HttpClientTest, public ::testing::WithParamInterface<CallCase> {};

// Expecting exactly one request also rules out retries. A call that does not identify itself must
// send neither Content-Type nor User-Agent.
TEST_P(HttpClientCall, SendsItsMethodAndHeaders) {
    const CallCase& c = GetParam();
    const Outcome outcome = c.call(server_.Url("/ok"), InFolder(""));
    EXPECT_EQ(outcome.curlCode, 0);
    EXPECT_EQ(outcome.httpCode, 200);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].Header("Accept"), "*/*");
    EXPECT_EQ(requests[0].Header("Content-Type"), c.identifies ? "application/json" : "");
    EXPECT_EQ(requests[0].Header("User-Agent"), c.identifies ? kUserAgent : "");
}

// /moved redirects to /ok. Following it costs two requests and reports 200. Not following leaves a
// single request answered with 302.
TEST_P(HttpClientCall, FollowsRedirectsOrReportsThem) {
    const CallCase& c = GetParam();
    const Outcome outcome = c.call(server_.Url("/moved"), InFolder(""));
    EXPECT_EQ(outcome.curlCode, 0);
    EXPECT_EQ(outcome.httpCode, c.followsRedirects ? 200 : 302);
    EXPECT_EQ(server_.Requests().size(), c.followsRedirects ? 2u : 1u);
}

// Once aborted, a call fails before it sends anything; afterwards calls work again.
TEST_P(HttpClientCall, FailsAtOnceWhileTransfersAreAborted) {
    const CallCase& c = GetParam();
    // httpCode -1 together with an empty request log shows the call stopped before connecting.
    HttpClient::AbortTransfers(true);
    const Outcome aborted = c.call(server_.Url("/ok"), InFolder(""));
    EXPECT_EQ(aborted.curlCode, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(aborted.httpCode, -1);
    EXPECT_TRUE(server_.Requests().empty());

    // Clearing the switch inside the test shows the abort can be undone, not only in TearDown.
    HttpClient::AbortTransfers(false);
    const Outcome resumed = c.call(server_.Url("/ok"), InFolder(""));
    EXPECT_EQ(resumed.curlCode, 0);
    EXPECT_EQ(resumed.httpCode, 200);
}

// URLs come from the server: none may reach anything but HTTP(S), directly or redirected.
TEST_P(HttpClientCall, RefusesOtherProtocols) {
    // Two URLs name other schemes directly, and two reach them through a redirect from the server.
    const CallCase& c = GetParam();
    for (const std::string& url :
         {std::string("ftp://127.0.0.1:21/file"), std::string("file:///etc/hostname"),
          server_.Url("/to-ftp"), server_.Url("/to-file")}) {
        const Outcome outcome = c.call(url, InFolder(""));
        // rfind at position 0 tests for an https prefix. Only a call that does not follow
        // redirects sees the 302 from the server; direct non-HTTP URLs fail for every call.
        if (!c.followsRedirects && url.rfind("https", 0) == 0) {
            EXPECT_EQ(outcome.curlCode, 0) << url;  // the redirect itself is the answer
            EXPECT_EQ(outcome.httpCode, 302) << url;
        } else {
            EXPECT_EQ(outcome.curlCode, CURLE_UNSUPPORTED_PROTOCOL) << url;
            EXPECT_EQ(outcome.httpCode, -1) << url;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, HttpClientCall, ::testing::ValuesIn(kCalls), CaseName<CallCase>);

struct AnswerCase {
    const char* name;
    const char* path;
    int httpCode;
    std::string body;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class HttpClientAnswer : public HttpClientTest, public ::testing::WithParamInterface<AnswerCase> {};

// Any status the server answers is a completed transfer, its body the response.
TEST_P(HttpClientAnswer, GetAndPostJsonReturnStatusAndBody) {
    const AnswerCase& c = GetParam();
    // The -100 starting values show the call really wrote both outputs.
    int curlCode = -100;
    int httpCode = -100;
    std::string response;
    HttpGet(server_.Url(c.path), curlCode, httpCode, response);
    EXPECT_EQ(curlCode, 0);
    EXPECT_EQ(httpCode, c.httpCode);
    EXPECT_EQ(response, c.body);

    // The same variables are reused, so the checks below only pass if PostJson overwrites all
    // three.
    HttpPostJson(server_.Url(c.path), kJsonBody, curlCode, httpCode, response);
    EXPECT_EQ(curlCode, 0);
    EXPECT_EQ(httpCode, c.httpCode);
    EXPECT_EQ(response, c.body);
}

// 404 and 500 still give curlCode 0 with the body unchanged; an empty body stays empty.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpClientAnswer,
    ::testing::Values(AnswerCase{"ok", "/ok", 200, kJsonBody},
                      AnswerCase{"not_found_with_body", "/missing", 404, "no such thing"},
                      AnswerCase{"empty_body", "/empty", 200, ""},
                      AnswerCase{"server_error", "/broken", 500, "<html>internal error</html>"}),
    CaseName<AnswerCase>);

struct FailureCase {
    const char* name;
    std::string url;  // a path on the stand-in, a whole URL, or "" for a refusing port
    int curlCode;
    std::string partialBody;  // what arrived before the failure
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class HttpClientFailure : public HttpClientTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpClientFailure, GetReportsTheErrorAndWhatArrived) {
    const FailureCase& c = GetParam();
    const std::string url = c.url.empty()     ? RefusingUrl()
                            : c.url[0] == '/' ? server_.Url(c.url)
                                              : c.url;
    int curlCode = -100;
    int httpCode = -100;
    std::string response;
    HttpGet(url, curlCode, httpCode, response);
    EXPECT_EQ(curlCode, c.curlCode);
    // Every transport failure here reports httpCode -1 and leaves the failure text in response.
    EXPECT_EQ(httpCode, -1);
    EXPECT_EQ(response, FailureText(c.curlCode, c.partialBody));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, HttpClientFailure,
    ::testing::Values(FailureCase{"refused", "", CURLE_COULDNT_CONNECT, ""},
                      FailureCase{"dropped_mid_body", "/drop", CURLE_PARTIAL_FILE,
                                  Bytes(1000).substr(0, 500)},
                      FailureCase{"bad_url", "https://", CURLE_URL_MALFORMAT, ""}),
    CaseName<FailureCase>);

// The bound holds a body of exactly kMaxResponseBytes; one byte more is the write error,
// and no more than the bound is kept.
TEST_F(HttpClientTest, BodiesAreBoundedInMemory) {
    // Two requests bracket the bound: exactly bound bytes, then bound+1.
    const std::size_t bound = HttpClient::kMaxResponseBytes;
    int curlCode = -100;
    int httpCode = -100;
    std::string response;
    HttpGet(server_.Url("/bytes/" + std::to_string(bound)), curlCode, httpCode, response);
    EXPECT_EQ(curlCode, 0);
    EXPECT_EQ(httpCode, 200);
    // EXPECT_TRUE keeps a failure message to the given text instead of printing two very large
    // strings.
    EXPECT_TRUE(response == Bytes(bound)) << "a body of the bound's size was not kept whole";

    HttpGet(server_.Url("/bytes/" + std::to_string(bound + 1)), curlCode, httpCode, response);
    EXPECT_EQ(curlCode, CURLE_WRITE_ERROR);
    EXPECT_EQ(httpCode, -1);
    const std::string prefix = FailureText(CURLE_WRITE_ERROR, "");
    // ASSERT stops the test before substr when the prefix is absent; only the first 200 characters
    // are printed.
    ASSERT_EQ(response.compare(0, prefix.size(), prefix), 0) << response.substr(0, 200);
    const std::string kept = response.substr(prefix.size());
    // Writing stops somewhere at or below the bound, so any length up to it is accepted as long as
    // it is a true prefix of the body.
    EXPECT_LE(kept.size(), bound);
    EXPECT_TRUE(kept == Bytes(bound + 1).substr(0, kept.size())) << "the kept part differs";
}

TEST_F(HttpClientTest, PostJsonSendsExactlyTheJson) {
    // Non-ASCII text, escaped quotes, nesting, 100000 spaces and a trailing newline show nothing
    // is trimmed or re-encoded. Content-Length must equal the byte count, not the character count.
    const std::string json =
        R"({"name":"视频 \"one\"","list":[1,2,3],"empty":{}})" + std::string(100000, ' ') + "\n";
    int curlCode = -100;
    int httpCode = -100;
    std::string response;
    HttpPostJson(server_.Url("/echo"), json, curlCode, httpCode, response);
    EXPECT_EQ(curlCode, 0);
    EXPECT_EQ(httpCode, 200);
    EXPECT_EQ(response, json);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, json);
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].Header("Content-Length"), std::to_string(json.size()));
}

// Takes ten seconds: PostJson waits no longer than that for an answer.
TEST_F(HttpClientTest, PostJsonGivesUpOnASlowServer) {
    int curlCode = -100;
    int httpCode = -100;
    std::string response;
    // /slow answers after 15 seconds, so the call must end with a timeout and no partial body.
    HttpPostJson(server_.Url("/slow"), kJsonBody, curlCode, httpCode, response);
    EXPECT_EQ(curlCode, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(httpCode, -1);
    EXPECT_EQ(response, FailureText(CURLE_OPERATION_TIMEDOUT, ""));
}

// Downloads are not bound like bodies in memory: every byte reaches the file.
TEST_F(HttpClientTest, DownloadFileWritesEveryByte) {
    // 4096 bytes past the in-memory bound, so a download limited like bodies would come up short.
    const std::size_t size = HttpClient::kMaxResponseBytes + 4096;
    const std::string path = InFolder("video.bin");
    // The old contents differ from the body's first bytes, so any old bytes left at the front
    // would fail the comparison.
    WriteBytes(path, "old contents, longer than nothing");
    int curlCode = -100;
    int httpCode = -100;
    HttpDownloadFile(server_.Url("/bytes/" + std::to_string(size)), path, curlCode, httpCode);
    EXPECT_EQ(curlCode, 0);
    EXPECT_EQ(httpCode, 200);
    EXPECT_TRUE(ReadBytes(path) == Bytes(size)) << "the file differs from the body";
}

TEST_F(HttpClientTest, DownloadFileIntoAMissingFolderSendsNothing) {
    int curlCode = -100;
    int httpCode = -100;
    HttpDownloadFile(server_.Url("/ok"), InFolder("no-such-folder/file"), curlCode, httpCode);
    // -3 in both codes and an empty request log show the file is opened before any transfer
    // starts.
    EXPECT_EQ(curlCode, -3);
    EXPECT_EQ(httpCode, -3);
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpClientTest, GetEffectiveUrlGivesTheLastUrlOfARedirectChain) {
    int curlCode = -100;
    int httpCode = -100;
    ConsoleCapture console;
    // /first, /second and /third make three requests; the returned URL is the last one and nothing
    // is printed on success.
    EXPECT_EQ(HttpGetEffectiveUrl(server_.Url("/first"), curlCode, httpCode),
              server_.Url("/third"));
    EXPECT_EQ(curlCode, 0);
    EXPECT_EQ(httpCode, 202);
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(server_.Requests().size(), 3u);
}

TEST_F(HttpClientTest, GetEffectiveUrlFailureIsEmptyAndSaid) {
    int curlCode = -100;
    int httpCode = -100;
    ConsoleCapture console;
    // On failure the URL is empty, and the one line printed is checked below.
    EXPECT_EQ(HttpGetEffectiveUrl(RefusingUrl(), curlCode, httpCode), "");
    EXPECT_EQ(curlCode, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(httpCode, -1);
    EXPECT_EQ(console.Text(), "res is not CURLE_OK\n");
}

// Many threads at once, under the thread sanitizer too: each call has its own handle.
TEST_F(HttpClientTest, ConcurrentCallsKeepTheirOwnAnswers) {
    constexpr int kThreads = 8;
    constexpr int kCallsEach = 20;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCallsEach; ++i) {
                // Each thread and call asks for a distinct size, for example thread 3, call 7 asks
                // for 3007 bytes, so a swapped answer shows up as a wrong body.
                const std::size_t size = static_cast<std::size_t>(t * 1000 + i);
                int curlCode = -100;
                int httpCode = -100;
                std::string response;
                HttpGet(server_.Url("/bytes/" + std::to_string(size)), curlCode, httpCode,
                        response);
                if (curlCode != 0 || httpCode != 200 || response != Bytes(size)) {
                    // An atomic counter keeps the threads' increments from racing; the result is
                    // checked once all threads have joined.
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // Every one of the 160 calls must have reached the server.
    EXPECT_EQ(server_.Requests().size(), static_cast<std::size_t>(kThreads * kCallsEach));
}

// A transfer to a server that never answers ends soon after the abort, whether it waits
// in the TLS handshake or for the answer to its request.
class HttpClientAbort : public HttpClientTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HttpClientAbort, EndsATransferThatGetsNoAnswer) {
    BlackHoleServer blackHole;
    ASSERT_TRUE(blackHole.IsListening());
    // The call runs on its own thread so this thread can flip the abort switch while the call
    // waits.
    auto call = std::async(std::launch::async, [&] {
        int curlCode = -100;
        int httpCode = -100;
        std::string response;
        HttpGet(blackHole.Url(GetParam()), curlCode, httpCode, response);
        return std::make_tuple(curlCode, httpCode, response);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms for up to ten seconds until the connection is accepted. That way the abort
    // lands during the transfer rather than before it starts.
    while (blackHole.AcceptedConnections() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(blackHole.AcceptedConnections(), 0);

    HttpClient::AbortTransfers(true);
    // Far beyond the second libcurl takes, far below the thousand of the timeout.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [curlCode, httpCode, response] = call.get();
    EXPECT_EQ(curlCode, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(httpCode, -1);
    EXPECT_EQ(response, FailureText(CURLE_ABORTED_BY_CALLBACK, ""));
}

INSTANTIATE_TEST_SUITE_P(Schemes, HttpClientAbort, ::testing::Values("https", "http"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Names the two cases "https" and "http".
                             return std::string(info.param);
                         });

// None means the variable is unset or no cacert.pem exists, and EmptyName sets the variable to "".
// Missing names an absent file, and Garbled a PEM file whose body is not base64. Other names an
// unrelated authority.
enum class Authority { None, Server, Other, Garbled, Missing, EmptyName };

struct VerificationCase {
    const char* name;
    Authority caFileVariable;  // what TRANZIO_CA_FILE names
    Authority cacertPem;       // what "cacert.pem" in the current folder holds
    bool useCaBundle;
    int curlCode;
};

void PrintTo(const VerificationCase& c, std::ostream* os) {
    *os << c.name;
}

class HttpClientVerification : public HttpClientTest,
                               public ::testing::WithParamInterface<VerificationCase> {
protected:
    // Dropping trust_ restores TRANZIO_CA_FILE to its state before the fixture. Moving into the
    // temporary folder makes the relative "cacert.pem" land there.
    void SetUp() override {
        HttpClientTest::SetUp();
        trust_.reset();
        ASSERT_FALSE(other_.caFile.empty());
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    }
    void TearDown() override {
        // The starting folder is restored before the base TearDown, so later tests see the
        // original folder.
        ASSERT_TRUE(QDir::setCurrent(startFolder_));
        HttpClientTest::TearDown();
    }

    // A file holding the authority, or "" for none.
    std::string FileOf(Authority authority) {
        switch (authority) {
            case Authority::Server:
                return server_.CaFile();
            case Authority::Other:
                return other_.caFile;
            case Authority::Garbled:
                WriteBytes(InFolder("garbled.pem"),
                           "-----BEGIN CERTIFICATE-----\nnot base64 at all!\n"
                           "-----END CERTIFICATE-----\n");
                return InFolder("garbled.pem");
            case Authority::Missing:
                return InFolder("no-such.pem");
            // Both return "". The caller still tells them apart: None unsets the variable, while
            // EmptyName sets it to "".
            case Authority::None:
            case Authority::EmptyName:
                break;
        }
        return "";
    }

    // Member initialisers run before SetUp, so this records the folder before the chdir. other_
    // can use InFolder because the base's folder_ is built first.
    const QString startFolder_ = QDir::currentPath();
    const TestCertificates other_ = MakeTestCertificates(InFolder("other"));
};

TEST_P(HttpClientVerification, TrustsOnlyTheNamedAuthorities) {
    const VerificationCase& c = GetParam();
    const std::string variable = FileOf(c.caFileVariable);
    const ScopedEnvironment environment(
        "TRANZIO_CA_FILE", c.caFileVariable == Authority::None ? nullptr : variable.c_str());
    // Copied by content into the current, temporary folder, so the file exists only for this case.
    if (c.cacertPem != Authority::None) {
        WriteBytes("cacert.pem", ReadBytes(FileOf(c.cacertPem)));
    }
    HttpClient::Instance().useCaBundle = c.useCaBundle;

    int curlCode = -100;
    int httpCode = -100;
    std::string response;
    HttpGet(server_.Url("/ok"), curlCode, httpCode, response);
    EXPECT_EQ(curlCode, c.curlCode) << response;
    EXPECT_EQ(httpCode, c.curlCode == 0 ? 200 : -1);
    // A failed verification ends in the handshake, so no request reaches the server.
    EXPECT_EQ(server_.Requests().size(), c.curlCode == 0 ? 1u : 0u);
}

constexpr int kUntrusted = CURLE_PEER_FAILED_VERIFICATION;
constexpr int kBadCaFile = CURLE_SSL_CACERT_BADFILE;

// An empty variable behaves like an unset one (untrusted), while a missing or garbled file is a
// bad CA file. The bundle is read only when useCaBundle is set, and with the variable naming the
// server's authority the call succeeds despite a bundle of another.
INSTANTIATE_TEST_SUITE_P(
    Authorities, HttpClientVerification,
    ::testing::Values(
        VerificationCase{"system_store_alone", Authority::None, Authority::None, false, kUntrusted},
        VerificationCase{"variable_names_its_authority", Authority::Server, Authority::None, false,
                         0},
        VerificationCase{"variable_names_another_authority", Authority::Other, Authority::None,
                         false, kUntrusted},
        VerificationCase{"variable_empty", Authority::EmptyName, Authority::None, false,
                         kUntrusted},
        VerificationCase{"variable_names_a_missing_file", Authority::Missing, Authority::None,
                         false, kBadCaFile},
        VerificationCase{"variable_names_a_garbled_file", Authority::Garbled, Authority::None,
                         false, kBadCaFile},
        VerificationCase{"bundle_holds_its_authority", Authority::None, Authority::Server, true, 0},
        VerificationCase{"bundle_present_but_unused", Authority::None, Authority::Server, false,
                         kUntrusted},
        VerificationCase{"bundle_of_another_plus_variable", Authority::Server, Authority::Other,
                         true, 0},
        VerificationCase{"bundle_of_another_alone", Authority::None, Authority::Other, true,
                         kUntrusted},
        VerificationCase{"bundle_missing", Authority::None, Authority::None, true, kBadCaFile}),
    CaseName<VerificationCase>);

}  // namespace
