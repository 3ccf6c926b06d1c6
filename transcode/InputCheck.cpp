/*
 * Maps a probe record, or the kind of path given, to the message a refused file gets, or "" when
 * the file is accepted. RefusalOf checks in this order: no video and no audio, audio only,
 * unusable size, then width. Its 4500 and 480 bounds match GetResolutionRange's "b4k" and "s480p".
 */
#include "transcode/InputCheck.h"

#include "Util/MediaNumbers.h"

std::string RefusalOf(const MediaInfoRecord& info) {
    const auto value = [&info](const char* key) {
        const auto found = info.find(key);
        return found == info.end() ? std::string() : found->second;
    };
    // Only the exact text "true" counts; a missing key reads as "".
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

std::string RefusalOfKind(InputFileKind kind) {
    switch (kind) {
        case InputFileKind::Readable:
            return "";
        case InputFileKind::Missing:
            return "文件不存在!";
        case InputFileKind::Folder:
            return "这是一个文件夹, 不是文件!";
        case InputFileKind::Pipe:
            return "这是一个管道, 不是文件!";
        case InputFileKind::Device:
            return "这是一个设备, 不是文件!";
        case InputFileKind::Unreadable:
            return "没有权限读取这个文件!";
        // Other, and any value outside the listed kinds, falls through to the general refusal.
        case InputFileKind::Other:
            break;
    }
    return "这不是一个文件!";
}
