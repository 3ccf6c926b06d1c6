/*
 * Keeps one process-wide record per path behind a single mutex, together with the file identity
 * taken when that record was probed. GetMediaInfo returns the cached record while the identity
 * still matches, and otherwise probes through FFprobeUtil and stores the result.
 */
#include "Util/MediaInfo.h"

#include "Util/FFprobeUtil.h"
#include "Util/LogUtil.h"
#include "Util/Platform.h"

MediaInfo::CacheMap& MediaInfo::Cache() {
    static CacheMap cache;
    return cache;
}

std::mutex& MediaInfo::CacheMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::string>& MediaInfo::CachedIdentities() {
    static std::map<std::string, std::string> identities;
    return identities;
}

MediaInfoRecord MediaInfo::GetMediaInfo(const std::string& path, const std::atomic<bool>* cancel) {
    const std::string tool = "mediainfo" + Platform::ExecutableSuffix();
    // Taken before the lookup, so the stored identity belongs to the file about to be probed; an
    // empty identity accepts whatever record is cached.
    const std::string identity = Platform::FileIdentity(path);
    {
        std::lock_guard<std::mutex> lock(CacheMutex());
        const auto cached = Cache().find(path);
        const auto probed = CachedIdentities().find(path);
        // A file gone since keeps its record: there is nothing newer to learn about it.
        if (cached != Cache().end() && (probed == CachedIdentities().end() || identity.empty() ||
                                        probed->second == identity)) {
            LogUtil::Info("MediaInfo::GetMediaInfo,found cache,skip " + tool + ",file:" + path);
            return cached->second;
        }
    }
    LogUtil::Info("MediaInfo::GetMediaInfo,not found cache,launch " + tool + ",file:" + path);
    // The probe runs outside the lock: it may take seconds, and other threads keep reading.
    MediaInfoRecord record = FFprobeUtil::GetMediaInfo(path, cancel);
    // A cancelled probe is returned without being stored, so the next request for the path probes
    // again.
    if (cancel != nullptr && *cancel) {
        return record;
    }
    std::lock_guard<std::mutex> lock(CacheMutex());
    Cache()[path] = record;
    CachedIdentities()[path] = identity;
    return record;
}
