#include "server/SignInFiles.h"

#include "Util/AppInfo.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "Util/TxtUtil.h"
#include "Util/Workspace.h"

namespace SignInFiles {

namespace {

std::string DataPath(const std::string& name) {
    return OSUtil::JoinPath(Workspace::AppDataDir(), name);
}

}  // namespace

std::string UserIdPath() {
    return DataPath(DataFiles::UserId());
}

std::string NicknamePath() {
    return DataPath(DataFiles::Nickname());
}

std::string AvatarPath() {
    return DataPath(DataFiles::AvatarImage());
}

std::string UserIdRefusal(const std::string& uid) {
    if (uid.empty()) {
        return "wx_info is empty";
    }
    // A separator could reach outside a folder, a line break forge a log line or a second
    // value in a file, and a NUL cut the id short when it is written.
    const bool hasForbidden = uid.find_first_of(std::string("/\\\r\n\0", 5)) != std::string::npos;
    if (hasForbidden || !StringUtil::IsValidUtf8(uid)) {
        return "social_uid is not a valid id";
    }
    return "";
}

bool Save(const std::string& uid, const std::string& nickname) {
    return UserIdRefusal(uid).empty() && TxtUtil::WriteAll(UserIdPath(), uid) &&
           TxtUtil::WriteAll(NicknamePath(), nickname);
}

void RemoveAll() {
    for (const std::string& path : {UserIdPath(), NicknamePath(), AvatarPath()}) {
        OSUtil::RemoveFile(path);
    }
}

std::optional<Saved> Load() {
    if (!OSUtil::FileExists(UserIdPath()) || !OSUtil::FileExists(NicknamePath()) ||
        !OSUtil::FileExists(AvatarPath())) {
        return std::nullopt;
    }
    const std::string uid = StringUtil::Trim(TxtUtil::ReadAll(UserIdPath()));
    if (!UserIdRefusal(uid).empty()) {
        return std::nullopt;
    }
    return Saved{uid, TxtUtil::ReadAll(NicknamePath())};
}

}  // namespace SignInFiles
