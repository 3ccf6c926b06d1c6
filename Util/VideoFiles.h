#pragma once

#include <string>
#include <vector>

// Which files count as videos by their ending, for the add dialog's filter and for adding
// a whole folder.
namespace VideoFiles {

// Lower-case endings without the dot ("mp4", "webm" ...).
const std::vector<std::string>& Extensions();
// The filter's patterns, lower and upper case ("*.mp4 *.webm ... *.MP4 *.WEBM ...").
std::string NamePatterns();
// The ending is one of Extensions(), in any case.
bool HasVideoExtension(const std::string& path);
// The video files of a folder by name order, with those of its subfolders when recursive;
// folders that cannot be read are passed over, and links to folders are not followed.
std::vector<std::string> List(const std::string& folder, bool recursive);
// The folder holds at least one folder (for asking whether to look into them).
bool HasSubfolders(const std::string& folder);

}  // namespace VideoFiles
