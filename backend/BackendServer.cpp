/*
 * Answers the backend's HTTPS routes with httplib and writes every reply as a flat JSON object of
 * string members. InstallRoutes binds getSSC, one POST per report kind and file downloads under
 * kBasePath, each handler holding the shared BackendContext by reference. getSSC and reports both
 * go through Passes, which turns the RequestCheck verdict into an HTTP reply before any
 * configuration is read or report stored. Error, exception and logger hooks give httplib's own
 * refusals a JSON body and write one escaped line per request through LogLine.
 */
#include "backend/BackendServer.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <ctime>
#include <exception>

#include "backend/FileDownloads.h"
#include "backend/ReportBody.h"
#include "backend/ReportKinds.h"
#include "backend/RequestCheck.h"
#include "backend/LogLine.h"

namespace TranzioBackend {

namespace {

using httplib::Request;
using httplib::Response;
using Members = std::vector<std::pair<std::string, std::string>>;

// Longest text a log line keeps of a path.
constexpr std::size_t kMaxLoggedPath = 256;

// Every value is written as a JSON string, so configuration numbers and booleans arrive quoted, as
// "12". Member order follows the vector.
void ReplyJson(Response& response, int status, const Members& members) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [name, value] : members) {
        writer.String(name.data(), static_cast<rapidjson::SizeType>(name.size()));
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    response.status = status;
    response.set_content(buffer.GetString(), buffer.GetSize(), "application/json; charset=utf-8");
}

void Reply(Response& response, int status, const std::string& code, const std::string& msg) {
    ReplyJson(response, status, {{"code", code}, {"msg", msg}});
}

void ReplySuccess(Response& response) {
    ReplyJson(response, 200, {{"code", "success"}});
}

// Answers a failed check and returns false; true when the request passed.
bool Passes(const BackendContext& context, const std::string& ctime, const std::string& token,
            Response& response) {
    // The clock is read per request, so the window is measured from the moment of checking.
    switch (RequestCheck::Check(context.accessToken, ctime, token, std::time(nullptr),
                                context.ctimeWindowSeconds)) {
        case RequestCheck::Verdict::Accepted:
            return true;
        case RequestCheck::Verdict::BadCTime:
            Reply(response, 400, "bad_request", "CTime is not a date and time YYYYMMDD_HHMMSS");
            return false;
        case RequestCheck::Verdict::TokenInvalid:
            Reply(response, 403, "token_invalid", "Token does not match");
            return false;
        case RequestCheck::Verdict::CTimeStale:
            Reply(response, 403, "ctime_stale",
                  "CTime is too far from the server's time in every time zone");
            return false;
    }
    // Reached only for a verdict outside the four cases, which is then treated as a failed check.
    return false;
}

void GetSsc(const BackendContext& context, const Request& request, Response& response) {
    // DeviceID is required and bounded here, but its value is not used further by this handler.
    for (const char* name : {"CTime", "Token", "DeviceID"}) {
        if (!request.has_param(name) ||
            request.get_param_value(name).size() > ReportKinds::kMaxFieldBytes) {
            Reply(response, 400, "bad_request",
                  std::string("parameter ") + name + " is missing or too long");
            return;
        }
    }
    if (!Passes(context, request.get_param_value("CTime"), request.get_param_value("Token"),
                response)) {
        return;
    }
    // The configuration members follow "code"; ParseConfig drops any "code" member of the file, so
    // the key appears once.
    Members answer = {{"code", "success"}};
    // Current may reread a changed file; the shared pointer keeps this snapshot alive even if
    // another request replaces it meanwhile.
    const std::shared_ptr<const ConfigValues> config = context.config->Current();
    answer.insert(answer.end(), config->begin(), config->end());
    ReplyJson(response, 200, answer);
}

void PostReport(const BackendContext& context, const ReportKind& kind, const Request& request,
                Response& response) {
    std::string error;
    const std::optional<Report> report = ReadReport(request.body, kind, error);
    if (!report) {
        Reply(response, 400, "bad_request", error);
        return;
    }
    // The first report value is checked as the CTime, and only a passing request reaches the
    // store, so a refused report is never written.
    if (!Passes(context, report->values.front(), report->token, response)) {
        return;
    }
    if (!context.store->Add(kind, request.remote_addr, report->values)) {
        Reply(response, 500, "storage_failed", "the report could not be stored");
        return;
    }
    ReplySuccess(response);
}

// Control bytes escaped and the length bounded, so that a request's path keeps the log to
// one line each.
std::string Printable(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string printable;
    // Only the first kMaxLoggedPath bytes are kept, with "..." marking a cut. A newline becomes
    // "\x0a", and the backslash is escaped too, so a literal "\x0a" in a path logs as "\x5cx0a"
    // and cannot pass for an escaped byte.
    for (const char c : text.substr(0, kMaxLoggedPath)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || byte == '\\') {
            printable += "\\x";
            printable += kHex[byte >> 4];
            printable += kHex[byte & 0x0f];
        } else {
            printable += c;
        }
    }
    return text.size() > kMaxLoggedPath ? printable + "..." : printable;
}

