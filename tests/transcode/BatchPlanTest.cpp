/*
 * Tests batch planning: the quality levels every file in a batch offers, the summed size estimate,
 * the split of probed files into accepted and refused, and the refusal summary text. Inputs are
 * records written straight into the media-info cache under its mutex, so no real file is probed.
 */
#include <gtest/gtest.h>

#include "Util/MediaInfo.h"
#include "transcode/BatchPlan.h"
#include "transcode/InputCheck.h"
#include "transcode/OutputEstimate.h"

namespace {

using Levels = std::vector<std::string>;

// A probed clip in the media-info cache: width x 720 (any width), with the given length and
// bit rates.
std::string Clip(const std::string& path, int width, const std::string& duration = "100",
                 const std::string& videoBitrate = "100000",
                 const std::string& audioBitrate = "32000") {
    std::lock_guard<std::mutex> lock(MediaInfo::CacheMutex());
    MediaInfo::Cache()[path] = {{"IsMediaFile", "true"},
                                {"HasVideo", "true"},
                                {"HasAudio", "true"},
                                {"Width", std::to_string(width)},
                                {"Height", "720"},
                                {"VideoFramerate", "25.000000"},
                                {"OverallDuration", duration},
                                {"VideoBitrate", videoBitrate},
                                {"AudioBitrate", audioBitrate}};
    return path;
}

Levels From(int lowest) {
    Levels levels;
    // From(70) gives "70" through "99" in ascending order, 30 levels.
    for (int level = lowest; level <= 99; ++level) {
        levels.push_back(std::to_string(level));
    }
    return levels;
}

TEST(BatchPlanCommonLevels, TheLevelsEveryFileOffers) {
    const std::string uhd = Clip("/batch/uhd.mp4", 3840);
    const std::string fullHd = Clip("/batch/fullhd.mp4", 1920);
    const std::string sd = Clip("/batch/sd.mp4", 640);
    const struct {
        std::vector<std::string> inputs;
        Levels expected;
    } cases[] = {
        {{}, {}},
        {{uhd}, From(70)},
        {{uhd, fullHd}, From(80)},
        {{fullHd, uhd}, From(80)},
        {{uhd, fullHd, sd}, From(90)},
        {{sd, sd}, From(90)},
        // A file no level fits leaves nothing in common.
        {{uhd, Clip("/batch/narrow.mp4", 320)}, {}},
    };
    // Common levels are the intersection of the widths' ranges. 3840 wide offers 70 to 99, 1920
    // wide offers 80 to 99 and 640 wide offers 90 to 99, so a mix takes the narrowest range
    // whatever the order. An empty batch, or a 320-wide file that offers nothing, gives none.
    for (const auto& c : cases) {
        EXPECT_EQ(BatchPlan::CommonLevels(c.inputs), c.expected) << c.inputs.size() << " inputs";
    }
}

TEST(BatchPlanTotalEstimate, SumsEachFilesEstimate) {
    // Bit rates below every level's, so the inputs' own apply: 100 s at 132 kbit/s.
    const std::string a = Clip("/batch/a.mp4", 1920);
    const std::string b = Clip("/batch/b.mp4", 1280, "50");
    const std::string unknownLength = Clip("/batch/unknown.mkv", 1280, "N/A");
    const struct {
        std::vector<std::string> inputs;
        const char* level;
        std::int64_t expected;
    } cases[] = {
        {{}, "95", 0},
        {{a}, "95", 1650000},
        {{a, b}, "95", 1650000 + 825000},
        {{a, b, unknownLength}, "90", 1650000 + 825000},
    };
    // a is 100 s at (100000 + 32000) bit/s / 8 = 1650000 bytes, and b lasts 50 s for 825000. The
    // clip of length N/A adds nothing, and an empty list sums to 0.
    for (const auto& c : cases) {
        EXPECT_EQ(OutputEstimate::Total(c.inputs, c.level), c.expected) << c.inputs.size();
    }
    // The level's own bit rates cap a richer input: a lower level never costs more.
    const std::string rich = Clip("/batch/rich.mp4", 1920, "100", "50000000", "320000");
    // For a 50.32 Mbit/s input, level 80 must cost less than 99, and 99 must cost less than the
    // input's own 100 × 50320000 / 8 bytes.
    EXPECT_LT(OutputEstimate::Total({rich}, "80"), OutputEstimate::Total({rich}, "99"));
    EXPECT_LT(OutputEstimate::Total({rich}, "99"), std::int64_t{100} * 50320000 / 8);
    // 100 s × (2500000 + 128000) bit/s / 8 = 32850000 bytes.
    EXPECT_EQ(OutputEstimate::Bytes("100", "2500000", "128000"), 32850000);
}

TEST(BatchPlanSplit, RefusedFilesKeepTheirOrderAndReason) {
    const MediaInfoRecord good = {
        {"HasVideo", "true"}, {"HasAudio", "true"}, {"Width", "1280"}, {"Height", "720"}};
    MediaInfoRecord narrow = good;
    narrow["Width"] = "479";
    const MediaInfoRecord audio = {{"HasVideo", "false"}, {"HasAudio", "true"}};
    // Accepted paths keep their input order. A width of 479 is one pixel under the narrowest
    // accepted band.
    const BatchPlan::Split split = BatchPlan::SplitProbed(
        {{"/v/1.mp4", good}, {"/v/2.mkv", narrow}, {"/v/3.mp4", good}, {"/v/4.m4a", audio}});
    EXPECT_EQ(split.accepted, (std::vector<std::string>{"/v/1.mp4", "/v/3.mp4"}));
    ASSERT_EQ(split.refused.size(), 2u);
    EXPECT_EQ(split.refused[0].path, "/v/2.mkv");
    EXPECT_EQ(split.refused[0].reason, RefusalOf(narrow));
    EXPECT_EQ(split.refused[1].path, "/v/4.m4a");
    // The narrow file's reason comes from RefusalOf; the audio-only reason is a fixed string.
    EXPECT_EQ(split.refused[1].reason, "纯音频文件不支持!");
}

TEST(BatchPlanSummary, NamesEachRefusedFileUpToALimit) {
    const std::vector<BatchPlan::RefusedFile> refused = {
        {"/v/a.txt", "非视频文件不支持!"},
        {"/v/sub/b.mkv", "宽度小于480的文件不支持!"},
        {"/v/c.m4a", "纯音频文件不支持!"}};
    // Each line names the file without its folder (/v/sub/b.mkv becomes b.mkv), under one header
    // line.
    EXPECT_EQ(BatchPlan::RefusalSummary(refused, 5),
              "以下文件未添加:\na.txt: 非视频文件不支持!\nb.mkv: 宽度小于480的文件不支持!\n"
              "c.m4a: 纯音频文件不支持!");
    // With a limit of 1, only the first file is named and the other two are counted on a closing
    // line.
    EXPECT_EQ(BatchPlan::RefusalSummary(refused, 1),
              "以下文件未添加:\na.txt: 非视频文件不支持!\n... 另有 2 个文件");
}

}  // namespace
