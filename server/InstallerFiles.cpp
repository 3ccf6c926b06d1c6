/*
 * Builds the paths of a downloaded installer and of its record in the app data folder, and reads
 * and writes that record as one "version,force" line.
 */
#include "server/InstallerFiles.h"

#include "Util/AppInfo.h"
#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "Util/StringUtil.h"
#include "Util/TxtUtil.h"
#include "Util/Workspace.h"

namespace InstallerFiles {

std::string InstallerPath(const std::string& version) {
    return OSUtil::JoinPath(Workspace::AppDataDir(),
                            "installer_" + version + Platform::InstallerSuffix());
}

std::string RecordPath() {
    return OSUtil::JoinPath(Workspace::AppDataDir(), DataFiles::InstallerRecord());
}

namespace {
std::string Trimmed(std::string text) {
    StringUtil::TrimWhiteSpace(text);
    return text;
}
}  // namespace

Record ReadRecord() {
    const std::string text = Trimmed(TxtUtil::ReadAll(RecordPath()));
    const std::size_t comma = text.find(',');
    // Without a comma the whole trimmed text is the version and force stays empty; an empty text
    // gives an empty version.
    if (comma == std::string::npos) {
        return {text, ""};
    }
    // Split at the first comma only: "2.1.0, yes\n" gives version "2.1.0" and force "yes".
    return {Trimmed(text.substr(0, comma)), Trimmed(text.substr(comma + 1))};
}

bool WriteRecord(const std::string& version, const std::string& force) {
    return TxtUtil::WriteAll(RecordPath(), version + "," + force);
}

}  // namespace InstallerFiles
