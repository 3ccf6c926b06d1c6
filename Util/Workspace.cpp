/*
 * Maps fixed subfolder names to paths under the platform's workspace root, creating the root and
 * then the subfolder on each call when they are missing.
 */
#include "Util/Workspace.h"

#include "Util/OSUtil.h"
#include "Util/Platform.h"

namespace Workspace {
namespace {

std::string EnsureFolder(const char* name) {
    const std::string root = Root();
    const std::string folder = OSUtil::JoinPath(root, name);
    if (!OSUtil::FileExists(root)) {
        OSUtil::MakePath(root);
    }
    if (!OSUtil::FileExists(folder)) {
        OSUtil::MakePath(folder);
    }
    // The path is returned whether or not creating it succeeded.
    return folder;
}

}  // namespace

std::string Root() { return Platform::WorkspaceRoot(); }

std::string JobLogsDir() { return EnsureFolder("appjoblogs"); }

std::string JobFilesDir() { return EnsureFolder("appjobfile"); }

std::string AppLogsDir() { return EnsureFolder("applogs"); }

std::string AppDataDir() { return EnsureFolder("appdata"); }

std::string ToolLinksDir() { return EnsureFolder("applinks"); }

}  // namespace Workspace
