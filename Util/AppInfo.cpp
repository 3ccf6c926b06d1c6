#include "Util/AppInfo.h"

#include <QString>

namespace AppInfo {

bool DebugMode() { return TRANZIO_DEBUG_MODE != 0; }

std::string Version() { return "1.1"; }

std::string DisplayName() { return QStringLiteral("Tranzio").toStdString(); }

std::string WindowTitle() { return DisplayName() + " " + Version() + " - 支持将任意格式转码为mp4"; }

}  // namespace AppInfo

namespace Backend {

std::string BaseUrl() { return "https://backend.tranzio.app/TranzioBackend/v1"; }

std::string Token() { return "3f0a5c1e-7b2d-4e9a-8c61-0d4b2f7e9a13"; }

std::string EndpointGetSSC() { return "getSSC"; }

std::string EndpointAppStart() { return "p_app_start"; }

std::string EndpointAppLogs() { return "p_app_logs"; }

}  // namespace Backend

namespace DataFiles {

std::string UserId() { return "uid.dat"; }

std::string Nickname() { return "nickname.dat"; }

std::string AvatarImage() { return "faceimg.jpg"; }

std::string InstallerRecord() { return "installer_info.dat"; }

}  // namespace DataFiles
