/*
 * Bridges byte file names and Qt text in two directions. ForTool hands a tool a path it can take
 * as text: a path that is not UTF-8 is replaced by a symbolic link in the workspace, named by the
 * target's MD5 digest plus its ending. FromShown does the reverse: it walks a shown path and
 * matches each component containing kReplacement against the real entries of the folder resolved
 * so far.
 */
#include "Util/ByteNames.h"

#include <filesystem>
#include <system_error>
#include <vector>
#include <unistd.h>

#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "Util/Workspace.h"

namespace fs = std::filesystem;

namespace ByteNames {
namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The link's ending is the file's (tools pick formats from endings), when it is plain text.
std::string LinkName(const std::string& target) {
    const std::string ending = fs::path(target).extension().string();
    // Endings longer than 16 bytes or not UTF-8 are dropped so the link name stays valid text; a
    // target ending in ".mkv" gives the digest followed by ".mkv".
    const bool plainEnding = ending.size() <= 16 && StringUtil::IsValidUtf8(ending);
    return OSUtil::GetStringMd5(target) + (plainEnding ? ending : "");
}

bool LinksTo(const fs::path& link, const std::string& target) {
    std::error_code error;
    // A missing link or a non-link sets error and yields an empty path, so this is false and a
    // fresh link is made.
    return fs::read_symlink(link, error).string() == target && !error;
}

}  // namespace

std::string ForTool(const std::string& path) {
    if (StringUtil::IsValidUtf8(path)) {
        return path;
    }
    std::error_code error;
    // Making the target absolute and normalised keeps the digest, and so the link name,
    // independent of the working folder.
    const std::string target = fs::absolute(path, error).lexically_normal().string();
    const fs::path link = fs::path(Workspace::ToolLinksDir()) / LinkName(target);
    if (LinksTo(link, target)) {
        return link.string();
    }
    // Made under a name of its own and renamed into place, so that programs making the same
    // link at once never see it half made.
    const fs::path fresh = link.string() + "." + std::to_string(::getpid()) + ".new";
    fs::remove(fresh, error);
    fs::create_symlink(target, fresh, error);
    if (!error) {
        fs::rename(fresh, link, error);
    }
    if (error) {
        fs::remove(fresh, error);
        LogUtil::Info("ByteNames::ForTool, cannot link " + target +
                       " as " + link.string() + ":" + error.message());
        return link.string() + ".missing";
    }
    return link.string();
}

Resolved FromShown(const std::string& shown) {
    if (shown.find(kReplacement) == std::string::npos) {
        return {shown, false};
    }
    fs::path resolved;
    for (const fs::path& component : fs::path(shown)) {
        const std::string name = component.string();
        if (name.find(kReplacement) == std::string::npos) {
            resolved /= component;
            continue;
        }
        std::vector<std::string> matches;
        std::error_code error;
        fs::directory_iterator entry(resolved.empty() ? fs::path(".") : resolved, error);
        for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
            const std::string candidate = entry->path().filename().string();
            if (StringUtil::ToValidUtf8(candidate) == name) {
                matches.push_back(candidate);
            }
        }
        // When two or more entries show the same, the shown path is returned unchanged with
        // ambiguous set.
        if (matches.size() > 1) {
            return {shown, true};
        }
        // With no match the shown name is kept as it is, so the result leads wherever the shown
        // text does.
        resolved /= matches.empty() ? name : matches.front();
    }
    return {resolved.string(), false};
}

}  // namespace ByteNames
