/*
 * Table-driven gtest checks of FFmpegOutputParser's static readers on single encoder log lines.
 * Each LineCase gives a line and the time, speed and duration expected from it: -1 means the
 * reader found nothing, an N/A time or duration reads as 0, and an N/A speed reads as -1.
 * ParserLines runs all three readers on every case, so each row also checks that the two readers
 * whose key is absent ignore the line. A second test feeds each line of stored encoder outputs
 * through ParseSpeed and accepts only -1 or a speed in (0, 10000]. The last tests check that
 * IsProgressLine needs both frame= and time=, and which lines IsErrorLine must flag.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "job/FFmpegOutputParser.h"

namespace {

// One parameter row; name becomes the generated test's suffix, so each name must be unique and
// made of letters and digits only. A field of -1 means the matching reader must report nothing.
struct LineCase {
    const char* name;
    const char* line;
    double time;
    double speed;
    double duration;
};

class ParserLines : public ::testing::TestWithParam<LineCase> {};

// Running all three readers on every line is what proves, for example, that the Duration header
// gives -1 from ParseTime and ParseSpeed.
TEST_P(ParserLines, TimeSpeedAndDuration) {
    const LineCase& c = GetParam();
    EXPECT_DOUBLE_EQ(FFmpegOutputParser::ParseTime(c.line), c.time);
    EXPECT_DOUBLE_EQ(FFmpegOutputParser::ParseSpeed(c.line), c.speed);
    EXPECT_DOUBLE_EQ(FFmpegOutputParser::ParseDuration(c.line), c.duration);
}

// Worked values: time=01:02:03.04 is 3600 + 120 + 3.04 = 3723.04 seconds, and Duration:
// 00:01:23.45 is 60 + 23.45 = 83.45. EXPECT_DOUBLE_EQ allows only a few ULPs, so the parser's sum
// must land on these literals.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParserLines,
    ::testing::Values(
        LineCase{"Header", "  Duration: 00:01:23.45, start: 0.000000, bitrate: 1205 kb/s", -1, -1,
                 83.45},
        LineCase{"Progress",
                 "frame=  250 fps= 50 q=28.0 size=    1024kB time=00:00:10.00 bitrate= "
                 "838.9kbits/s speed=2.00x",
                 10.0, 2.0, -1},
        LineCase{"LongClip",
                 "frame=90000 fps=120 q=-1.0 Lsize=  512000kB time=01:02:03.04 bitrate=1000.0kbits/s "
                 "speed=4.5x",
                 3723.04, 4.5, -1},
        LineCase{"SpeedNotKnown",
                 "frame=    1 fps=0.0 q=0.0 size=       0kB time=00:00:00.04 bitrate=N/A speed=N/A",
                 0.04, -1, -1},
        LineCase{"TimeNotKnown",
                 "frame=    0 fps=0.0 q=0.0 size=       0kB time=N/A bitrate=N/A speed=N/A", 0, -1,
                 -1},
        LineCase{"DurationNotKnown", "  Duration: N/A, start: 0.000000, bitrate: N/A", -1, -1, 0},
        // Too short after the key: no reading at all.
        LineCase{"CutOffLine", "frame=1 time=00:00:0", -1, -1, -1},
        LineCase{"CutOffDuration", "Duration: 00:00:0", -1, -1, -1},
        // The last time= and speed= count, the first Duration: does.
        LineCase{"TwoReportsInOneLine",
                 "frame=1 time=00:00:01.00 speed=1.0x frame=2 time=00:00:02.50 speed=3.0x", 2.5, 3.0,
                 -1},
        LineCase{"Empty", "", -1, -1, -1},
        // Speeds no encoder reaches would overflow the fixed-point speed kept by the job.
        LineCase{"SpeedBeyondAnyReal", "frame=1 time=00:00:01.00 speed=3000000x", 1.0, -1, -1},
        LineCase{"SpeedInfinite", "frame=1 time=00:00:01.00 speed=infx", 1.0, -1, -1},
        LineCase{"SpeedNotANumber", "frame=1 time=00:00:01.00 speed=nanx", 1.0, -1, -1},
        LineCase{"SpeedNegative", "frame=1 time=00:00:01.00 speed=-2x", 1.0, -1, -1},
        LineCase{"SpeedAtTheLimit", "frame=1 time=00:00:01.00 speed=10000x", 1.0, 10000, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Encoder output that once lost the speed: every line reads as no speed or a sane one.
TEST(ParserLines, StoredEncoderOutputsGiveSaneSpeeds) {
    // Counting files keeps an empty folder from passing with no checks. directory_iterator throws
    // on a missing folder, which fails the test as well.
    int files = 0;
    // TRANZIO_TEST_DATA is joined to the literal at compile time, so it must expand to a string
    // literal.
    for (const auto& entry : std::filesystem::directory_iterator(TRANZIO_TEST_DATA "/fuzz-findings/encoder")) {
        ++files;
        std::ifstream file(entry.path());
        // Reads the whole file as raw bytes, with nothing stripped.
        std::string text((std::istreambuf_iterator<char>(file)), {});
        // Turning each \r into \n gives lines ended by \r alone, as progress rewritten in place
        // is, one getline each, so every report is parsed on its own.
        std::replace(text.begin(), text.end(), '\r', '\n');
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const double speed = FFmpegOutputParser::ParseSpeed(line);
            // 1e4 is the same bound that SpeedAtTheLimit accepts. Anything larger, negative,
            // infinite or NaN must come back as -1.
            EXPECT_TRUE(speed == -1 || (speed > 0 && speed <= 1e4)) << entry.path() << ": " << speed;
        }
    }
    EXPECT_GT(files, 0);
}

// Both keys are required: time= alone, or a Duration header, is not a progress line.
TEST(ParserLines, ProgressLinesNeedFrameAndTime) {
    EXPECT_TRUE(FFmpegOutputParser::IsProgressLine("frame=  1 time=00:00:00.04"));
    EXPECT_FALSE(FFmpegOutputParser::IsProgressLine("time=00:00:00.04"));
    EXPECT_FALSE(FFmpegOutputParser::IsProgressLine("  Duration: 00:01:23.45"));
}

// One row: a log line and whether IsErrorLine must flag it.
struct ErrorLineCase {
    const char* line;
    bool isError;
};

class ErrorLines : public ::testing::TestWithParam<ErrorLineCase> {};

// The streamed line names the failing row, since these cases have no name suffix.
TEST_P(ErrorLines, AreTheOnesThatSayWhyTheEncoderStopped) {
    EXPECT_EQ(FFmpegOutputParser::IsErrorLine(GetParam().line), GetParam().isError)
        << GetParam().line;
}

// The true rows are messages that give a write, input, permission or overall failure. The false
// rows are the header, progress and stream-summary lines of a normal run, which must not match.
INSTANTIATE_TEST_SUITE_P(
    Lines, ErrorLines,
    ::testing::Values(
        ErrorLineCase{"[mp4 @ 0x55d] av_interleaved_write_frame(): No space left on device", true},
        ErrorLineCase{"Error writing trailer of /out/a_output.mp4: No space left on device", true},
        ErrorLineCase{"/in/a.mkv: Invalid data found when processing input", true},
        ErrorLineCase{"/out/x.mp4: Permission denied", true},
        ErrorLineCase{"Conversion failed!", true},
        ErrorLineCase{"  Duration: 00:01:23.45, start: 0.000000, bitrate: 1205 kb/s", false},
        ErrorLineCase{"frame=  250 fps= 50 q=28.0 size=    1024kB time=00:00:10.00 bitrate= "
                      "838.9kbits/s speed=2.00x",
                      false},
        ErrorLineCase{"video:1024kB audio:64kB subtitle:0kB other streams:0kB", false}));

}  // namespace
