#pragma once

#include <string>
#include <utility>
#include <vector>

// What every backend request carries: the local time of the request and its signature, the
// upper-case MD5 of the access token followed by that time. The token itself is never sent.
struct RequestStamp {
    std::string ctime;  // "%Y%m%d_%H%M%S"
    std::string token;
};

namespace BackendRequest {

RequestStamp StampNow();
RequestStamp StampAt(const std::string& ctime);

// The base address, "/" and the endpoint; "" when this program talks to no backend.
std::string EndpointUrl(const std::string& endpoint);

// {"Name": "value","Name2": "value2"}: one space after each colon, none elsewhere. Values
// are escaped as JSON strings (bytes that are not UTF-8 become U+FFFD), so the body is
// valid JSON whatever they hold.
std::string JsonBody(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace BackendRequest
