#include "server/CaiHongLogin.h"

#include <QByteArray>
#include <QUrl>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/StringUtil.h"
#include "server/HttpClient.h"
#include "server/JsonRequest.h"

namespace {

void Info(const std::string& text) {
    LogUtil::Info(text);
}

// Addresses (which carry the app key) and answers stay out of users' logs; a debug build
// logs them, with the service's control characters escaped.
std::string DebugOnly(const std::string& text) {
    return AppInfo::DebugMode() ? StringUtil::EscapeControls(text) : "";
}

std::string Status(int curlCode, int httpCode) {
    return "ret_curl_code:" + std::to_string(curlCode) +
           ",ret_http_code:" + std::to_string(httpCode);
}

// The parameters every request to the service carries.
std::string Credentials(const std::string& kind) {
    return "&appid=" + CaiHongLogin::GetLoginAppId() + "&appkey=" + CaiHongLogin::GetLoginAppKey() +
           "&type=" + kind;
}

// A code taken from a browser address is encoded, so that an "&" or "#" in it cannot add
// parameters to the request or cut it short.
std::string UrlParameter(const std::string& value) {
    return QUrl::toPercentEncoding(QByteArray::fromStdString(value)).toStdString();
}

std::string WithoutScheme(const std::string& site) {
    const std::string scheme = "https://";
    return StringUtil::StartsWith(site, scheme) ? site.substr(scheme.size()) : site;
}

}  // namespace

std::string CaiHongLogin::Get_connect_url_step1(const std::string& kind) {
    const std::string url = GetLoginSite() + "/connect.php?act=login" + Credentials(kind) +
                            "&redirect_uri=" + GetLoginRedirectUrl();
    Info(AppInfo::DebugMode()
             ? "CaiHongLogin::Get_connect_url_step1, connect_url:" + StringUtil::EscapeControls(url)
             : "CaiHongLogin::Get_connect_url_step1, connect_url generated.");
    return url;
}

std::string CaiHongLogin::Get_jump_url_step2(const std::string& connectUrl) {
    if (connectUrl.empty()) {
        return "";
    }
    const auto members = GetJsonMembers("CaiHongLogin::Get_jump_url_step2", connectUrl);
    if (!members) {
        return "";
    }
    const auto qrcode = members->find("qrcode");
    if (qrcode == members->end()) {
        Info(
            "CaiHongLogin::Get_jump_url_step2, http response has no qrcode, "
            "Get_jump_url_step2 failed!");
        return "";
    }
    return qrcode->second;
}

std::string CaiHongLogin::Get_jump_url_effective_step2(const std::string& url) {
    int curlCode = -2;
    int httpCode = -2;
    const std::string effectiveUrl = HttpGetEffectiveUrl(url, curlCode, httpCode);
    Info("CaiHongLogin::Get_jump_url_effective_step2, " + Status(curlCode, httpCode) +
         ",effective_url:" + DebugOnly(effectiveUrl));
    // Only the address counts: the page at the end of the redirects need not answer 200.
    if (curlCode != 0) {
        Info(
            "CaiHongLogin::Get_jump_url_effective_step2, curl_code is not 0 or http_code is "
            "not 200, Get_jump_url_effective_step2 failed!");
        return "";
    }
    return effectiveUrl;
}

std::string CaiHongLogin::ExtractAuthCode(const std::string& url) {
    const std::string marker = "code=";
    const std::size_t found = url.find(marker);
    if (found == std::string::npos) {
        return "";
    }
    const std::size_t begin = found + marker.size();
    const std::size_t end = url.find('&', begin);
    return url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::map<std::string, std::string> CaiHongLogin::Get_Wx_UserInfo_step4(const std::string& code) {
    const std::string url = GetLoginSite() + "/connect.php?act=callback" + Credentials("wx") +
                            "&code=" + UrlParameter(code);
    Info("CaiHongLogin::Get_Wx_UserInfo_step4,connect_url:" + DebugOnly(url));
    // Members that are not strings are left out: nothing reads them.
    auto members = GetJsonMembers("CaiHongLogin::Get_Wx_UserInfo_step4", url);
    if (!members) {
        return {};
    }
    members->erase("code");
    return *members;
}

std::string CaiHongLogin::BrandText() {
    const std::string host = WithoutScheme(GetLoginSite());
    return host == WithoutScheme(Deployment::LoginSite()) ? Deployment::LoginBrand() : host;
}

std::string CaiHongLogin::WechatAuthHost() {
    return Deployment::WechatAuthHost();
}
