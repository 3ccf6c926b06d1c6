#pragma once

#include <map>
#include <optional>
#include <string>

// A GET whose answer is a JSON object, logged as the backend and sign-in clients log their
// requests: "<who>, ret_curl_code:C,ret_http_code:H" (a debug build adds the answer), then,
// after a failure, "<who>, ... , <method> failed!". who is "Class::method".
// The answer's string members; nullopt after a failed transfer, a status other than 200 or
// an answer that is not JSON.
std::optional<std::map<std::string, std::string>> GetJsonMembers(const std::string& who,
                                                                 const std::string& url);
