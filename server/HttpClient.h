#pragma once

#include <string>

// The one place that speaks HTTP(S), on the libcurl easy interface. Every call makes its own
// transfer and blocks until it ends; calls on different threads may run at once. Results:
// the libcurl code (0, the libcurl error, -2 when no transfer could be made, -3 when a
// download's file cannot be opened) and the HTTP code (the status, -1 after a failed
// transfer, -2 and -3 as above).
//
// The server's certificate is always verified: against the system's authorities, or against
// "cacert.pem" in the current folder when useCaBundle is set, plus the authorities of the
// PEM file named by TRANZIO_CA_FILE when that is set.
class HttpClient final {
public:
    // The single object; the first use, from any number of threads at once, initialises
    // libcurl exactly once.
    static HttpClient& Instance();

    void Get(const std::string& url, int& curlCode, int& httpCode, std::string& response);
    void PostJson(const std::string& url, const std::string& json, int& curlCode,
                  int& httpCode, std::string& response);
    void DownloadFile(const std::string& url, const std::string& path, int& curlCode,
                      int& httpCode);
    std::string GetEffectiveUrl(const std::string& url, int& curlCode, int& httpCode);

    // Ends every transfer in progress within about a second and makes new ones fail at once
    // (libcurl's "aborted by callback"), so that the program can quit while a backend does
    // not answer. false lets transfers run again.
    static void AbortTransfers(bool abort);

    // A Get or PostJson body larger than this ends the transfer with libcurl's write error.
    static constexpr std::size_t kMaxResponseBytes = 16u << 20;

    bool useCaBundle = false;

private:
    HttpClient();
    ~HttpClient();
};

// The same calls on the single object.
void HttpGet(const std::string& url, int& curlCode, int& httpCode, std::string& response);
void HttpPostJson(const std::string& url, const std::string& json, int& curlCode,
                  int& httpCode, std::string& response);
void HttpDownloadFile(const std::string& url, const std::string& path, int& curlCode,
                      int& httpCode);
std::string HttpGetEffectiveUrl(const std::string& url, int& curlCode, int& httpCode);
