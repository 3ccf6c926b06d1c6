/*
 * Table tests for MediaNumbers, which read report text (or, for Speed, a number) and return the
 * value only when it lies in range. The value 0 stands for unknown. Each table probes both edges,
 * values just past them, negatives, N/A, empty text and numbers too large for their type.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Util/MediaNumbers.h"

namespace {

// Each reading at and beyond the edges of its range; 0 means unknown.
TEST(MediaNumbers, SizesAreWholePixelsUpTo16384) {
    // Only whole numbers from 1 to 16384 pass, and surrounding spaces are allowed. Trailing
    // letters, a fraction, nan, inf and 99999999999999999999, too big for a 64-bit integer, all
    // give 0.
    const struct {
        const char* text;
        int size;
    } cases[] = {{"640", 640},   {"1", 1},          {"16384", 16384}, {"16385", 0},
                 {"0", 0},       {"-1081", 0},      {"2147483647", 0}, {"99999999999999999999", 0},
                 {"", 0},        {"N/A", 0},        {"640abc", 0},    {"640.5", 0},
                 {" 720 ", 720}, {"nan", 0},        {"inf", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(MediaNumbers::Size(c.text), c.size) << c.text;
    }
}

TEST(MediaNumbers, BitratesUpTo10To10) {
    // The limit is 10000000000. 2460000000 passes although it exceeds a 32-bit int, and 1e400
    // overflows a double.
    const struct {
        const char* text;
        std::int64_t bitrate;
    } cases[] = {{"2500000", 2500000}, {"1", 1},         {"10000000000", 10000000000},
                 {"10000000001", 0},   {"0", 0},         {"-1", 0},
                 {"-1837367296", 0},   {"N/A", 0},       {"", 0},
                 {"2460000000", 2460000000}, {"1e400", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(MediaNumbers::Bitrate(c.text), c.bitrate) << c.text;
    }
}

TEST(MediaNumbers, FrameRatesAboveHalfAndAtMost1000) {
    // 0.5 itself is rejected and 0.500001 accepted, so the lower edge is exclusive.
    const struct {
        const char* text;
        double rate;
    } cases[] = {{"25.000000", 25},  {"29.970030", 29.97003}, {"1000", 1000}, {"1000.1", 0},
                 {"0.5", 0},         {"0.500001", 0.500001},  {"0.000100", 0}, {"0", 0},
                 {"-25", 0},         {"N/A", 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(MediaNumbers::Framerate(c.text), c.rate) << c.text;
    }
}

TEST(MediaNumbers, DurationsAboveZeroAndAtMostAWeek) {
    // 604800 seconds is seven days and is the largest accepted; 0 is rejected, 0.04 is not.
    const struct {
        const char* text;
        double seconds;
    } cases[] = {{"3.000000", 3}, {"604800", 604800}, {"604800.5", 0}, {"1e9", 0},
                 {"0", 0},        {"-5", 0},          {"N/A", 0},      {"0.04", 0.04}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(MediaNumbers::Duration(c.text), c.seconds) << c.text;
    }
}

TEST(MediaNumbers, SpeedsFiniteAndAtMost10To4) {
    const struct {
        double factor;
        double speed;
    } cases[] = {{2.5, 2.5}, {1e4, 1e4}, {1e4 + 1, 0}, {3e6, 0}, {0, 0}, {-1, 0},
                 {INFINITY, 0}, {NAN, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(MediaNumbers::Speed(c.factor), c.speed) << c.factor;
    }
}

}  // namespace
