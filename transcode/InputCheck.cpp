#include "transcode/InputCheck.h"

#include "Util/StringUtil.h"

std::string RefusalOf(const MediaInfoRecord& info) {
    const auto value = [&info](const char* key) {
        const auto found = info.find(key);
        return found == info.end() ? std::string() : found->second;
    };
    const bool hasVideo = value("HasVideo") == "true";
    const bool hasAudio = value("HasAudio") == "true";
    const int width = StringUtil::ToInt(value("Width"));
    if (!hasVideo && !hasAudio) {
        return "非视频文件不支持!";
    }
    if (!hasVideo) {
        return "纯音频文件不支持!";
    }
    if (width >= 4500) {
        return "仅支持4k(包含4k)以下文件!";
    }
    if (width < 480) {
        return "宽度小于480的文件不支持!";
    }
    return "";
}
