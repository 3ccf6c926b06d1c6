#pragma once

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
};
