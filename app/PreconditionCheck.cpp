/*
 * Checks the files the program needs around its own folder and returns one readable notice per
 * missing piece, in the order checked.
 */
#include "app/PreconditionCheck.h"

#include "Util/OSUtil.h"
#include "Util/Platform.h"

std::vector<std::string> MissingPreconditions(const std::string& appDir) {
    std::vector<std::string> notices;
    const std::string binDir = OSUtil::JoinPath(appDir, "bin");
    // Without the bin folder, its tools are not checked one by one; the folder notice stands for
    // them.
    if (!OSUtil::FileExists(binDir)) {
        notices.push_back("bin folder not found, Tranzio will crash when transcoding!");
    } else {
        for (const char* tool : {"encoder", "mediainfo"}) {
            // The platform's executable suffix is appended, so the same tool names serve every
            // platform.
            const std::string name = tool + Platform::ExecutableSuffix();
            if (!OSUtil::FileExists(OSUtil::JoinPath(binDir, name))) {
                notices.push_back(name +
                                  " not found in bin folder, Tranzio will crash when transcoding!");
            }
        }
    }
#ifdef _WIN32
    // Elsewhere the dynamic loader already refuses to start without these libraries.
    if (!OSUtil::FileExists(OSUtil::JoinPath(appDir, "libcurl.dll"))) {
        notices.push_back("libcurl.dll not found, Tranzio will failed to launch!");
    }
    if (!OSUtil::FileExists(OSUtil::JoinPath(appDir, "libglog.dll"))) {
        notices.push_back("libglog.dll not found, Tranzio will failed to launch!");
    }
#endif
    // An empty vector means nothing is missing.
    return notices;
}
