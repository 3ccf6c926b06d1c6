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

MediaInfoRecord MediaInfo::GetMediaInfo(const std::string& path) {
    const std::string tool = "mediainfo" + Platform::ExecutableSuffix();
    {
        std::lock_guard<std::mutex> lock(CacheMutex());
        const auto cached = Cache().find(path);
        if (cached != Cache().end()) {
            LogUtil::Info("MediaInfo::GetMediaInfo,found cache,skip " + tool + ",file:" + path);
            return cached->second;
        }
    }
    LogUtil::Info("MediaInfo::GetMediaInfo,not found cache,launch " + tool + ",file:" + path);
    // The probe runs outside the lock: it may take seconds, and other threads keep reading.
    MediaInfoRecord record = FFprobeUtil::GetMediaInfo(path);
    std::lock_guard<std::mutex> lock(CacheMutex());
    Cache().emplace(path, record);
    return record;
}
