/*
 * Tests the FFmpeg command generator: the width bands and the levels each offers, the options a
 * level yields from the probed facts, the whole command with quoting, rotation and pixel format,
 * the parameter set, and one real encode. Records are faked in the media-info cache so nothing is
 * probed, except in the last test, which converts files made by MediaFactory. Standard output is
 * captured where refused inputs print an error line, so that line can be checked.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "Util/FFprobeUtil.h"
#include "Util/MediaInfo.h"
#include "Util/QtCmdRunner.h"
#include "transcode/FFmpegCmdGenerator.h"
#include "support/MediaFactory.h"

namespace {

using Levels = std::vector<std::string>;

// Puts a made-up record for path into the media-info cache: a 1920x1080, 25 fps clip with
// 8 Mbit/s video and 128 kbit/s stereo audio, changed by overrides ("<erase>" removes a key).
std::string Fake(const std::string& path, const MediaInfoRecord& overrides = {}) {
    // Starts from what ParseReport makes of an empty report for path; the defaults and overrides
    // below are laid over it.
    MediaInfoRecord record = FFprobeUtil::ParseReport(path, {});
    for (const auto& [key, value] :
         MediaInfoRecord{{"IsMediaFile", "true"}, {"HasVideo", "true"}, {"HasAudio", "true"},
                         {"VideoCodec", "h264"}, {"AudioCodec", "aac"}, {"Width", "1920"},
                         {"Height", "1080"}, {"VideoFramerate", "25.000000"},
                         {"VideoBitrate", "8000000"}, {"AudioBitrate", "128000"},
                         {"pix_fmt", "yuv420p"}}) {
        record[key] = value;
    }
    for (const auto& [key, value] : overrides) {
        // "<erase>" lets a case test a missing key, which is not the same as an empty value.
        if (value == "<erase>") {
            record.erase(key);
        } else {
            record[key] = value;
        }
    }
    // Writes under the cache's mutex, as every test in these suites does.
    std::lock_guard<std::mutex> lock(MediaInfo::CacheMutex());
    MediaInfo::Cache()[path] = record;
    return path;
}

// Both ends are included: Range(90, 99) gives ten levels.
Levels Range(int from, int to) {
    Levels levels;
    for (int level = from; level <= to; ++level) {
        levels.push_back(std::to_string(level));
    }
    return levels;
}

// One width: the band name it maps to, the levels GetQualitys offers and the exact text it prints
// to stdout.
struct BandCase {
    int width;
    const char* range;
    Levels levels;
    const char* console;
};

class GeneratorBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(GeneratorBands, RangeLevelsAndRefusals) {
    const BandCase& c = GetParam();
    EXPECT_EQ(FFmpegCmdGenerator::GetResolutionRange(c.width), c.range);
    const std::string path =
        Fake("/fake/band" + std::to_string(c.width) + ".mp4", {{"Width", std::to_string(c.width)}});
    // Captured so that an accepted width is shown to print nothing, and a refused one exactly one
    // error line.
    testing::internal::CaptureStdout();
    EXPECT_EQ(FFmpegCmdGenerator::GetQualitys(path), c.levels);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
}

const char* const kWide = "Error,FFmpegCmdGenerator::GetQualitys, video width>4500, not supported now!\n";
const char* const kNarrow = "Error,FFmpegCmdGenerator::GetQualitys, video width<480, not supported now!\n";

// Each band is checked at both edges. Below 480 is s480p, refused. 480 to 999 is 480p with 90–99,
// 1000 to 1599 is 720p and 1600 to 2049 is 1080p, both with 80–99. 2050 to 2999 is 2k and 3000 to
// 4499 is 4k, both with 70–99. From 4500 up is b4k, refused. An off-by-one at any edge fails a
// case.
INSTANTIATE_TEST_SUITE_P(
    Widths, GeneratorBands,
    ::testing::Values(BandCase{0, "s480p", {}, kNarrow}, BandCase{479, "s480p", {}, kNarrow},
                      BandCase{480, "480p", Range(90, 99), ""},
                      BandCase{999, "480p", Range(90, 99), ""},
                      BandCase{1000, "720p", Range(80, 99), ""},
                      BandCase{1599, "720p", Range(80, 99), ""},
                      BandCase{1600, "1080p", Range(80, 99), ""},
                      BandCase{2049, "1080p", Range(80, 99), ""},
                      BandCase{2050, "2k", Range(70, 99), ""},
                      BandCase{2999, "2k", Range(70, 99), ""},
                      BandCase{3000, "4k", Range(70, 99), ""},
                      BandCase{4499, "4k", Range(70, 99), ""},
                      BandCase{4500, "b4k", {}, kWide}, BandCase{8000, "b4k", {}, kWide}),
    [](const auto& info) { return "w" + std::to_string(info.param.width); });

TEST(GeneratorLevels, AudioOnlyIsRefusedWhateverItsWidth) {
    // Width 1920 would offer 80 to 99, so the empty list shows HasVideo is checked first; the
    // message names Generate, not GetQualitys.
    const std::string path = Fake("/fake/audio.m4a", {{"HasVideo", "false"}, {"Width", "1920"}});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(FFmpegCmdGenerator::GetQualitys(path).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error,FFmpegCmdGenerator::Generate, no video was found for inputFile:" + path + "\n");
}

TEST(GeneratorLevels, PortraitCountsByWidth) {
    // Width 1080 sits in the 720p band (1000 to 1599); the height of 1920 does not move it.
    const std::string path = Fake("/fake/portrait.mp4", {{"Width", "1080"}, {"Height", "1920"}});
    EXPECT_EQ(FFmpegCmdGenerator::GetQualitys(path), Range(80, 99));
}

// The options between the metadata option and the output path.
std::string Options(const std::string& input, const std::string& quality) {
    // Slices from "-movflags" to just before the quoted output path, dropping the encoder, input
    // and metadata parts.
    const std::string command = FFmpegCmdGenerator::Generate(input, "/out/o.mp4", quality);
    const auto start = command.find("-movflags");
    const auto end = command.rfind(" \"/out/o.mp4\"");
    return command.substr(start, end - start);
}

// A named case: overrides for the fake record, the level, and the expected options string.
struct ParamsCase {
    const char* name;
    MediaInfoRecord input;
    const char* quality;
    const char* options;
};

// Bit rates: the level's own (2500000 video, 128000 audio at 95) applies when the input's is
// higher, unknown, negative or beyond int range; a lower positive input rate such as 900000 is
// kept.
class GeneratorParams : public ::testing::TestWithParam<ParamsCase> {};

// Edge cases: an odd 1279x719 becomes 1280x720. Video-only swaps -acodec aac for -an and drops
// -b:a. A level outside the band (85 for a 640-wide input, offered 90 to 99) gives zeros and an
// empty preset. A refused width of 4500 gives empty values.
TEST_P(GeneratorParams, Options) {
    // The case name serves as the fake file name and as the test's reported name.
    const std::string path = Fake(std::string("/fake/") + GetParam().name + ".mp4", GetParam().input);
    EXPECT_EQ(Options(path, GetParam().quality), GetParam().options);
}

// Level 80 on 1920x1080 scales to 1280x720 with 1200000 and 64000. Wide80's 1920x800 at width 1280
// gives 800 × 1280 / 1920 = 533.3, written as the even 534. Frame rates above 24 (25, 29.97)
// become 24.000, lower ones such as 15 and 23.976 are kept to three decimals, and 0 takes 24.000.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorParams,
    ::testing::Values(
        ParamsCase{"FullHd95", {}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                   "-b:v 2500000 -b:a 128000 -r 24.000"},
        ParamsCase{"FullHd80", {}, "80",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1280x720 "
                   "-b:v 1200000 -b:a 64000 -r 24.000"},
        ParamsCase{"Wide80", {{"Height", "800"}}, "80",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1280x534 "
                   "-b:v 1200000 -b:a 64000 -r 24.000"},
        ParamsCase{"BitrateUnknownUsesTheLevel", {{"VideoBitrate", "N/A"}}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                   "-b:v 2500000 -b:a 128000 -r 24.000"},
        // A raw source's 2.46 Gbit/s, and rates a broken duration gave: the level decides.
        ParamsCase{"BitrateAboveTheIntRangeUsesTheLevel",
                   {{"VideoBitrate", "2457599999"}, {"AudioBitrate", "4608000000"}}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                   "-b:v 2500000 -b:a 128000 -r 24.000"},
        ParamsCase{"NegativeBitrateUsesTheLevel",
                   {{"VideoBitrate", "-1102820"}, {"AudioBitrate", "-5"}}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                   "-b:v 2500000 -b:a 128000 -r 24.000"},
        ParamsCase{"LowerInputBitratesAreKept",
                   {{"VideoBitrate", "900000"}, {"AudioBitrate", "96000"}}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                   "-b:v 900000 -b:a 96000 -r 24.000"},
        ParamsCase{"Ntsc", {{"VideoFramerate", "29.970030"}}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                   "-b:v 2500000 -b:a 128000 -r 24.000"},
        ParamsCase{"SlowFrameRateIsKept", {{"VideoFramerate", "15.000000"}}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                   "-b:v 2500000 -b:a 128000 -r 15.000"},
        ParamsCase{"FilmRate", {{"VideoFramerate", "23.976024"}}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                   "-b:v 2500000 -b:a 128000 -r 23.976"},
        ParamsCase{"UnknownFrameRateTakesTheLevel", {{"VideoFramerate", "0.000000"}}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                   "-b:v 2500000 -b:a 128000 -r 24.000"},
        ParamsCase{"OddWidthAndHeightBecomeEven",
                   {{"Width", "1279"}, {"Height", "719"}, {"VideoBitrate", "500000"}}, "99",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1280x720 "
                   "-b:v 500000 -b:a 64000 -r 24.000"},
        ParamsCase{"VideoOnly", {{"HasAudio", "false"}, {"AudioBitrate", "0"}}, "95",
                   "-movflags +faststart -vcodec h264 -an -preset medium -s 1920x1080 "
                   "-b:v 2500000 -r 24.000"},
        ParamsCase{"LevelTheRangeLacksGivesZeros", {{"Width", "640"}, {"Height", "360"}}, "85",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset  -s 0x0 -b:v 0 "
                   "-b:a 0 -r 0.000"},
        ParamsCase{"RefusedInputGivesEmptyValues", {{"Width", "4500"}}, "95",
                   "-movflags +faststart -vcodec h264 -acodec aac -preset  -s x -b:v  -b:a  "
                   "-r "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeneratorCommand, WholeCommandWithRotationAndTenBit) {
    const std::string encoder = FFmpegCmdGenerator::GetEncoderPath();
    EXPECT_EQ(QFileInfo(QString::fromStdString(encoder)).fileName(), QString("encoder"));

    const std::string plain = Fake("/fake/in put.mkv");
    // Input and output are quoted, so the spaces in "in put.mkv" and "out put.mp4" stay within one
    // argument.
    EXPECT_EQ(FFmpegCmdGenerator::Generate(plain, "/o/out put.mp4", "95"),
              "\"" + encoder +
                  "\" -y -i \"/fake/in put.mkv\" -metadata encoding_tool=Lavf58.29.10_TZ1.1 "
                  "-movflags +faststart -vcodec h264 -acodec aac -preset medium -s 1920x1080 "
                  "-b:v 2500000 -b:a 128000 -r 24.000 \"/o/out put.mp4\"");

    // A Rotation key, even "0", puts -noautorotate before -y, and a 10-bit 4:2:0 input gets
    // -pix_fmt yuv420p right after the input; only the start of the command is compared.
    const std::string phone = Fake("/fake/phone.mp4", {{"Rotation", "0"}, {"pix_fmt", "yuv420p10le"}});
    const std::string command = FFmpegCmdGenerator::Generate(phone, "/o/p.mp4", "95");
    EXPECT_EQ(command.find("\"" + encoder + "\" -noautorotate -y -i \"/fake/phone.mp4\" "
                           "-pix_fmt yuv420p -metadata "),
              0u)
        << command;

    // A 10-bit 4:2:2 input gets no -pix_fmt at all.
    const std::string fourTwoTwo = Fake("/fake/422.mov", {{"pix_fmt", "yuv422p10le"}});
    EXPECT_EQ(FFmpegCmdGenerator::Generate(fourTwoTwo, "/o/q.mp4", "95").find("-pix_fmt"),
              std::string::npos);
}

TEST(GeneratorParamsSet, HoldsTheCopiedFacts) {
    // Rotation -90 sets HasRotation to "true", and the erased pix_fmt comes back as an empty
    // value; the set holds 11 entries.
    const std::string path = Fake("/fake/facts.mp4", {{"Rotation", "-90"}, {"pix_fmt", "<erase>"}});
    const auto params = FFmpegCmdGenerator::GetFFmpegParams(path, "/o/x.mp4", "95");
    EXPECT_EQ(params.at("InputFile"), path);
    EXPECT_EQ(params.at("OutputFile"), "/o/x.mp4");
    EXPECT_EQ(params.at("HasAudio"), "true");
    EXPECT_EQ(params.at("HasRotation"), "true");
    EXPECT_EQ(params.at("pix_fmt"), "");
    EXPECT_EQ(params.size(), 11u);

    const std::string refused = Fake("/fake/refused.mp4", {{"HasVideo", "false"}});
    testing::internal::CaptureStdout();
    // A refused input yields only 2 entries, along with the same error line GetQualitys prints.
    EXPECT_EQ(FFmpegCmdGenerator::GetFFmpegParams(refused, "/o/y.mp4", "95").size(), 2u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error,FFmpegCmdGenerator::Generate, no video was found for inputFile:" + refused + "\n");
}

// The command's pieces reach the real encoder unchanged, whatever the names hold.
TEST(GeneratorCommand, EncoderConvertsFilesWithAwkwardNames) {
    // The converted outputs go when out leaves scope at the end of the test.
    QTemporaryDir out;
    // Names with quotes, a dollar sign, a leading dash and non-ASCII characters; the dash could
    // otherwise read as an option.
    for (const char* name : {"a \"b\" $c.mp4", "-中文 名.mp4"}) {
        const std::string input = MediaFactory::CopyAs("av.mp4", name);
        const std::string output = (out.path() + "/" + name).toStdString();
        testing::internal::CaptureStdout();
        Util::QtCmdRunner runner(FFmpegCmdGenerator::GenerateCommand(input, output, "95"));
        runner.Start();
        // Polls until the encoder finishes, reading its output on each pass.
        while (!runner.IsCompleted()) {
            runner.ReadStdout();
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(runner.GetExitCode(), 0) << name;
        // The output is probed for real, so the codecs seen are those of the converted file.
        const MediaInfoRecord result = FFprobeUtil::GetMediaInfo(output);
        EXPECT_EQ(result.at("VideoCodec"), "h264") << name;
        EXPECT_EQ(result.at("AudioCodec"), "aac") << name;
    }
}

}  // namespace
