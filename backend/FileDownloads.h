#pragma once

#include <httplib.h>

#include <string>

namespace TranzioBackend {

// Whether a file name may be served: one path segment, no NUL, not starting with a dot (so
// neither "." nor ".." nor hidden files).
bool ServableName(const std::string& name);

// Answers the regular file folder/name, streamed from disk in pieces so that large installers
// cost no memory; false (and nothing set) when the name may not be served or there is no such
// regular file.
bool ServeFile(const std::string& folder, const std::string& name, httplib::Response& response);

}  // namespace TranzioBackend
