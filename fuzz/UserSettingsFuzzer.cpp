// The settings file in the workspace root, loaded by the program's settings and asked for the
// output folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzEnvironment.h"
#include "Util/OSUtil.h"
#include "Util/UserSettings.h"
#include "Util/Workspace.h"

namespace {
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzEnvironment::Isolate();
    OSUtil::MakePath(Workspace::Root());
    path = OSUtil::JoinPath(Workspace::Root(), "UserSettings.config");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzEnvironment::WriteFile(path, data, size);
    UserSettings& settings = UserSettings::Instance();
    settings.Load();
    settings.OutputDir();
    return 0;
}
