#pragma once

#include <string>

// Fixed facts about the program.
namespace AppInfo {
bool DebugMode();  // a build-time switch (TRANZIO_DEBUG_MODE), off in release builds
std::string Version();
std::string DisplayName();
// "Tranzio 1.1 - 支持将任意格式转码为mp4"
std::string WindowTitle();
}  // namespace AppInfo

// The backend service and the names of the data files kept in the workspace.
namespace Backend {
// The deployment's base URL, or TRANZIO_BACKEND_URL when that is set (even to ""). Empty
// means that this program talks to no backend.
std::string BaseUrl();
std::string Token();
std::string EndpointGetSSC();
std::string EndpointAppStart();
std::string EndpointAppLogs();
}  // namespace Backend

// Defaults of this deployment for what the backend may configure.
namespace Deployment {
std::string LoginSite();
std::string LoginBrand();      // names the default sign-in service to users
std::string WechatAuthHost();  // host of WeChat's authorisation page
std::string SupportEmail();
std::string SupportQQ();
std::string SupportWechat();
}  // namespace Deployment

namespace DataFiles {
std::string UserId();          // "uid.dat"
std::string Nickname();        // "nickname.dat"
std::string AvatarImage();     // "faceimg.jpg"
std::string InstallerRecord(); // "installer_info.dat"
}  // namespace DataFiles
