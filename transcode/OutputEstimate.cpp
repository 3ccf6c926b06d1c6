/*
 * Estimates an output's size in bytes by multiplying an input's probed duration by the sum of the
 * video and audio bit rates that the FFmpeg parameters give for a level. ForInput probes the file,
 * fetches the parameters, pulls the three fields by key and passes their text to Bytes. Total adds
 * ForInput over a list.
 */
#include "transcode/OutputEstimate.h"

#include "Util/MediaInfo.h"
#include "Util/MediaNumbers.h"
#include "transcode/FFmpegCmdGenerator.h"

namespace OutputEstimate {

namespace {
// A missing key yields an empty string rather than an error, so absent fields still reach Bytes.
std::string ValueOf(const std::map<std::string, std::string>& map, const char* key) {
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second;
}
}  // namespace

std::int64_t Bytes(const std::string& durationText, const std::string& videoBitrate,
                   const std::string& audioBitrate) {
    // Both are in range (a week at most, the levels' bitrates), so the product fits.
    const double duration = MediaNumbers::Duration(durationText);
    const std::int64_t bitrates =
        MediaNumbers::Bitrate(videoBitrate) + MediaNumbers::Bitrate(audioBitrate);
    // Multiplying by 0.125 divides bits by eight to give bytes, and the cast drops any fraction:
    // 60 * (2000000 + 128000) * 0.125 = 15960000.
    return static_cast<std::int64_t>(duration * static_cast<double>(bitrates) * 0.125);
}

std::int64_t ForInput(const std::string& inputFile, const std::string& level) {
    const MediaInfoRecord info = MediaInfo::GetMediaInfo(inputFile);
    const auto params = FFmpegCmdGenerator::GetFFmpegParams(inputFile, "", level);
    return Bytes(ValueOf(info, "OverallDuration"), ValueOf(params, "VideoBitrate"),
                 ValueOf(params, "AudioBitrate"));
}

std::int64_t Total(const std::vector<std::string>& inputFiles, const std::string& level) {
    std::int64_t total = 0;
    for (const std::string& input : inputFiles) {
        // Each input is probed and parameterised again on every call, and an empty list gives 0.
        total += ForInput(input, level);
    }
    return total;
}

}  // namespace OutputEstimate
