// Probe reports with numbers no real file has: each either plans a conversion from sane
// values (the level's, where the report's mean nothing) or is refused; none gives a
// command with negative, zero or overflowed sizes and rates.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Util/FFprobeUtil.h"
#include "Util/MediaInfo.h"
#include "transcode/FFmpegCmdGenerator.h"
#include "transcode/InputCheck.h"

namespace {

// The stored report, probed as if for a file of the same name; returns that name.
std::string Probed(const std::string& finding) {
    std::ifstream file(std::string(TRANZIO_TEST_DATA "/fuzz-findings/probe/") + finding);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    // Fails loudly when the stored finding is missing or unreadable, because the ifstream then
    // yields no lines and an empty report would otherwise pass as a refused file.
    EXPECT_FALSE(lines.empty()) << finding;
    const std::string path = "/fake/findings/" + finding + ".mp4";
    std::lock_guard<std::mutex> lock(MediaInfo::CacheMutex());
    // The record goes into MediaInfo's cache under a path that is not on disk. Every later call in
    // the test names this path.
    MediaInfo::Cache()[path] = FFprobeUtil::ParseReport(path, lines);
    return path;
}

// The options between the metadata option and the output path.
std::string Options(const std::string& input) {
    const std::string command = FFmpegCmdGenerator::Generate(input, "/out/o.mp4", "95");
    // Starting at -movflags skips the encoder path, the input path and the metadata value. That
    // value carries AppInfo::Version() and would tie the expected strings to a version.
    const auto start = command.find("-movflags");
    // Stops before the quoted output path, so "… -r 24.000 \"/out/o.mp4\"" yields "-movflags … -r
    // 24.000".
    return command.substr(start, command.rfind(" \"/out/o.mp4\"") - start);
}

struct FindingCase {
    const char* file;
    const char* refusal;  // "" when the file is converted
    const char* options;  // the plan at level 95 when converted
};

class ProbeFindings : public ::testing::TestWithParam<FindingCase> {};

TEST_P(ProbeFindings, PlanSaneValuesOrRefuse) {
    const FindingCase& c = GetParam();
    // Refused files make GetQualitys and GetFFmpegParams print error lines to stdout. Capturing
    // keeps those lines out of the test output, and the captured text is then dropped.
    testing::internal::CaptureStdout();
    const std::string path = Probed(c.file);
    const std::string refusal = RefusalOf(MediaInfo::GetMediaInfo(path));
    const std::vector<std::string> levels = FFmpegCmdGenerator::GetQualitys(path);
    const FFmpegCmdGenerator::Params params =
        FFmpegCmdGenerator::GetFFmpegParams(path, "/out/o.mp4", "95");
    const std::string options = Options(path);
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(refusal, c.refusal);
    if (*c.refusal != '\0') {
        EXPECT_TRUE(levels.empty()) << "levels offered for a refused file";
        // GetFFmpegParams returns only InputFile and OutputFile when it gives up, so a Width key
        // would mean settings were planned.
        EXPECT_EQ(params.count("Width"), 0u) << "a plan for a refused file";
        return;
    }
    // Converted cases are 640 wide, which falls in the "480p" range (480 to 999); that table has
    // the ten levels 90 to 99.
    EXPECT_EQ(levels.size(), 10u);
    EXPECT_EQ(options, c.options);
}

// The converted plans equal the 480p level-95 row (1000000 video, 48000 audio, 24 fps) at the
// input's 640x360, which is under the row's 854 width. None of the report's odd numbers reaches
// the command.
INSTANTIATE_TEST_SUITE_P(
    Stored, ProbeFindings,
    ::testing::Values(
        FindingCase{"height_int_max.ini", "无法识别视频尺寸的文件不支持!", ""},
        FindingCase{"height_negative.ini", "无法识别视频尺寸的文件不支持!", ""},
        FindingCase{"height_missing.ini", "无法识别视频尺寸的文件不支持!", ""},
        FindingCase{"bitrate_negative.ini", "",
                    "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 640x360 "
                    "-b:v 1000000 -b:a 48000 -r 24.000"},
        FindingCase{"bitrate_estimate_negative.ini", "",
                    "-movflags +faststart -vcodec h264 -an -preset medium -s 640x360 "
                    "-b:v 1000000 -r 24.000"},
        FindingCase{"framerate_tiny.ini", "",
                    "-movflags +faststart -vcodec h264 -an -preset medium -s 640x360 "
                    "-b:v 1000000 -r 24.000"}),
    [](const auto& info) {
        // A test is named by its file name up to the first dot, so "height_int_max.ini" becomes
        // "height_int_max"; gtest parameter names allow only letters, digits and underscores.
        const std::string file = info.param.file;
        return file.substr(0, file.find('.'));
    });

// A report built from one stream's numbers at the edges of their ranges.
std::string ProbedStream(const std::string& name, const std::string& width,
                         const std::string& height, const std::string& bitrate,
                         const std::string& rate) {
    // The report has one h264 video stream and no audio stream, so the expected plans take the
    // video-only form with no -b:a.
    std::vector<std::string> lines = {"[streams.stream.0]", "codec_name=h264", "codec_type=video",
                                      "width=" + width, "height=" + height,
                                      "bit_rate=" + bitrate, "r_frame_rate=" + rate,
                                      "[streams.stream.0.disposition]"};
    const std::string path = "/fake/edges/" + name + ".mp4";
    std::lock_guard<std::mutex> lock(MediaInfo::CacheMutex());
    MediaInfo::Cache()[path] = FFprobeUtil::ParseReport(path, lines);
    return path;
}

// The cases mark boundaries. Height 16384 is accepted and 16385 refused. A width of 2147483647
// gets the size refusal, not the width one. A rate of 1/2 falls back to the level's 24, while
// 51/100 is kept as 0.510. 1001/1 gives 24 either way.
TEST(ProbeEdges, NumbersAtTheEdgesOfTheirRanges) {
    // Trace of OneLineHigh: a width of 4000 is in range "4k", whose level-95 row has width 3840.
    // The height is int(1 * 3840 / 4000) = 0, which is raised to 2, giving 3840x2.
    const struct {
        const char* name;
        const char* width;
        const char* height;
        const char* bitrate;
        const char* rate;
        const char* plan;  // "-s ... -r ..." at level 95, or the refusal
    } cases[] = {
        {"TallestPicture", "640", "16384", "800000", "25/1", "-s 640x16384 -b:v 800000 -r 24.000"},
        {"TooTall", "640", "16385", "800000", "25/1", "无法识别视频尺寸的文件不支持!"},
        {"WidestBeyondAnyPicture", "2147483647", "360", "800000", "25/1", "无法识别视频尺寸的文件不支持!"},
        {"OneLineHigh", "4000", "1", "800000", "25/1", "-s 3840x2 -b:v 800000 -r 24.000"},
        {"BitrateOverTenGiga", "640", "360", "10000000001", "25/1", "-s 640x360 -b:v 1000000 -r 24.000"},
        {"RawSource", "640", "360", "2460000000", "25/1", "-s 640x360 -b:v 1000000 -r 24.000"},
        {"HalfAFrame", "640", "360", "800000", "1/2", "-s 640x360 -b:v 800000 -r 24.000"},
        {"JustAboveHalf", "640", "360", "800000", "51/100", "-s 640x360 -b:v 800000 -r 0.510"},
        {"ThousandAndOne", "640", "360", "800000", "1001/1", "-s 640x360 -b:v 800000 -r 24.000"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        const std::string path = ProbedStream(c.name, c.width, c.height, c.bitrate, c.rate);
        const std::string refusal = RefusalOf(MediaInfo::GetMediaInfo(path));
        const std::string options = refusal.empty() ? Options(path) : "";
        testing::internal::GetCapturedStdout();
        if (!refusal.empty()) {
            EXPECT_EQ(refusal, c.plan) << c.name;
            continue;
        }
        const auto from = options.find("-s ");
        // Compares from "-s " onward, so codec and preset options are not repeated in every case.
        // If "-s " is absent, the failure shows the whole option text.
        EXPECT_EQ(from == std::string::npos ? options : options.substr(from), c.plan) << c.name;
    }
}

}  // namespace
