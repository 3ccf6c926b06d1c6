#pragma once

#include <map>
#include <mutex>
#include <string>

#include "Util/MediaInfoRecord.h"

// The media facts of every file probed in this run, probed once per path.
class MediaInfo final {
public:
    // A copy of the cached record; probes the file on the first request for its path.
    static MediaInfoRecord GetMediaInfo(const std::string& path);

    using CacheMap = std::map<std::string, MediaInfoRecord>;
    // The cache; reach it only while holding CacheMutex().
    static CacheMap& Cache();
    static std::mutex& CacheMutex();
};
