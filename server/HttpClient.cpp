#include "server/HttpClient.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

std::atomic<bool> transfersAborted{false};

constexpr int kNoTransfer = -2;
constexpr int kFileNotOpened = -3;
constexpr int kFailedTransferStatus = -1;

constexpr char kUserAgent[] = "Tranzio_v1.0.1";
// URLs come from the backend: nothing but HTTP(S) may be reached through them.
constexpr char kAllowedProtocols[] = "http,https";
constexpr long kMaxRedirects = 10;
constexpr long kGetTimeoutSeconds = 1000;
constexpr long kPostTimeoutSeconds = 10;
constexpr long kDownloadTimeoutSeconds = 1800;
constexpr long kNoTimeout = 0;

// What sets the calls apart; every transfer shares the rest.
struct TransferOptions {
    bool identifies = true;  // the JSON headers and the user agent
    bool followsRedirects = true;
    long timeoutSeconds = kNoTimeout;
    const std::string* postBody = nullptr;  // POST this; GET when null
    curl_write_callback writer = nullptr;
    void* writeTarget = nullptr;
    std::string* effectiveUrl = nullptr;  // filled after a completed transfer when set
};

struct TransferResult {
    int curlCode;
    int httpCode;
};

std::size_t KeepBoundedBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto& body = *static_cast<std::string*>(target);
    const std::size_t bytes = size * count;
    if (bytes > HttpClient::kMaxResponseBytes - body.size()) {
        return 0;  // libcurl ends the transfer with its write error
    }
    body.append(data, bytes);
    return bytes;
}

std::size_t WriteToFile(char* data, std::size_t size, std::size_t count, void* target) {
    return std::fwrite(data, 1, size * count, static_cast<std::FILE*>(target));
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// libcurl calls this at least once a second, data or not, in every phase of a transfer.
int StopWhenAborted(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return transfersAborted.load() ? 1 : 0;
}

// Adds the authorities of a PEM file to those the connection already trusts. A file that
// cannot be opened, does not parse or holds no certificate fails the transfer with libcurl's
// "problem with the CA cert" error, rather than leaving its authorities silently out.
CURLcode TrustExtraAuthorities(CURL*, void* sslContext, void* pemPath) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    BIO* file = BIO_new_file(static_cast<const char*>(pemPath), "r");
    STACK_OF(X509_INFO)* items =
        file != nullptr ? PEM_X509_INFO_read_bio(file, nullptr, nullptr, nullptr) : nullptr;
    bool added = false;
    bool failed = store == nullptr || items == nullptr;
    for (int i = 0; !failed && i < sk_X509_INFO_num(items); ++i) {
        X509* certificate = sk_X509_INFO_value(items, i)->x509;
        if (certificate != nullptr) {
            failed = X509_STORE_add_cert(store, certificate) != 1;
            added = true;
        }
    }
    sk_X509_INFO_pop_free(items, X509_INFO_free);
    BIO_free(file);
    // Left on this thread's queue, OpenSSL's errors would be taken for those of the transfer.
    ERR_clear_error();
    return added && !failed ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// Sets options until one fails; that failure is then the transfer's result.
class OptionSetter final {
public:
    explicit OptionSetter(CURL* handle) : handle_(handle) {}

    template <typename Value>
    void operator()(CURLoption option, Value value) {
        if (result_ == CURLE_OK) {
            result_ = curl_easy_setopt(handle_, option, value);
        }
    }

    CURLcode Result() const { return result_; }

private:
    CURL* handle_;
    CURLcode result_ = CURLE_OK;
};

// Options every transfer carries: certificate checks, protocols, abort, signals.
void SetCommonOptions(OptionSetter& set, const std::string& url, bool useCaBundle,
                      const std::string& extraAuthorities) {
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: calls run on many threads
    set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (useCaBundle) {
        set(CURLOPT_CAINFO, "cacert.pem");
    }
    if (!extraAuthorities.empty()) {
        set(CURLOPT_SSL_CTX_FUNCTION, TrustExtraAuthorities);
        set(CURLOPT_SSL_CTX_DATA, static_cast<const void*>(extraAuthorities.c_str()));
    }
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, StopWhenAborted);
}

void SetRequestOptions(OptionSetter& set, const TransferOptions& options, curl_slist* headers) {
    if (options.identifies) {
        set(CURLOPT_HTTPHEADER, headers);
        set(CURLOPT_USERAGENT, kUserAgent);
    }
    if (options.postBody != nullptr) {
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(options.postBody->size()));
        set(CURLOPT_POSTFIELDS, options.postBody->data());
    }
    if (options.followsRedirects) {
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, kMaxRedirects);
    }
    if (options.timeoutSeconds != kNoTimeout) {
        set(CURLOPT_TIMEOUT, options.timeoutSeconds);
    }
    set(CURLOPT_WRITEFUNCTION, options.writer);
    set(CURLOPT_WRITEDATA, options.writeTarget);
}

curl_slist* JsonHeaders() {
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (headers == nullptr) {
        return nullptr;
    }
    curl_slist* both = curl_slist_append(headers, "Accept: */*");
    if (both == nullptr) {
        curl_slist_free_all(headers);
    }
    return both;
}

// Read per call so that a change of the variable counts from the next transfer on.
std::string ExtraAuthoritiesFile() {
    const char* path = std::getenv("TRANZIO_CA_FILE");
    return path != nullptr ? path : "";
}

