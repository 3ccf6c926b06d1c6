/*
 * Turns a probed input and a quality level into encoder settings and an encoder command.
 * GetQualitys and GetFFmpegParams both read the record from MediaInfo::GetMediaInfo and refuse in
 * the same cases: a HasVideo of "false", a width range of "b4k" or "s480p", or a zero height. Each
 * refusal prints a console line. For an accepted input, the chosen level's row from
 * QualityMappingTables gives the settings, and the probe's own numbers can only lower them.
 * GenerateCommand lays the Params out as options, and Generate returns that command as text.
 */
#include "transcode/FFmpegCmdGenerator.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/MediaInfo.h"
#include "Util/MediaNumbers.h"
#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "Util/StringUtil.h"
#include "transcode/QualityMappingTables.h"

namespace {

template <typename T>
T MinOf(T a, T b) {
    return a > b ? b : a;
}

bool IsSupportedRange(const std::string& range) {
    return range == "4k" || range == "2k" || range == "1080p" || range == "720p" ||
           range == "480p";
}

std::string Read(const std::map<std::string, std::string>& map, const std::string& key) {
    const auto found = map.find(key);
    return found == map.end() ? std::string() : found->second;
}

}  // namespace

// The lower bounds are 480, 1000, 1600, 2050, 3000 and 4500. So 640 gives "480p", 1920 gives
// "1080p", and an unknown width of 0 gives "s480p".
std::string FFmpegCmdGenerator::GetResolutionRange(int width) {
    if (width > 4499) return "b4k";
    if (width > 2999) return "4k";
    if (width > 2049) return "2k";
    if (width > 1599) return "1080p";
    if (width > 999) return "720p";
    if (width > 479) return "480p";
    return "s480p";
}

std::vector<std::string> FFmpegCmdGenerator::GetQualitys(const std::string& inputFile) {
    const MediaInfoRecord info = MediaInfo::GetMediaInfo(inputFile);
    const std::string range = GetResolutionRange(MediaNumbers::Size(Read(info, "Width")));
    // Only an explicit "false" refuses here; a record with no HasVideo key passes this check.
    if (Read(info, "HasVideo") == "false") {
        std::cout << "Error,FFmpegCmdGenerator::Generate, no video was found for inputFile:"
                  << inputFile << std::endl;
        return {};
    }
    if (range == "b4k") {
        std::cout << "Error,FFmpegCmdGenerator::GetQualitys, video width>4500, not supported now!"
                  << std::endl;
        return {};
    }
    if (range == "s480p") {
        std::cout << "Error,FFmpegCmdGenerator::GetQualitys, video width<480, not supported now!"
                  << std::endl;
        return {};
    }
    if (MediaNumbers::Size(Read(info, "Height")) == 0) {
        std::cout << "Error,FFmpegCmdGenerator::GetQualitys, video height unknown, not supported now!"
                  << std::endl;
        return {};
    }
    return QualityMappingTables::Instance().GetLevels(range);
}

