/*
 * Keeps the user's preferences as a string map, loaded from a JSON file in the constructor and
 * written back whole by Save after each setter. Instance builds one shared object on first use,
 * with its file in the workspace root. The folder getters return a stored value only if it passes
 * IsUsableFolder. Otherwise the output folder falls back to a default, which is created on disk,
 * and the remembered dialog folders come back as "".
 */
#include "Util/UserSettings.h"

#include <QDir>

#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "Util/SimpleJson.h"
#include "Util/Workspace.h"

namespace {
const char* const kOutputDirKey = "OutputDir";
const char* const kLastInputDirKey = "LastInputDir";
const char* const kLastOutputPickDirKey = "LastOutputPickDir";

// An empty or relative folder would depend on where the program happens to run; a NUL
// would cut the path short, onto another file.
bool IsUsableFolder(const std::string& folder) {
    return OSUtil::IsPlainPath(folder) && QDir::isAbsolutePath(QString::fromStdString(folder));
}
}

UserSettings& UserSettings::Instance() {
    static UserSettings instance(OSUtil::JoinPath(Workspace::Root(), "UserSettings.config"));
    return instance;
}

UserSettings::UserSettings(std::string path) : path_(std::move(path)) { Load(); }

void UserSettings::Load() {
    // Cleared first, so a failed reload keeps nothing from an earlier load.
    values_.clear();
    loaded_ = false;
    if (!OSUtil::FileExists(path_)) {
        return;
    }
    SimpleJson json;
    // The bad file stays on disk until the next Save replaces it with only the values set since
    // then.
    if (!json.ParseFile(path_) || !json.IsObjectOfStrings()) {
        LogUtil::Info("Error,UserSettings::Load, not a JSON object of strings, using defaults:" +
                      path_);
        return;
    }
    for (const std::string& key : json.Keys()) {
        values_[key] = json.get(key);
    }
    loaded_ = true;
}

void UserSettings::Save() {
    SimpleJson json;
    for (const auto& [key, value] : values_) {
        json.Set(key, value);
    }
    const std::string root = OSUtil::GetParentDir(path_);
    if (!OSUtil::FileExists(root)) {
        OSUtil::MakePath(root);
    }
    json.Save(path_);
    // After a save, the values in memory count as loaded even when no file existed at load, so
    // GetOutputDir uses them.
    loaded_ = true;
}

std::string UserSettings::GetOutputDir(const std::string& defaultDir) {
    const auto stored = values_.find(kOutputDirKey);
    if (loaded_ && stored != values_.end() && IsUsableFolder(stored->second)) {
        return stored->second;
    }
    // The default is created when missing but never stored, so a different default passed later
    // takes effect.
    if (!OSUtil::FileExists(defaultDir)) {
        OSUtil::MakePath(defaultDir);
    }
    return defaultDir;
}

void UserSettings::SetOutputDir(const std::string& folder) {
    values_[kOutputDirKey] = folder;
    Save();
}

std::string UserSettings::OutputDir() { return GetOutputDir(DefaultOutputDir()); }

std::string UserSettings::DefaultOutputDir() { return Platform::DefaultOutputDir(); }

// Unlike GetOutputDir, this ignores loaded_ and creates nothing; "" means no folder.
std::string UserSettings::AbsoluteFolder(const char* key) const {
    const auto stored = values_.find(key);
    return stored != values_.end() && IsUsableFolder(stored->second) ? stored->second : "";
}

std::string UserSettings::LastInputDir() const { return AbsoluteFolder(kLastInputDirKey); }

void UserSettings::SetLastInputDir(const std::string& folder) {
    values_[kLastInputDirKey] = folder;
    Save();
}

std::string UserSettings::LastOutputPickDir() const {
    return AbsoluteFolder(kLastOutputPickDirKey);
}

void UserSettings::SetLastOutputPickDir(const std::string& folder) {
    values_[kLastOutputPickDirKey] = folder;
    Save();
}
