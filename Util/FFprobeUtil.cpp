/*
 * Runs the probe tool with ini output and turns its report lines into a MediaInfoRecord.
 * DefaultRecord fills every key, and GroupReport splits the lines into video, audio and format
 * groups. ReadVideo, ReadAudio and ReadFormat then match each line against ordered key rules.
 * Repair fills missing durations and bitrate from the format values. GetMediaInfo chains these
 * steps, and ParseReport lets a report be parsed without running the tool.
 */
#include "Util/FFprobeUtil.h"

#include <cmath>
#include <cstdio>

#include "Util/CmdUtil.h"
#include "Util/LogUtil.h"
#include "Util/MediaNumbers.h"
#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "Util/StringUtil.h"

namespace {

using Lines = std::vector<std::string>;

struct Groups {
    Lines video;
    Lines audio;
    Lines format;
};

// Sorts the report lines into the first video stream's main section, the first audio
// stream's main section and the format section. Sub-sections are collected but never
// committed, since a stream is committed only while its group is still empty; lines with
// "rotation=" from any section go to the video group as well.
Groups GroupReport(const Lines& lines) {
    Groups groups;
    // streamType keeps its value until a later codec_type line, so it describes the stream whose
    // lines are being collected when the next header arrives.
    std::string streamType = "unknown";
    Lines streamLines;
    Lines formatLines;
    bool inStream = false;
    bool inFormat = false;
    bool formatSeen = false;
    for (const std::string& line : lines) {
        // codec_type appears inside a section after its header, so the lines gathered so far are
        // committed only when the next stream header arrives. For example, stream 0's video lines
        // are taken on seeing stream 1's header.
        if (StringUtil::Contains(line, "[streams.stream")) {
            if (streamType == "video" && groups.video.empty()) {
                groups.video = streamLines;
            } else if (streamType == "audio" && groups.audio.empty()) {
                groups.audio = streamLines;
            }
            streamLines.clear();
            inStream = true;
        }
        if (StringUtil::Contains(line, "codec_type=video")) {
            streamType = "video";
        } else if (StringUtil::Contains(line, "codec_type=audio")) {
            streamType = "audio";
        }
        // On the first format header formatSeen is still false, so nothing is committed. A later
        // header, such as a tags sub-section, commits the main format section collected so far and
        // starts a new collection.
        if (StringUtil::Contains(line, "[forma") || StringUtil::Contains(line, "format]")) {
            if (formatSeen) {
                groups.format = formatLines;
            }
            formatLines.clear();
            inFormat = true;
            inStream = false;
        }
        if (StringUtil::Contains(line, "[format]") || StringUtil::Contains(line, "filename=")) {
            formatSeen = true;
        }
        if (StringUtil::Contains(line, "rotation=")) {
            groups.video.push_back(line);
        }
        if (inStream) {
            streamLines.push_back(line);
        }
        if (inFormat) {
            formatLines.push_back(line);
        }
    }
    // Covers a report whose format section has no later header: the lines still being collected
    // become the format group.
    if (groups.format.empty() && formatSeen && !formatLines.empty()) {
        groups.format = formatLines;
    }
    return groups;
}

struct KeyRule {
    const char* contains;
    const char* deleted;
    const char* key;
};

// Every occurrence of the rule's text is removed, not only a prefix, and the rest is trimmed;
// "width=1920" gives "1920".
std::string ValueOf(std::string line, const char* deleted) {
    StringUtil::ReplaceAll(line, deleted, "");
    return StringUtil::Trim(line);
}

// Applies the first rule whose text the line contains; returns the rule's key or nullptr.
const KeyRule* ReadLine(std::string& line, const std::vector<KeyRule>& rules,
                        std::initializer_list<const char*> erased) {
    // The erased texts are removed before matching, so that keys which contain a shorter key miss
    // its rule. For example, "coded_width=1920" becomes "=1920", which no longer contains "width".
    StringUtil::TrimWhiteSpace(line);
    for (const char* text : erased) {
        StringUtil::ReplaceAll(line, text, "");
    }
    for (const KeyRule& rule : rules) {
        if (StringUtil::Contains(line, rule.contains)) {
            return &rule;
        }
    }
    return nullptr;
}

void ReadVideo(Lines lines, MediaInfoRecord& record) {
    // Rule texts that end in "=" shut out look-alike keys, since "duration_ts=" does not contain
    // "duration=". Texts without "=", such as bit_rate, rely on the erased list to keep
    // max_bit_rate out.
    static const std::vector<KeyRule> rules = {
        {"codec_name", "codec_name=", "VideoCodec"},  {"bit_rate", "bit_rate=", "VideoBitrate"},
        {"width", "width=", "Width"},                 {"height", "height=", "Height"},
        {"r_frame_rate", "r_frame_rate=", "VideoFramerate"},
        {"duration=", "duration=", "VideoDuration"},  {"rotation=", "rotation=", "Rotation"},
        {"pix_fmt=", "pix_fmt=", "pix_fmt"},
    };
    for (std::string& line : lines) {
        const KeyRule* rule = ReadLine(line, rules, {"coded_width", "coded_height", "max_bit_rate"});
        if (rule == nullptr) {
            continue;
        }
        const std::string value = ValueOf(line, rule->deleted);
        const std::string key = rule->key;
        if (key == "VideoFramerate") {
            // The fraction is stored as a decimal, so "25/1" gives "25.000000".
            record[key] = FFprobeUtil::FrameRateText(value);
        } else {
            record[key] = value;
        }
        if (key == "VideoCodec") {
            record["HasVideo"] = "true";
        }
    }
}

void ReadAudio(Lines lines, MediaInfoRecord& record) {
    static const std::vector<KeyRule> rules = {
        {"codec_name", "codec_name=", "AudioCodec"},
        {"bit_rate", "bit_rate=", "AudioBitrate"},
        {"channels=", "channels=", "AudioChannel"},
        {"sample_rate=", "sample_rate=", "AudioSampleRate"},
        {"duration=", "duration=", "AudioDuration"},
    };
    for (std::string& line : lines) {
        const KeyRule* rule = ReadLine(line, rules, {"max_bit_rate"});
        if (rule == nullptr) {
            continue;
        }
        record[rule->key] = ValueOf(line, rule->deleted);
        if (std::string(rule->key) == "AudioCodec") {
            record["HasAudio"] = "true";
        }
    }
}

void ReadFormat(Lines lines, MediaInfoRecord& record) {
    static const std::vector<KeyRule> rules = {
        {"duration=", "duration=", "OverallDuration"},
        {"size=", "size=", "FileSize"},
    };
    for (std::string& line : lines) {
        if (const KeyRule* rule = ReadLine(line, rules, {})) {
            record[rule->key] = ValueOf(line, rule->deleted);
        }
    }
}

bool IsMissing(const std::string& value) { return value == "0" || value == "N/A"; }

void Repair(MediaInfoRecord& record) {
    if (record["HasVideo"] == "true" || record["HasAudio"] == "true") {
        record["IsMediaFile"] = "true";
    }
    // IsMissing treats "0" and "N/A" alike. A VideoDuration of N/A with an OverallDuration of 10.5
    // therefore becomes 10.5.
    const bool overallValid = !IsMissing(record["OverallDuration"]);
    if (IsMissing(record["VideoDuration"]) && overallValid) {
        record["VideoDuration"] = record["OverallDuration"];
    }
    if (IsMissing(record["AudioDuration"]) && overallValid) {
        record["AudioDuration"] = record["OverallDuration"];
    }
    if (IsMissing(record["VideoBitrate"]) && overallValid) {
        // From the file's size and duration, when both mean something; unknown otherwise.
        const double size = StringUtil::ToDouble(record["FileSize"]);
        const double duration = MediaNumbers::Duration(record["OverallDuration"]);
        // Bytes per second times 8 gives bits per second: 2,500,000 bytes over 10 s gives
        // 2,000,000.
        const double estimate = duration > 0 && size > 0 ? size / duration * 8.0 : 0.0;
        // Estimates below 1 or above 1e10 are stored as "0", meaning unknown.
        record["VideoBitrate"] = estimate >= 1 && estimate <= 1e10
                                     ? std::to_string(static_cast<std::int64_t>(estimate))
                                     : "0";
    }
    // This comes last because the video duration was not filled above when overallValid was false,
    // so it can now supply the overall duration instead.
    if (IsMissing(record["OverallDuration"]) && !IsMissing(record["VideoDuration"])) {
        record["OverallDuration"] = record["VideoDuration"];
    }
}

MediaInfoRecord DefaultRecord(const std::string& path) {
    return {
        {"MediaFileName", path}, {"IsMediaFile", "false"},   {"HasVideo", "false"},
        {"HasAudio", "false"},   {"OverallDuration", "0"},   {"FileSize", "0"},
        {"VideoCodec", "Unknown"}, {"VideoBitrate", "0"},    {"Width", "0"},
        {"Height", "0"},         {"VideoFramerate", "0"},    {"VideoDuration", "0"},
        {"AudioCodec", "Unknown"}, {"AudioBitrate", "0"},    {"AudioChannel", "0"},
        {"AudioSampleRate", "0"}, {"AudioDuration", "0"},
    };
}

}  // namespace