// The code and text of a refusal that httplib makes itself.
std::pair<std::string, std::string> RefusalOf(int status) {
    switch (status) {
        case 400:
            return {"bad_request", "the request cannot be read"};
        case 404:
            return {"not_found", "no such endpoint"};
        case 413:
            return {"payload_too_large",
                    "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes"};
        default:
            if (status >= 500) {
                return {"server_error", "the request could not be handled"};
            }
            return {"request_refused", "the request is refused"};
    }
}

}  // namespace

void InstallRoutes(httplib::Server& server, const BackendContext& context) {
    const std::string base = kBasePath;
    // Bodies above kMaxBodyBytes are refused by httplib with 413, which the error handler below
    // words as payload_too_large.
    server.set_payload_max_length(kMaxBodyBytes);
    server.Get(base + "/getSSC", [&context](const Request& request, Response& response) {
        GetSsc(context, request, response);
    });
    // Each lambda copies the kind pointer, so every route keeps its own kind after the loop moves
    // on.
    for (const ReportKind* kind : {&ReportKinds::AppStart(), &ReportKinds::AppLogs()}) {
        server.Post(base + "/" + kind->endpoint,
                    [&context, kind](const Request& request, Response& response) {
                        PostReport(context, *kind, request, response);
                    });
    }
    // One path segment: "/" (even as %2F, decoded before routing) never matches.
    server.Get(base + "/files/([^/]+)", [&context](const Request& request, Response& response) {
        // Every failure of ServeFile, whether a refused name or a missing or non-regular file,
        // gets the same 404, so the reply does not tell them apart.
        if (!ServeFile(context.filesDir, request.matches[1].str(), response)) {
            Reply(response, 404, "not_found", "no such file");
        }
    });
    // httplib's own refusals (no route, body too large, unreadable request) get a JSON body too.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const Request&, Response& response) {
            // A body already written, such as the handlers' own JSON 400 and 404 replies, is kept;
            // only empty bodies get the code and text from RefusalOf.
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const auto [code, msg] = RefusalOf(response.status);
            Reply(response, response.status, code, msg);
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const Request& request, Response& response, std::exception_ptr thrown) {
            // A thrown value that is not a std::exception keeps this text.
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(thrown);
            } catch (const std::exception& exception) {
                what = exception.what();
            } catch (...) {
            }
            LogLine("handling " + Printable(request.path) + " failed: " + what);
            Reply(response, 500, "server_error", "the request could not be handled");
        });
    // The path alone: the query holds the Token, which never reaches the log.
    server.set_logger([](const Request& request, const Response& response) {
        // Method and path pass through Printable because both come from the client, keeping each
        // request to one log line.
        LogLine(request.remote_addr + " " + Printable(request.method) + " " +
                Printable(request.path) + " " + std::to_string(response.status));
    });
}

}  // namespace TranzioBackend
