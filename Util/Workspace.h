#pragma once

#include <string>

// The per-user workspace. Each function returns the folder's path and creates the root and
// the folder when they are missing, on every call, so a folder deleted while the program
// runs comes back at its next use.
namespace Workspace {
std::string Root();         // the workspace root itself (not created)
std::string JobLogsDir();   // "appjoblogs"
std::string JobFilesDir();  // "appjobfile"
std::string AppLogsDir();   // "applogs"
std::string AppDataDir();   // "appdata"
// "applinks": links under plain names to files whose names the tools cannot be given
std::string ToolLinksDir();
}  // namespace Workspace
