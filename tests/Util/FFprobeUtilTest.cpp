/*
 * Checks how FFprobeUtil turns a probe report into a MediaInfoRecord of string keys and values.
 * ParseReport is fed hand-made lines in the sectioned key=value form that the probe command
 * requests. These cases pin down which sections and keys are read and how missing numbers are
 * filled in afterwards. FrameRateText and the command text are checked on their own. GetMediaInfo
 * then runs the real tool over files from MediaFactory, a missing path and awkward names.
 */
#include <gtest/gtest.h>

#include "Util/FFprobeUtil.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "support/MediaFactory.h"

namespace {

using Lines = std::vector<std::string>;

// Every parse uses the path "/m.mp4". Even with no lines the record carries it as MediaFileName,
// so that key comes from this argument and not from the filename= line.
MediaInfoRecord Parse(const Lines& lines) { return FFprobeUtil::ParseReport("/m.mp4", lines); }

// Shaped like a phone recording, with decoys the parser must skip: coded_height 1088 against the
// displayed 1080, max_bit_rate N/A, and a duration of 99.000000 under [format.tags] after the real
// 10.010000 in [format]. The rotation sits in a side-data sub-section of the video stream.
const Lines kPhoneReport = {
    "[streams.stream.0]", "index=0", "codec_name=h264", "codec_type=video", "width=1920",
    "height=1080", "coded_width=1920", "coded_height=1088", "pix_fmt=yuv420p",
    "r_frame_rate=30000/1001", "duration=10.010000", "bit_rate=5000000", "max_bit_rate=N/A",
    "[streams.stream.0.disposition]", "default=1", "[streams.stream.0.tags]",
    "language=und", "[streams.stream.0.side_data_list.side_data.0]",
    "side_data_type=Display Matrix", "rotation=-90",
    "[streams.stream.1]", "index=1", "codec_name=aac", "codec_type=audio",
    "sample_rate=48000", "channels=2", "channel_layout=stereo", "duration=10.000000",
    "bit_rate=128000", "max_bit_rate=128000", "[streams.stream.1.disposition]", "default=1",
    "[streams.stream.1.tags]", "handler_name=SoundHandler",
    "[format]", "filename=/m.mp4", "nb_streams=2", "duration=10.010000", "size=6400000",
    "bit_rate=5115000", "[format.tags]", "major_brand=isom", "duration=99.000000",
};

TEST(FFprobeReport, PhoneClipGivesEveryKey) {
    // All 19 keys: the 17 always present plus Rotation and pix_fmt, which only appear when the
    // report has them. VideoFramerate is r_frame_rate passed through FrameRateText: 30000/1001 =
    // 29.97002997..., printed with six decimals as 29.970030.
    const MediaInfoRecord expected = {
        {"MediaFileName", "/m.mp4"}, {"IsMediaFile", "true"},    {"HasVideo", "true"},
        {"HasAudio", "true"},        {"OverallDuration", "10.010000"}, {"FileSize", "6400000"},
        {"VideoCodec", "h264"},      {"VideoBitrate", "5000000"}, {"Width", "1920"},
        {"Height", "1080"},          {"VideoFramerate", "29.970030"},
        {"VideoDuration", "10.010000"}, {"AudioCodec", "aac"},   {"AudioBitrate", "128000"},
        {"AudioChannel", "2"},       {"AudioSampleRate", "48000"},
        {"AudioDuration", "10.000000"}, {"Rotation", "-90"},     {"pix_fmt", "yuv420p"},
    };
    EXPECT_EQ(Parse(kPhoneReport), expected);
}

TEST(FFprobeReport, NoLinesGiveTheDefaults) {
    const MediaInfoRecord record = Parse({});
    // No lines still give the 17 fixed keys, filled with "false", "Unknown" or "0". The two
    // optional keys are left out, not given a default.
    EXPECT_EQ(record.size(), 17u);
    EXPECT_EQ(record.at("MediaFileName"), "/m.mp4");
    EXPECT_EQ(record.at("IsMediaFile"), "false");
    EXPECT_EQ(record.at("VideoCodec"), "Unknown");
    EXPECT_EQ(record.at("AudioCodec"), "Unknown");
    EXPECT_EQ(record.at("Width"), "0");
    EXPECT_EQ(record.count("Rotation"), 0u);
    EXPECT_EQ(record.count("pix_fmt"), 0u);
}

// One parsing rule: the report lines, plus only the keys that rule constrains. The value
// "<absent>" means the key must be missing from the record.
struct GroupingCase {
    const char* name;
    Lines lines;
    MediaInfoRecord expected;  // the keys to check
};

class FFprobeGrouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(FFprobeGrouping, Rule) {
    const MediaInfoRecord record = Parse(GetParam().lines);
    for (const auto& [key, value] : GetParam().expected) {
        const auto found = record.find(key);
        if (value == "<absent>") {
            EXPECT_EQ(found, record.end()) << key;
        } else {
            // ASSERT stops the test before found is dereferenced.
            ASSERT_NE(found, record.end()) << key;
            EXPECT_EQ(found->second, value) << key;
        }
    }
}

// Together the cases fix how sections are grouped. Only the first video stream fills the video
// keys, and lines under a stream's sub-section such as tags are not used, while rotation counts
// wherever it appears. A stream with no sub-section before [format] is lost, but [format] is read
// with or without a following [format.tags], whose own lines are ignored. Keys and values are
// trimmed, and a repeated key keeps its last value.
INSTANTIATE_TEST_SUITE_P(
    Cases, FFprobeGrouping,
    ::testing::Values(
        GroupingCase{"OnlyTheFirstVideoStreamCounts",
                     {"[streams.stream.0]", "codec_type=video", "codec_name=h264", "width=640",
                      "[streams.stream.0.disposition]", "[streams.stream.1]", "codec_type=video",
                      "codec_name=mjpeg", "width=300", "[streams.stream.1.disposition]",
                      "[format]", "filename=/m.mp4"},
                     {{"VideoCodec", "h264"}, {"Width", "640"}}},
        GroupingCase{"SubSectionsAreNeverCommitted",
                     {"[streams.stream.0]", "codec_type=video", "codec_name=h264",
                      "[streams.stream.0.tags]", "width=9999", "bit_rate=1",
                      "[format]", "filename=/m.mp4"},
                     {{"Width", "0"}, {"VideoBitrate", "0"}}},
        GroupingCase{"RotationFromAnySectionGoesToVideo",
                     {"[streams.stream.0]", "codec_type=audio", "codec_name=aac",
                      "[streams.stream.0.side_data_list.side_data.0]", "rotation=90",
                      "[format]", "filename=/m.mp4"},
                     {{"Rotation", "90"}, {"HasVideo", "false"}, {"HasAudio", "true"}}},
        GroupingCase{"StreamFollowedDirectlyByFormatIsLost",
                     {"[streams.stream.0]", "codec_type=video", "codec_name=h264",
                      "[streams.stream.0.disposition]", "[streams.stream.1]",
                      "codec_type=audio", "codec_name=aac", "[format]", "filename=/m.mp4",
                      "duration=2.000000"},
                     {{"HasVideo", "true"}, {"HasAudio", "false"}, {"AudioCodec", "Unknown"},
                      {"OverallDuration", "2.000000"}}},
        GroupingCase{"FormatTagsAreNotRead",
                     {"[format]", "filename=/m.mp4", "duration=3.000000", "size=10",
                      "[format.tags]", "duration=99", "size=99"},
                     {{"OverallDuration", "3.000000"}, {"FileSize", "10"}}},
        GroupingCase{"FormatWithoutTagsIsRead",
                     {"[format]", "filename=/m.mp4", "duration=4.000000", "size=20"},
                     {{"OverallDuration", "4.000000"}, {"FileSize", "20"}}},
        GroupingCase{"CodedSizesAndMaximumBitrateAreIgnored",
                     {"[streams.stream.0]", "codec_type=video", "codec_name=h264",
                      "width=640", "coded_width=656", "height=360", "coded_height=368",
                      "bit_rate=900", "max_bit_rate=5000", "[streams.stream.0.disposition]",
                      "[streams.stream.1]", "codec_type=audio", "codec_name=aac",
                      "bit_rate=64000", "max_bit_rate=96000", "[streams.stream.1.disposition]"},
                     {{"Width", "640"}, {"Height", "360"}, {"VideoBitrate", "900"},
                      {"AudioBitrate", "64000"}}},
        GroupingCase{"ValuesAreTrimmedAndLaterLinesWin",
                     {"[streams.stream.0]", "codec_type=video", "  codec_name= hevc  ",
                      "width=100", "width=720", "[streams.stream.0.disposition]"},
                     {{"VideoCodec", "hevc"}, {"Width", "720"}}},
        GroupingCase{"NoRotationKeyWithoutSideData",
                     {"[streams.stream.0]", "codec_type=video", "codec_name=h264",
                      "[streams.stream.0.disposition]"},
                     {{"Rotation", "<absent>"}, {"pix_fmt", "<absent>"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RepairCase {
    const char* name;
    Lines lines;
    MediaInfoRecord expected;
};

class FFprobeRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(FFprobeRepair, Rule) {
    const MediaInfoRecord record = Parse(GetParam().lines);
    for (const auto& [key, value] : GetParam().expected) {
        EXPECT_EQ(record.at(key), value) << key;
    }
}

// With bit_rate and duration N/A, VideoBitrate becomes size * 8 / format duration, e.g. 10000000 *
// 8 / 10 = 8000000, and both stream durations take the format duration. Audio-only files get the
// same, 32000 * 8 / 2 = 128000, while HasVideo stays false. A format duration of N/A lets
// OverallDuration come from the stream (5.000000) with no estimate, and a duration of 0 leaves
// VideoBitrate at 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FFprobeRepair,
    ::testing::Values(
        RepairCase{"MatroskaEstimateFromSizeAndDuration",
                   {"[streams.stream.0]", "codec_type=video", "codec_name=h264",
                    "bit_rate=N/A", "duration=N/A", "[streams.stream.0.disposition]",
                    "[format]", "filename=/m.mkv", "duration=10.000000", "size=10000000"},
                   {{"VideoBitrate", "8000000"}, {"VideoDuration", "10.000000"},
                    {"AudioDuration", "10.000000"}, {"IsMediaFile", "true"}}},
        RepairCase{"NoEstimateWithoutFormatDuration",
                   {"[streams.stream.0]", "codec_type=video", "codec_name=h264",
                    "duration=5.000000", "[streams.stream.0.disposition]", "[format]",
                    "filename=/m", "duration=N/A", "size=1000"},
                   {{"VideoBitrate", "0"}, {"OverallDuration", "5.000000"}}},
        RepairCase{"AudioOnlyStillGetsVideoDurationAndEstimate",
                   {"[streams.stream.0]", "codec_type=audio", "codec_name=mp3",
                    "[streams.stream.0.disposition]", "[format]", "filename=/a.mp3",
                    "duration=2.000000", "size=32000"},
                   {{"HasVideo", "false"}, {"VideoDuration", "2.000000"},
                    {"VideoBitrate", "128000"}, {"IsMediaFile", "true"}}},
        RepairCase{"ZeroDurationGivesNoEstimateInsteadOfGarbage",
                   {"[streams.stream.0]", "codec_type=video", "codec_name=h264",
                    "[streams.stream.0.disposition]", "[format]", "filename=/m",
                    "duration=0.000000", "size=5000"},
                   {{"VideoBitrate", "0"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A bare number is read as is, and 0/0 or unreadable text gives 0.000000 rather than a division by
// zero.
TEST(FFprobeFrameRate, FractionsAndOddValues) {
    EXPECT_EQ(FFprobeUtil::FrameRateText("25/1"), "25.000000");
    EXPECT_EQ(FFprobeUtil::FrameRateText("30000/1001"), "29.970030");
    EXPECT_EQ(FFprobeUtil::FrameRateText("0/0"), "0.000000");
    EXPECT_EQ(FFprobeUtil::FrameRateText("24"), "24.000000");
    EXPECT_EQ(FFprobeUtil::FrameRateText("N/A"), "0.000000");
}

// The tool is expected at bin/mediainfo under the app folder. Both it and the media path are
// quoted so the space in "a b.mkv" stays in one argument. The ini output requested is the
// sectioned form that the ParseReport cases imitate.
TEST(FFprobeCommand, QuotesBothPathsAndUsesTheToolBesideTheProgram) {
    const std::string tool = OSUtil::JoinPath(OSUtil::JoinPath(OSUtil::GetAppDirPath(), "bin"),
                                              "mediainfo");
    EXPECT_EQ(FFprobeUtil::GetProbePath(), tool);
    EXPECT_EQ(FFprobeUtil::ProbeCommand("/v/a b.mkv").Text(),
              "\"" + tool +
                  "\" -loglevel quiet -print_format ini -show_streams -show_format -i "
                  "\"/v/a b.mkv\"");
}

// Real files made by the encoder, probed by the real tool.
struct MediaCase {
    const char* file;
    MediaInfoRecord expected;
};

class FFprobeMedia : public ::testing::TestWithParam<MediaCase> {};

// Besides "<absent>", "<estimate>" recomputes the bitrate from the record's own FileSize and
// OverallDuration (bytes / seconds * 8, truncated to int), and "<overall>" requires a copy of
// OverallDuration, since those numbers depend on the encoded file.
TEST_P(FFprobeMedia, Record) {
    const std::string path = MediaFactory::Make(GetParam().file);
    const MediaInfoRecord record = FFprobeUtil::GetMediaInfo(path);
    EXPECT_EQ(record.at("MediaFileName"), path);
    for (const auto& [key, value] : GetParam().expected) {
        const auto found = record.find(key);
        if (value == "<absent>") {
            EXPECT_EQ(found, record.end()) << key;
        } else if (value == "<estimate>") {
            const double estimate = StringUtil::ToInt64(record.at("FileSize")) /
                                    StringUtil::ToDouble(record.at("OverallDuration")) * 8;
            EXPECT_EQ(record.at(key), std::to_string(static_cast<int>(estimate))) << key;
        } else if (value == "<overall>") {
            EXPECT_EQ(record.at(key), record.at("OverallDuration")) << key;
        } else {
            ASSERT_NE(found, record.end()) << key;
            EXPECT_EQ(found->second, value) << key;
        }
    }
}

// The mp3's cover picture counts as its video stream, the rotated clip keeps Width 640 unswapped,
// and the text file reports IsMediaFile false with default values.
INSTANTIATE_TEST_SUITE_P(
    Files, FFprobeMedia,
    ::testing::Values(
        MediaCase{"av.mp4",
                  {{"IsMediaFile", "true"}, {"HasVideo", "true"}, {"HasAudio", "true"},
                   {"VideoCodec", "h264"}, {"AudioCodec", "aac"}, {"Width", "640"},
                   {"Height", "360"}, {"VideoFramerate", "25.000000"}, {"pix_fmt", "yuv420p"},
                   {"AudioChannel", "1"}, {"AudioSampleRate", "44100"},
                   {"Rotation", "<absent>"}}},
        MediaCase{"audio.m4a",
                  {{"IsMediaFile", "true"}, {"HasVideo", "false"}, {"HasAudio", "true"},
                   {"VideoCodec", "Unknown"}, {"Width", "0"}, {"Height", "0"},
                   {"VideoDuration", "<overall>"}, {"VideoBitrate", "<estimate>"},
                   {"pix_fmt", "<absent>"}}},
        MediaCase{"cover.mp3",
                  {{"HasVideo", "true"}, {"VideoCodec", "mjpeg"}, {"HasAudio", "true"},
                   {"AudioCodec", "mp3"}, {"Width", "300"}, {"Height", "300"}}},
        MediaCase{"rotated.mp4", {{"Rotation", "-90"}, {"Width", "640"}}},
        MediaCase{"ten.mp4", {{"pix_fmt", "yuv420p10le"}}},
        MediaCase{"na.mkv",
                  {{"VideoCodec", "mpeg4"}, {"VideoBitrate", "<estimate>"},
                   {"VideoDuration", "<overall>"}, {"AudioCodec", "vorbis"}}},
        MediaCase{"ntsc.mp4", {{"VideoFramerate", "29.970030"}}},
        MediaCase{"portrait.mp4", {{"Width", "1080"}, {"Height", "1920"}}},
        MediaCase{"w479.mkv", {{"Width", "479"}, {"Height", "16"}, {"VideoCodec", "ffv1"}}},
        MediaCase{"text.txt",
                  {{"IsMediaFile", "false"}, {"HasVideo", "false"}, {"HasAudio", "false"},
                   {"Width", "0"}, {"OverallDuration", "0"}, {"VideoCodec", "Unknown"}}}),
    [](const auto& info) {
        // Test names allow only letters, digits and underscores, so "av.mp4" becomes av_mp4. The
        // cast to unsigned char keeps isalnum defined for bytes above 127.
        std::string name = info.param.file;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST(FFprobeMedia, MissingFileGivesDefaults) {
    // A path the tool cannot open must give exactly the defaults that ParseReport builds from no
    // lines.
    const MediaInfoRecord record = FFprobeUtil::GetMediaInfo("/no/such/file.mp4");
    EXPECT_EQ(record, FFprobeUtil::ParseReport("/no/such/file.mp4", {}));
}

TEST(FFprobeMedia, AwkwardNamesReachTheTool) {
    const MediaInfoRecord original = FFprobeUtil::GetMediaInfo(MediaFactory::Make("av.mp4"));
    // Names with spaces, both kinds of quote, $ and $( ), a leading dash and non-ASCII text. Each
    // copy is the same clip, so a name altered on its way to the tool would miss the file and give
    // defaults.
    for (const char* name : {"a b.mp4", "say \"hi\".mp4", "$HOME $(true).mp4", "-dash.mp4",
                             "中文 视频.mp4", "it's.mp4"}) {
        const std::string path = MediaFactory::CopyAs("av.mp4", name);
        MediaInfoRecord record = FFprobeUtil::GetMediaInfo(path);
        EXPECT_EQ(record.at("MediaFileName"), path);
        // Only MediaFileName may differ; overwriting it lets everything else be compared whole.
        record["MediaFileName"] = original.at("MediaFileName");
        EXPECT_EQ(record, original) << name;
    }
}

}  // namespace