std::string FFprobeUtil::GetProbePath() {
    return OSUtil::JoinPath(OSUtil::JoinPath(OSUtil::GetAppDirPath(), "bin"),
                            "mediainfo" + Platform::ExecutableSuffix());
}

CommandLine FFprobeUtil::ProbeCommand(const std::string& path) {
    CommandLine command(GetProbePath());
    // Quiet logging keeps diagnostics out of the report. Ini output gives the section headers and
    // key=value lines the readers expect. The path is quoted so Arguments passes it through
    // ByteNames.
    command.Options("-loglevel quiet -print_format ini -show_streams -show_format -i")
        .Quoted(path);
    return command;
}

std::string FFprobeUtil::FrameRateText(const std::string& fraction) {
    const auto slash = fraction.find('/');
    const double numerator = StringUtil::ToDouble(fraction.substr(0, slash));
    const double denominator =
        slash == std::string::npos ? 1.0 : StringUtil::ToDouble(fraction.substr(slash + 1));
    // Streams without a frame rate report "0/0"; their rate counts as unknown (0).
    const double rate = denominator == 0.0 ? 0.0 : numerator / denominator;
    char text[64];
    // Rates that are not finite print as 0.
    std::snprintf(text, sizeof text, "%f", std::isfinite(rate) ? rate : 0.0);
    return text;
}

MediaInfoRecord FFprobeUtil::ParseReport(const std::string& path, const Lines& lines) {
    MediaInfoRecord record = DefaultRecord(path);
    const Groups groups = GroupReport(lines);
    ReadVideo(groups.video, record);
    ReadAudio(groups.audio, record);
    ReadFormat(groups.format, record);
    Repair(record);
    return record;
}

MediaInfoRecord FFprobeUtil::GetMediaInfo(const std::string& path,
                                          const std::atomic<bool>* cancel) {
    const CommandLine command = ProbeCommand(path);
    LogUtil::Info("FFprobeUtil::GetMediaInfo,mediaInfoCmd:" + command.Text());
    // A cancelled or oversized run gives no lines, so the result is the default record with the
    // path set.
    return ParseReport(path, CmdUtil::GetStdoutLineList(command, cancel));
}