FFmpegCmdGenerator::Params FFmpegCmdGenerator::GetFFmpegParams(const std::string& inputFile,
                                                               const std::string& outputFile,
                                                               const std::string& quality) {
    // Callers always get InputFile and OutputFile. Every early return below leaves only these two
    // keys, and a missing Width is how a refused input is told apart.
    Params params{{"InputFile", inputFile}, {"OutputFile", outputFile}};
    const MediaInfoRecord info = MediaInfo::GetMediaInfo(inputFile);
    // Unknown (0) where the probe said nothing usable; then the level's value applies.
    const std::int64_t inVideoBitrate = MediaNumbers::Bitrate(Read(info, "VideoBitrate"));
    const std::int64_t inAudioBitrate = MediaNumbers::Bitrate(Read(info, "AudioBitrate"));
    const double inFramerate = MediaNumbers::Framerate(Read(info, "VideoFramerate"));
    const int inWidth = MediaNumbers::Size(Read(info, "Width"));
    const int inHeight = MediaNumbers::Size(Read(info, "Height"));

    if (Read(info, "HasVideo") == "false") {
        std::cout << "Error,FFmpegCmdGenerator::Generate, no video was found for inputFile:"
                  << inputFile << std::endl;
        return params;
    }
    const std::string range = GetResolutionRange(inWidth);
    if (range == "b4k") {
        std::cout << "Error,FFmpegCmdGenerator::Generate, video width>4500, not supported now!"
                  << std::endl;
        return params;
    }
    if (range == "s480p") {
        std::cout << "Error,FFmpegCmdGenerator::Generate, video width<480, not supported now!"
                  << std::endl;
        return params;
    }
    if (inHeight == 0) {
        std::cout << "Error,FFmpegCmdGenerator::Generate, video height unknown, not supported now!"
                  << std::endl;
        return params;
    }
    if (!IsSupportedRange(range)) {
        std::cout << "Error,FFmpegCmdGenerator::Generate,resolution_range invalid, resolution_range:"
                  << range << std::endl;
        return params;
    }

    // A level that is not in the range's table gives an empty row, and Read then yields an empty
    // string for every key.
    const auto row = QualityMappingTables::Instance().GetRow(range, quality);
    const std::int64_t mapVideoBitrate = StringUtil::ToInt64(Read(row, "VideoBitrate"));
    const std::int64_t mapAudioBitrate = StringUtil::ToInt64(Read(row, "AudioBitrate"));
    const double mapFramerate = StringUtil::ToDouble(Read(row, "VideoFramerate"));
    const int mapWidth = StringUtil::ToInt(Read(row, "Width"));

    // A known input bitrate can only lower the level's: 800000 in, against 1000000 in the row,
    // gives 800000. An unknown 0 takes the row value.
    const std::int64_t videoBitrate =
        inVideoBitrate != 0 ? MinOf(inVideoBitrate, mapVideoBitrate) : mapVideoBitrate;
    const std::int64_t audioBitrate =
        inAudioBitrate != 0 ? MinOf(inAudioBitrate, mapAudioBitrate) : mapAudioBitrate;
    // The test is > 0 rather than != 0, so a negative rate also falls back to the row's rate.
    const double framerate = inFramerate > 0.0 ? MinOf(inFramerate, mapFramerate) : mapFramerate;
    // The row caps the width, and the height is scaled to keep the aspect, truncated. For 1366x768
    // at 720p level 95, the width is 1280 and the height is 768 * 1280 / 1366 = 719.6, which
    // becomes 719.
    int width = MinOf(inWidth, mapWidth);
    int height = width == inWidth
                     ? inHeight
                     : static_cast<int>(static_cast<double>(inHeight) * width / inWidth);
    // A picture far wider than high keeps at least two lines when scaled down.
    if (width > 0 && height < 2) {
        height = 2;
    }
    // Odd sizes go up by one, so the 719 above becomes 720. h264 output in 4:2:0 needs even
    // dimensions.
    width += width % 2;
    height += height % 2;

    params["Preset"] = Read(row, "Preset");
    params["VideoBitrate"] = std::to_string(videoBitrate);
    params["AudioBitrate"] = std::to_string(audioBitrate);
    // Three decimals, so 24 becomes "24.000" and 0.51 becomes "0.510".
    params["VideoFramerate"] = StringUtil::ToFixed(framerate, 3);
    params["Width"] = std::to_string(width);
    params["Height"] = std::to_string(height);
    params["HasAudio"] = Read(info, "HasAudio");
    params["pix_fmt"] = Read(info, "pix_fmt");
    // "true" whenever the record has a Rotation key, whatever its value.
    params["HasRotation"] = StringUtil::BoolToStr(info.count("Rotation") != 0);
    return params;
}

std::string FFmpegCmdGenerator::GetEncoderPath() {
    return OSUtil::JoinPath(OSUtil::JoinPath(OSUtil::GetAppDirPath(), "bin"),
                            "encoder" + Platform::ExecutableSuffix());
}

CommandLine FFmpegCmdGenerator::GenerateCommand(const std::string& inputFile,
                                                const std::string& outputFile,
                                                const std::string& quality) {
    const Params params = GetFFmpegParams(inputFile, outputFile, quality);
    // Only an explicit "false" drops audio; a missing HasAudio key keeps the audio options.
    const bool videoOnly = Read(params, "HasAudio") == "false";

    CommandLine command(GetEncoderPath());
    // Placed before -i, where ffmpeg reads it as an option of that input.
    if (Read(params, "HasRotation") == "true") {
        command.Options("-noautorotate");
    }
    command.Options("-y -i").Quoted(inputFile);
    // Placed after -i, so it sets the output's pixel format: 10-bit input is written as 8-bit
    // yuv420p.
    if (Read(params, "pix_fmt") == "yuv420p10le") {
        command.Options("-pix_fmt yuv420p");
    }
    command.Options("-metadata").Value("encoding_tool=Lavf58.29.10_TZ" + AppInfo::Version());
    // The video-only form adds -an and leaves out -acodec and, further on, -b:a.
    command.Options(videoOnly ? "-movflags +faststart -vcodec h264 -an -preset"
                              : "-movflags +faststart -vcodec h264 -acodec aac -preset");
    command.Value(Read(params, "Preset"));
    command.Options("-s").Value(Read(params, "Width") + "x" + Read(params, "Height"));
    command.Options("-b:v").Value(Read(params, "VideoBitrate"));
    if (!videoOnly) {
        command.Options("-b:a").Value(Read(params, "AudioBitrate"));
    }
    command.Options("-r").Value(Read(params, "VideoFramerate")).Quoted(outputFile);

    LogUtil::Info(std::string(videoOnly ? "FFmpegCmdGenerator::Generate,videoOnly,ffmpeg_cmd:"
                                        : "FFmpegCmdGenerator::Generate,ffmpeg_cmd:") +
                  command.Text());
    return command;
}

std::string FFmpegCmdGenerator::Generate(const std::string& inputFile,
                                         const std::string& outputFile,
                                         const std::string& quality) {
    // Builds the command once and flattens it to text, so this path logs it too.
    return GenerateCommand(inputFile, outputFile, quality).Text();
}
