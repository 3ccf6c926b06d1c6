/*
 * Builds what backend requests share: a time stamp signed with the token, endpoint addresses, and
 * flat JSON bodies of string fields.
 */
#include "server/BackendRequest.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Util/AppInfo.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "Util/TimeUtil.h"

namespace BackendRequest {
namespace {

// With an explicit length, the writer emits the quotes and escapes quotes, backslashes and control
// characters; bad bytes are replaced first.
std::string JsonString(const std::string& text) {
    const std::string valid = StringUtil::ToValidUtf8(text);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

RequestStamp StampNow() { return StampAt(TimeUtil::NowStamp()); }

RequestStamp StampAt(const std::string& ctime) {
    return {ctime, OSUtil::GetStringMd5(Backend::Token() + ctime)};
}

std::string EndpointUrl(const std::string& endpoint) {
    const std::string base = Backend::BaseUrl();
    return base.empty() ? "" : base + "/" + endpoint;
}

std::string JsonBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body = "{";
    for (const auto& [name, value] : fields) {
        // A comma goes before every field but the first; the body holds only "{" until a field is
        // added.
        if (body.size() > 1) {
            body += ",";
        }
        body += JsonString(name) + ": " + JsonString(value);
    }
    return body + "}";
}

}  // namespace BackendRequest