TransferResult Transfer(const std::string& url, const TransferOptions& options, bool useCaBundle) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                               &curl_easy_cleanup);
    if (!handle) {
        return {kNoTransfer, kNoTransfer};
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
        options.identifies ? JsonHeaders() : nullptr, &curl_slist_free_all);
    const std::string extraAuthorities = ExtraAuthoritiesFile();

    OptionSetter set(handle.get());
    SetCommonOptions(set, url, useCaBundle, extraAuthorities);
    SetRequestOptions(set, options, headers.get());
    CURLcode code = set.Result();
    if (code == CURLE_OK && options.identifies && !headers) {
        code = CURLE_OUT_OF_MEMORY;
    }
    if (code == CURLE_OK) {
        code =
            transfersAborted.load() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(handle.get());
    }
    if (code != CURLE_OK) {
        return {static_cast<int>(code), kFailedTransferStatus};
    }

    long status = 0;
    if (curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        status = 0;
    }
    if (options.effectiveUrl != nullptr) {
        char* effectiveUrl = nullptr;
        if (curl_easy_getinfo(handle.get(), CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK &&
            effectiveUrl != nullptr) {
            *options.effectiveUrl = effectiveUrl;
        }
    }
    return {CURLE_OK, static_cast<int>(status)};
}

std::string ResponseText(int curlCode, const std::string& body) {
    if (curlCode == kNoTransfer) {
        return "curl_easy_init failed.";
    }
    if (curlCode != CURLE_OK) {
        return std::string("curl_easy_perform() failed:") +
               curl_easy_strerror(static_cast<CURLcode>(curlCode)) + ",response:" + body;
    }
    return body;
}

}  // namespace

HttpClient& HttpClient::Instance() {
    static HttpClient instance;
    return instance;
}

HttpClient::HttpClient() {
    // A failure here shows at every call: curl_easy_init then fails, and calls report -2.
    static_cast<void>(curl_global_init(CURL_GLOBAL_ALL));
}

HttpClient::~HttpClient() {
    curl_global_cleanup();
}

void HttpClient::AbortTransfers(bool abort) {
    transfersAborted.store(abort);
}

namespace {

// Get and PostJson: the body kept in memory, within the bound.
void TransferToMemory(const std::string& url, TransferOptions options, bool useCaBundle,
                      int& curlCode, int& httpCode, std::string& response) {
    std::string body;
    options.writer = KeepBoundedBody;
    options.writeTarget = &body;
    const TransferResult result = Transfer(url, options, useCaBundle);
    curlCode = result.curlCode;
    httpCode = result.httpCode;
    response = ResponseText(result.curlCode, body);
}

}  // namespace

void HttpClient::Get(const std::string& url, int& curlCode, int& httpCode, std::string& response) {
    TransferOptions options;
    options.timeoutSeconds = kGetTimeoutSeconds;
    TransferToMemory(url, options, useCaBundle, curlCode, httpCode, response);
}

void HttpClient::PostJson(const std::string& url, const std::string& json, int& curlCode,
                          int& httpCode, std::string& response) {
    TransferOptions options;
    options.followsRedirects = false;
    options.timeoutSeconds = kPostTimeoutSeconds;
    options.postBody = &json;
    TransferToMemory(url, options, useCaBundle, curlCode, httpCode, response);
}

void HttpClient::DownloadFile(const std::string& url, const std::string& path, int& curlCode,
                              int& httpCode) {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "wb"),
                                                            &std::fclose);
    if (!file) {
        curlCode = kFileNotOpened;
        httpCode = kFileNotOpened;
        return;
    }
    TransferOptions options;
    options.timeoutSeconds = kDownloadTimeoutSeconds;
    options.writer = WriteToFile;
    options.writeTarget = file.get();
    TransferResult result = Transfer(url, options, useCaBundle);
    // The last bytes reach the disk only here: a failure to flush them fails the download.
    if (std::fclose(file.release()) != 0 && result.curlCode == CURLE_OK) {
        result = {CURLE_WRITE_ERROR, kFailedTransferStatus};
    }
    curlCode = result.curlCode;
    httpCode = result.httpCode;
}

std::string HttpClient::GetEffectiveUrl(const std::string& url, int& curlCode, int& httpCode) {
    std::string effectiveUrl;
    TransferOptions options;
    options.identifies = false;
    options.writer = Discard;
    options.effectiveUrl = &effectiveUrl;
    const TransferResult result = Transfer(url, options, useCaBundle);
    curlCode = result.curlCode;
    httpCode = result.httpCode;
    if (result.curlCode != CURLE_OK) {
        std::cout << "res is not CURLE_OK" << std::endl;
    }
    return effectiveUrl;
}

void HttpGet(const std::string& url, int& curlCode, int& httpCode, std::string& response) {
    HttpClient::Instance().Get(url, curlCode, httpCode, response);
}

void HttpPostJson(const std::string& url, const std::string& json, int& curlCode, int& httpCode,
                  std::string& response) {
    HttpClient::Instance().PostJson(url, json, curlCode, httpCode, response);
}

void HttpDownloadFile(const std::string& url, const std::string& path, int& curlCode,
                      int& httpCode) {
    HttpClient::Instance().DownloadFile(url, path, curlCode, httpCode);
}

std::string HttpGetEffectiveUrl(const std::string& url, int& curlCode, int& httpCode) {
    return HttpClient::Instance().GetEffectiveUrl(url, curlCode, httpCode);
}
