#pragma once

#include <map>
#include <string>

// The sign-in service client. Its settings (and the support contacts) start with this
// deployment's defaults and are replaced by the backend's configuration; every accessor is
// safe against a write from another thread.
class CaiHongLogin final {
public:
    static std::string GetLoginSite();
    static void SetLoginSite(const std::string& value);
    static std::string GetLoginAppId();
    static void SetLoginAppId(const std::string& value);
    static std::string GetLoginAppKey();
    static void SetLoginAppKey(const std::string& value);
    // A stored address beginning with "http" as it is, anything else under the backend's
    // base address.
    static std::string GetLoginRedirectUrl();
    static void SetLoginRedirectUrl(const std::string& value);
    static std::string GetSupportEmail();
    static void SetSupportEmail(const std::string& value);
    static std::string GetSupportQQ();
    static void SetSupportQQ(const std::string& value);
    static std::string GetSupportWechat();
    static void SetSupportWechat(const std::string& value);

    // The exchanges with the service, each blocking. The kind is "wx" for a WeChat sign-in.
    // The address that asks the service for a QR-code page.
    static std::string Get_connect_url_step1(const std::string& kind);
    // The QR-code page address from the service's answer; "" when the service fails.
    static std::string Get_jump_url_step2(const std::string& connectUrl);
    // The address at the end of all redirects, whatever its status; "" when it is not reached.
    static std::string Get_jump_url_effective_step2(const std::string& url);
    // What follows the first "code=" of a browser address up to "&" or the end; "" without.
    static std::string ExtractAuthCode(const std::string& url);
    // The service's answer for an authorisation code: every string member but "code"
    // ("social_uid", "nickname", "faceimg"...); empty when the service fails.
    static std::map<std::string, std::string> Get_Wx_UserInfo_step4(const std::string& code);

    // Who provides the sign-in, as the dialog names it: the deployment's brand while the
    // default service is in use, otherwise the service's host.
    static std::string BrandText();
    // The host of WeChat's authorisation page, where the QR code is shown.
    static std::string WechatAuthHost();
};
