/*
 * Runs a GET through HttpGet and logs its codes. A 200 answer that parses as JSON is turned into a
 * map of its members; any other outcome is logged and gives nullopt.
 */
#include "server/JsonRequest.h"

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/SimpleJson.h"
#include "Util/StringUtil.h"
#include "server/HttpClient.h"

std::optional<std::map<std::string, std::string>> GetJsonMembers(const std::string& who,
                                                                 const std::string& url) {
    // The method name is what follows the last "::": "ServerLog::GetSSC" gives "GetSSC", and a who
    // without "::" is used whole.
    const std::size_t colons = who.rfind("::");
    const std::string method = colons == std::string::npos ? who : who.substr(colons + 2);
    int curlCode = -2;
    int httpCode = -2;
    std::string response;
    HttpGet(url, curlCode, httpCode, response);
    LogUtil::Info(who + ", ret_curl_code:" + std::to_string(curlCode) + ",ret_http_code:" +
                  std::to_string(httpCode) +
                  (AppInfo::DebugMode() ? ",ret_response:" + StringUtil::EscapeControls(response)
                                        : ""));
    // Any curl code other than 0 fails, and so does any status other than 200, including other 2xx
    // successes.
    if (curlCode != 0 || httpCode != 200) {
        LogUtil::Info(who + ", curl_code is not 0 or http_code is not 200, " + method +
                      " failed!");
        return std::nullopt;
    }
    if (!SimpleJson::IsValid(response)) {
        LogUtil::Info(who + ", http response is not json format, " + method + " failed!");
        return std::nullopt;
    }
    return SimpleJson::ToMap(response);
}
