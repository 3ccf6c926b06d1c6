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
std::string BaseUrl();
std::string Token();
std::string EndpointGetSSC();
std::string EndpointAppStart();
std::string EndpointAppLogs();
}  // namespace Backend

namespace DataFiles {
std::string UserId();          // "uid.dat"
std::string Nickname();        // "nickname.dat"
std::string AvatarImage();     // "faceimg.jpg"
std::string InstallerRecord(); // "installer_info.dat"
}  // namespace DataFiles
