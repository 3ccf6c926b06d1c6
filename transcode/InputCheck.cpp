#include "transcode/InputCheck.h"

#include "Util/MediaNumbers.h"

std::string RefusalOf(const MediaInfoRecord& info) {
    const auto value = [&info](const char* key) {
        const auto found = info.find(key);
        return found == info.end() ? std::string() : found->second;
    };
    const bool hasVideo = value("HasVideo") == "true";
    const bool hasAudio = value("HasAudio") == "true";
    if (!hasVideo && !hasAudio) {
        return "非视频文件不支持!";
    }
    if (!hasVideo) {
        return "纯音频文件不支持!";
    }
    // A size that is missing or beyond any picture ("-1081", "2147483647") leaves nothing
    // to plan the output's size from.
    const int width = MediaNumbers::Size(value("Width"));
    if (width == 0 || MediaNumbers::Size(value("Height")) == 0) {
        return "无法识别视频尺寸的文件不支持!";
    }
    if (width >= 4500) {
        return "仅支持4k(包含4k)以下文件!";
    }
    if (width < 480) {
        return "宽度小于480的文件不支持!";
    }
    return "";
}
