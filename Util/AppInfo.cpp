/*
 * Gives fixed program facts, backend settings and data file names as functions that return
 * strings. Most values come from build-time macros in Deployment.h, and only the backend's base
 * URL can change at run time.
 */
#include "Util/AppInfo.h"

#include <QString>
#include <cstdlib>

#include "Deployment.h"

namespace AppInfo {

// Any non-zero value of the build macro turns debug mode on.
bool DebugMode() { return TRANZIO_DEBUG_MODE != 0; }

std::string Version() { return "1.1"; }

std::string DisplayName() { return QStringLiteral("Tranzio").toStdString(); }

std::string WindowTitle() { return DisplayName() + " " + Version() + " - 支持将任意格式转码为mp4"; }

}  // namespace AppInfo

namespace Backend {

std::string BaseUrl() {
    // getenv returns null only when the variable is unset, so a variable that is set but empty
    // still wins and yields an empty URL.
    if (const char* url = std::getenv("TRANZIO_BACKEND_URL")) {
        return url;
    }
    return TRANZIO_DEPLOY_BACKEND_URL;
}

std::string Token() { return TRANZIO_DEPLOY_BACKEND_TOKEN; }

std::string EndpointGetSSC() { return "getSSC"; }

std::string EndpointAppStart() { return "p_app_start"; }

std::string EndpointAppLogs() { return "p_app_logs"; }

}  // namespace Backend

namespace Deployment {

std::string LoginSite() { return TRANZIO_DEPLOY_LOGIN_SITE; }

std::string LoginBrand() { return TRANZIO_DEPLOY_LOGIN_BRAND; }

std::string WechatAuthHost() { return TRANZIO_DEPLOY_WECHAT_AUTH_HOST; }

std::string SupportEmail() { return TRANZIO_DEPLOY_SUPPORT_EMAIL; }

std::string SupportQQ() { return TRANZIO_DEPLOY_SUPPORT_QQ; }

std::string SupportWechat() { return TRANZIO_DEPLOY_SUPPORT_WECHAT; }

}  // namespace Deployment

namespace DataFiles {

std::string UserId() { return "uid.dat"; }

std::string Nickname() { return "nickname.dat"; }

std::string AvatarImage() { return "faceimg.jpg"; }

std::string InstallerRecord() { return "installer_info.dat"; }

}  // namespace DataFiles
