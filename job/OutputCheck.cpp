#include "job/OutputCheck.h"

#include <algorithm>
#include <cmath>

#include "Util/CmdUtil.h"
#include "Util/FFprobeUtil.h"
#include "Util/MediaNumbers.h"
#include "Util/StringUtil.h"

namespace {

std::string At(const MediaInfoRecord& record, const std::string& key) {
    const auto found = record.find(key);
    return found == record.end() ? std::string() : found->second;
}

bool IsMp4(const std::vector<std::string>& reportLines) {
    for (const std::string& line : reportLines) {
        if (StringUtil::StartsWith(line, "format_name=")) {
            return StringUtil::Contains(line, "mp4");
        }
    }
    return false;
}

}  // namespace

double ExpectedDuration(const MediaInfoRecord& input) {
    const double container = MediaNumbers::Duration(At(input, "OverallDuration"));
    const double streams = std::max(MediaNumbers::Duration(At(input, "VideoDuration")),
                                    MediaNumbers::Duration(At(input, "AudioDuration")));
    // A container that claims nothing, less than nothing or far more or less than its
    // streams hold is not believed (a patched or damaged header).
    if (streams > 0.0 &&
        (container <= 0.0 || std::fabs(container - streams) > std::max(0.1 * streams, 1.0))) {
        return streams;
    }
    return container;
}

OutputVerdict CheckOutput(const MediaInfoRecord& input, const std::string& outputFile) {
    // Probed afresh, not through the cache: the file was just written.
    const auto lines = CmdUtil::GetStdoutLineList(FFprobeUtil::ProbeCommand(outputFile));
    const MediaInfoRecord output = FFprobeUtil::ParseReport(outputFile, lines);
    if (!IsMp4(lines)) {
        return {false, "the output is not an MP4 file"};
    }
    if (At(output, "VideoCodec") != "h264") {
        return {false, "the output has no H.264 video (" + At(output, "VideoCodec") + ")"};
    }
    if (At(input, "HasAudio") == "true" && At(output, "AudioCodec") != "aac") {
        return {false, "the output has no AAC audio (" + At(output, "AudioCodec") + ")"};
    }
    const double expected = ExpectedDuration(input);
    const double actual = MediaNumbers::Duration(At(output, "OverallDuration"));
    if (actual <= 0.0) {
        return {false, "the output has no duration"};
    }
    // An input whose duration is unknown cannot be compared; its output only has to play.
    if (expected > 0.0 && std::fabs(actual - expected) > std::max(0.02 * expected, 0.5)) {
        return {false, "the output lasts " + StringUtil::ToFixed(actual, 3) + " s of " +
                           StringUtil::ToFixed(expected, 3) + " s"};
    }
    return {true, ""};
}
