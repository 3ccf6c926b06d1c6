/*
 * Holds the sign-in and support settings in function-local LockedString objects, each made with
 * its default on first use and read or replaced from any thread through the CaiHongLogin getters
 * and setters. The site and support values start from Deployment, the others from fixed texts.
 * Only the redirect getter does more than read: a stored text that does not start with "http" is
 * treated as a path and put after the backend's base URL.
 */
#include "Util/AppInfo.h"
#include "Util/StringUtil.h"
#include "server/CaiHongLogin.h"
#include "server/LockedString.h"

namespace {

// Function-local statics are built on their first call, so no setting depends on the order in
// which globals of other files are initialised.
LockedString& LoginSite() {
    static LockedString value(Deployment::LoginSite());
    return value;
}
LockedString& LoginAppId() {
    static LockedString value("3950");
    return value;
}
LockedString& LoginAppKey() {
    static LockedString value("9d41b7e2c0a35f86d2e4b1c7a90f3e58");
    return value;
}
LockedString& LoginRedirectUrl() {
    static LockedString value("o_fgkwe_topjbsbe_nvb_f0");
    return value;
}
LockedString& SupportEmail() {
    static LockedString value(Deployment::SupportEmail());
    return value;
}
LockedString& SupportQQ() {
    static LockedString value(Deployment::SupportQQ());
    return value;
}
LockedString& SupportWechat() {
    static LockedString value(Deployment::SupportWechat());
    return value;
}

}  // namespace

std::string CaiHongLogin::GetLoginSite() { return LoginSite().Get(); }
void CaiHongLogin::SetLoginSite(const std::string& value) { LoginSite().Set(value); }
std::string CaiHongLogin::GetLoginAppId() { return LoginAppId().Get(); }
void CaiHongLogin::SetLoginAppId(const std::string& value) { LoginAppId().Set(value); }
std::string CaiHongLogin::GetLoginAppKey() { return LoginAppKey().Get(); }
void CaiHongLogin::SetLoginAppKey(const std::string& value) { LoginAppKey().Set(value); }

std::string CaiHongLogin::GetLoginRedirectUrl() {
    const std::string stored = LoginRedirectUrl().Get();
    return StringUtil::StartsWith(stored, "http") ? stored : Backend::BaseUrl() + "/" + stored;
}
void CaiHongLogin::SetLoginRedirectUrl(const std::string& value) { LoginRedirectUrl().Set(value); }

std::string CaiHongLogin::GetSupportEmail() { return SupportEmail().Get(); }
void CaiHongLogin::SetSupportEmail(const std::string& value) { SupportEmail().Set(value); }
std::string CaiHongLogin::GetSupportQQ() { return SupportQQ().Get(); }
void CaiHongLogin::SetSupportQQ(const std::string& value) { SupportQQ().Set(value); }
std::string CaiHongLogin::GetSupportWechat() { return SupportWechat().Get(); }
void CaiHongLogin::SetSupportWechat(const std::string& value) { SupportWechat().Set(value); }
