// The verdict on an encoder's output, against the input's facts.
#include <gtest/gtest.h>

#include <QFile>

#include "Util/FFprobeUtil.h"
#include "job/OutputCheck.h"
#include "support/MediaFactory.h"

namespace {

// One case: the input's container, video and audio durations as probed text, and the duration the
// output should have.
struct DurationCase {
    const char* name;
    const char* container;
    const char* video;
    const char* audio;
    double expected;
};

class ExpectedDurations : public ::testing::TestWithParam<DurationCase> {};

TEST_P(ExpectedDurations, BelieveTheContainerOnlyWhenItAgreesWithItsStreams) {
    const DurationCase& c = GetParam();
    const MediaInfoRecord input{
        {"OverallDuration", c.container}, {"VideoDuration", c.video}, {"AudioDuration", c.audio}};
    // ExpectedDuration reads only the three duration strings of the input record.
    EXPECT_DOUBLE_EQ(ExpectedDuration(input), c.expected);
}

// When the container figure is missing, negative or far above the streams, the longest stream
// wins, as with 3.0 against 2.9. With no stream durations the container's 3.5 is taken, and with
// nothing usable the result is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpectedDurations,
    ::testing::Values(DurationCase{"Agreeing", "3.040000", "3.000000", "3.040000", 3.04},
                      DurationCase{"AudioLongerThanVideo", "10.0", "3.0", "10.0", 10.0},
                      DurationCase{"NoStreamDurations", "3.5", "N/A", "N/A", 3.5},
                      DurationCase{"ContainerMissing", "N/A", "3.0", "2.9", 3.0},
                      DurationCase{"ContainerNegative", "-5.0", "3.0", "3.0", 3.0},
                      DurationCase{"ContainerHuge", "1000000000.0", "3.0", "3.0", 3.0},
                      DurationCase{"NothingKnown", "N/A", "0", "", 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputCheckTest, AGoodOutputPassesWhateverTheInputsContainerClaims) {
    // The clip checked against itself, once as probed and once with a patched header.
    const std::string clip = MediaFactory::Make("faststart.mp4");
    // The probed clip serves as the input record, so the clip must pass as its own output.
    MediaInfoRecord input = FFprobeUtil::GetMediaInfo(clip);
    EXPECT_TRUE(CheckOutput(input, clip).ok);
    // A container claim of a billion seconds disagrees with the streams and is set aside, so the
    // check still passes; reason explains any failure.
    input["OverallDuration"] = "1000000000.000000";
    const OutputVerdict patched = CheckOutput(input, clip);
    EXPECT_TRUE(patched.ok) << patched.reason;
    // A real shortfall still fails.
    input["VideoDuration"] = input["AudioDuration"] = "12.000000";
    EXPECT_FALSE(CheckOutput(input, clip).ok);
}

}  // namespace
