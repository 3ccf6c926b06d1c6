/*
 * Decides which files are videos by their ending, and lists them. One fixed list of endings feeds
 * both NamePatterns, for the dialog filter, and HasVideoExtension. List walks a folder, optionally
 * into its subfolders, and keeps regular files whose names pass. HasSubfolders looks for one real
 * subfolder. Filesystem errors come back through error codes and end a walk, keeping what was
 * found so far.
 */
#include "Util/VideoFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "Util/Platform.h"

namespace fs = std::filesystem;

namespace VideoFiles {

const std::vector<std::string>& Extensions() {
    // Built once on the first call; a static local is initialised thread-safely.
    static const std::vector<std::string> extensions = {
        "avi", "mp4", "mkv",  "wmv", "ts",   "rm",  "rmvb", "mpg", "mpeg", "3gp",
        "3g2", "asf", "divx", "flv", "m2ts", "mov", "m4v",  "mtv", "ogg",  "rv",
        "dat", "swf", "webm", "mts", "m2t",  "mxf", "vob",  "ogv"};
    return extensions;
}

std::string NamePatterns() {
    std::string lower;
    std::string upper;
    for (const std::string& extension : Extensions()) {
        std::string shouted = extension;
        std::transform(shouted.begin(), shouted.end(), shouted.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // The first pattern gets no leading space and every upper-case one gets one, so the two
        // lists join with single spaces.
        lower += (lower.empty() ? "*." : " *.") + extension;
        upper += " *." + shouted;
    }
    return lower + upper;
}

bool HasVideoExtension(const std::string& path) {
    // Looking for the last dot or slash means a dot in a folder name does not count: for
    // "a.mp4/clip" the slash is found last, so the result is false.
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') {
        return false;
    }
    std::string ending = path.substr(dot + 1);
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& known = Extensions();
    return std::find(known.begin(), known.end(), ending) != known.end();
}

std::vector<std::string> List(const std::string& folder, bool recursive) {
    std::vector<std::string> found;
    const auto take = [&found](const fs::directory_entry& entry) {
        std::error_code error;
        // Only the file name is tested; an entry whose kind cannot be read sets the local error
        // code and is skipped.
        if (entry.is_regular_file(error) && HasVideoExtension(entry.path().filename().string())) {
            found.push_back(entry.path().u8string());
        }
    };
    std::error_code error;
    const auto options = fs::directory_options::skip_permission_denied;
    if (recursive) {
        // Without follow_directory_symlink, links to folders are not entered;
        // skip_permission_denied passes over unreadable folders instead of setting error.
        for (fs::recursive_directory_iterator it(Platform::FsPath(folder), options, error), end;
             !error && it != end; it.increment(error)) {
            take(*it);
        }
    } else {
        for (fs::directory_iterator it(Platform::FsPath(folder), options, error), end;
             !error && it != end; it.increment(error)) {
            take(*it);
        }
    }
    // Byte order, so upper-case names come first: "B.mp4" before "a.mp4".
    std::sort(found.begin(), found.end());
    return found;
}

bool HasSubfolders(const std::string& folder) {
    std::error_code error;
    for (fs::directory_iterator
             it(Platform::FsPath(folder), fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        std::error_code kind;
        // is_directory follows links, so is_symlink is needed to exclude a link to a folder.
        if (it->is_directory(kind) && !it->is_symlink(kind)) {
            return true;
        }
    }
    return false;
}

}  // namespace VideoFiles
