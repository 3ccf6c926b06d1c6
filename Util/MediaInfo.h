#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "Util/MediaInfoRecord.h"

// The media facts of every file probed in this run, probed once per path and again when the
// file at that path was replaced or changed since (a file removed since keeps its record).
class MediaInfo final {
public:
    // A copy of the cached record; probes the file on the first request for its path. A
    // probe cancelled through cancel gives the defaults and is not cached.
    static MediaInfoRecord GetMediaInfo(const std::string& path,
                                        const std::atomic<bool>* cancel = nullptr);

    using CacheMap = std::map<std::string, MediaInfoRecord>;
    // The cache; reach it only while holding CacheMutex().
    static CacheMap& Cache();
    static std::mutex& CacheMutex();
    // The file's identity (Platform::FileIdentity) when its record was probed; a record
    // without one (put in the cache directly) is taken as it is.
    static std::map<std::string, std::string>& CachedIdentities();
};
