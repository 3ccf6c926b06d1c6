#pragma once

#include <string>

// File names here are bytes, while Qt carries text: the arguments of the tools it starts and
// the names its file dialogs return. Text cannot hold a name that is not UTF-8 (its bytes
// turn into U+FFFD and may then name another file); these bridge the two.
namespace ByteNames {

// A path that can be passed to a tool as text and leads to the same file: the path itself
// when it is UTF-8, otherwise a symbolic link in the workspace named after the path's
// digest. The link is made again on every call, so a run always finds it; when it cannot
// be made, the tool is given a path that leads nowhere rather than to a look-alike.
std::string ForTool(const std::string& path);

// The file that a path shown as text names. Where a folder holds names that are not UTF-8,
// each component that shows U+FFFD is matched against the folder's names as they show;
// exactly one match is the file. ambiguous tells when several names show the same, and
// none may be taken for the other.
struct Resolved {
    std::string path;
    bool ambiguous = false;
};
Resolved FromShown(const std::string& shown);

}  // namespace ByteNames
