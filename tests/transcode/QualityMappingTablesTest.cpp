/*
 * Pins down the QualityMappingTables singleton against fixed expectations. Eight threads race to
 * make the first Instance() call, and all must get one object whose tables are complete. Each row
 * in kRows must hold exactly its listed bitrates and width, plus framerate 24 and preset medium.
 * GetLevels must give each range's levels in ascending order, and kRows must list every one of
 * them. Levels and ranges outside the tables give empty results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "transcode/QualityMappingTables.h"

namespace {

// One expected row: the range and level keys as passed to GetRow, then the three values that
// differ between rows, all as the strings the table stores.
struct MappingCase {
    const char* range;
    const char* level;
    const char* videoBitrate;
    const char* audioBitrate;
    const char* width;
};

// Every row of the five tables. VideoFramerate ("24") and Preset ("medium") are the same
// in all rows and are checked separately.
const MappingCase kRows[] = {
    // range, level, video bitrate, audio bitrate, width
    {"4k", "99", "20000000", "192000", "3840"},
    {"4k", "98", "18000000", "192000", "3840"},
    {"4k", "97", "16000000", "192000", "3840"},
    {"4k", "96", "14000000", "192000", "3840"},
    {"4k", "95", "10000000", "192000", "3840"},
    {"4k", "94", "9000000", "192000", "3840"},
    {"4k", "93", "8000000", "192000", "3840"},
    {"4k", "92", "7500000", "192000", "3840"},
    {"4k", "91", "7000000", "192000", "3840"},
    {"4k", "90", "6000000", "192000", "3840"},
    {"4k", "89", "5800000", "192000", "2560"},
    {"4k", "88", "5600000", "192000", "2560"},
    {"4k", "87", "5300000", "192000", "2560"},
    {"4k", "86", "5100000", "192000", "2560"},
    {"4k", "85", "4900000", "192000", "2560"},
    {"4k", "84", "4700000", "192000", "2560"},
    {"4k", "83", "4500000", "192000", "2560"},
    {"4k", "82", "4400000", "192000", "2560"},
    {"4k", "81", "4300000", "192000", "2560"},
    {"4k", "80", "4200000", "128000", "2560"},
    {"4k", "79", "4000000", "128000", "1920"},
    {"4k", "78", "3800000", "128000", "1920"},
    {"4k", "77", "3500000", "128000", "1920"},
    {"4k", "76", "2800000", "128000", "1920"},
    {"4k", "75", "2500000", "128000", "1920"},
    {"4k", "74", "2400000", "128000", "1920"},
    {"4k", "73", "2300000", "128000", "1920"},
    {"4k", "72", "2200000", "128000", "1920"},
    {"4k", "71", "2100000", "128000", "1920"},
    {"4k", "70", "2000000", "128000", "1920"},

    {"2k", "99", "15000000", "192000", "2560"},
    {"2k", "98", "11800000", "192000", "2560"},
    {"2k", "97", "9200000", "192000", "2560"},
    {"2k", "96", "7400000", "192000", "2560"},
    {"2k", "95", "6200000", "192000", "2560"},
    {"2k", "94", "5500000", "192000", "2560"},
    {"2k", "93", "4900000", "192000", "2560"},
    {"2k", "92", "4400000", "192000", "2560"},
    {"2k", "91", "4300000", "192000", "2560"},
    {"2k", "90", "4200000", "192000", "2560"},
    {"2k", "89", "4000000", "128000", "1920"},
    {"2k", "88", "3800000", "128000", "1920"},
    {"2k", "87", "3500000", "128000", "1920"},
    {"2k", "86", "2800000", "128000", "1920"},
    {"2k", "85", "2500000", "128000", "1920"},
    {"2k", "84", "2400000", "128000", "1920"},
    {"2k", "83", "2300000", "128000", "1920"},
    {"2k", "82", "2200000", "128000", "1920"},
    {"2k", "81", "2100000", "128000", "1920"},
    {"2k", "80", "2000000", "128000", "1280"},
    {"2k", "79", "1950000", "96000", "1280"},
    {"2k", "78", "1900000", "96000", "1280"},
    {"2k", "77", "1800000", "96000", "1280"},
    {"2k", "76", "1700000", "96000", "1280"},
    {"2k", "75", "1600000", "96000", "1280"},
    {"2k", "74", "1550000", "96000", "1280"},
    {"2k", "73", "1500000", "96000", "1280"},
    {"2k", "72", "1400000", "96000", "1280"},
    {"2k", "71", "1300000", "96000", "1280"},
    {"2k", "70", "1200000", "96000", "1280"},

    {"1080p", "99", "7300000", "128000", "1920"},
    {"1080p", "98", "5100000", "128000", "1920"},
    {"1080p", "97", "3500000", "128000", "1920"},
    {"1080p", "96", "2800000", "128000", "1920"},
    {"1080p", "95", "2500000", "128000", "1920"},
    {"1080p", "94", "2400000", "128000", "1920"},
    {"1080p", "93", "2300000", "128000", "1920"},
    {"1080p", "92", "2200000", "128000", "1920"},
    {"1080p", "91", "2100000", "128000", "1920"},
    {"1080p", "90", "2000000", "128000", "1920"},
    {"1080p", "89", "1950000", "96000", "1280"},
    {"1080p", "88", "1900000", "96000", "1280"},
    {"1080p", "87", "1800000", "96000", "1280"},
    {"1080p", "86", "1700000", "96000", "1280"},
    {"1080p", "85", "1600000", "64000", "1280"},
    {"1080p", "84", "1550000", "64000", "1280"},
    {"1080p", "83", "1500000", "64000", "1280"},
    {"1080p", "82", "1400000", "64000", "1280"},
    {"1080p", "81", "1300000", "64000", "1280"},
    {"1080p", "80", "1200000", "64000", "1280"},

    {"720p", "99", "3700000", "64000", "1280"},
    {"720p", "98", "3000000", "64000", "1280"},
    {"720p", "97", "2500000", "64000", "1280"},
    {"720p", "96", "2000000", "64000", "1280"},
    {"720p", "95", "1500000", "64000", "1280"},
    {"720p", "94", "1400000", "64000", "1280"},
    {"720p", "93", "1300000", "64000", "1280"},
    {"720p", "92", "1200000", "64000", "1280"},
    {"720p", "91", "1100000", "64000", "1280"},
    {"720p", "90", "1000000", "64000", "1280"},
    {"720p", "89", "950000", "48000", "854"},
    {"720p", "88", "900000", "48000", "854"},
    {"720p", "87", "850000", "48000", "854"},
    {"720p", "86", "830000", "48000", "854"},
    {"720p", "85", "820000", "48000", "854"},
    {"720p", "84", "800000", "48000", "854"},
    {"720p", "83", "750000", "48000", "854"},
    {"720p", "82", "700000", "48000", "854"},
    {"720p", "81", "650000", "48000", "854"},
    {"720p", "80", "600000", "48000", "854"},

    {"480p", "99", "2600000", "48000", "854"},
    {"480p", "98", "2300000", "48000", "854"},
    {"480p", "97", "1800000", "48000", "854"},
    {"480p", "96", "1200000", "48000", "854"},
    {"480p", "95", "1000000", "48000", "854"},
    {"480p", "94", "900000", "48000", "854"},
    {"480p", "93", "800000", "48000", "854"},
    {"480p", "92", "700000", "48000", "854"},
    {"480p", "91", "650000", "48000", "854"},
    {"480p", "90", "600000", "48000", "854"},
};

// Level names from lowest up to "99", so 90 gives "90" through "99" (ten of them). All are two
// digits, so this numeric order is also their string order.
std::vector<std::string> LevelsFrom(int lowest) {
    std::vector<std::string> levels;
    for (int level = lowest; level <= 99; ++level) {
        levels.push_back(std::to_string(level));
    }
    return levels;
}

}  // namespace

// Kept first in this file so that, in the default order, these threads make the very first
// call to Instance() and race on its construction.
TEST(QualityMappingTablesInstance, ConcurrentFirstCallsYieldOneObject) {
    constexpr int kThreads = 8;
    // ready counts the threads that have started. go holds them all back until every one is
    // waiting, so their Instance() calls start as close together as the scheduler allows.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<const QualityMappingTables*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // i is captured by value because the loop variable moves on before the threads run. Each
        // thread writes only its own slot of seen, and the joins below make those writes visible
        // to the checks.
        threads.emplace_back([&, i] {
            ++ready;
            while (!go.load()) {
                std::this_thread::yield();
            }
            seen[i] = &QualityMappingTables::Instance();
        });
    }
    // The main thread spins until all eight have checked in, then releases them at once.
    while (ready.load() < kThreads) {
        std::this_thread::yield();
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }

    // Instance() called after the race must keep returning the same address.
    const QualityMappingTables* first = &QualityMappingTables::Instance();
    EXPECT_EQ(&QualityMappingTables::Instance(), first);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(seen[i], first) << "thread " << i;
    }
    // Whichever thread built it, the tables are complete.
    EXPECT_EQ(first->GetLevels("4k").size(), 30u);
    EXPECT_EQ(first->GetRow("480p", "90").at("VideoBitrate"), "600000");
}

class QualityMappingTablesRow : public ::testing::TestWithParam<MappingCase> {};

// The whole row is compared, so an extra or missing key fails as well as a wrong value; the size
// check reports that case directly.
TEST_P(QualityMappingTablesRow, HoldsExactlyTheListedValues) {
    const MappingCase& c = GetParam();
    const QualityMappingTables::Row row = QualityMappingTables::Instance().GetRow(c.range, c.level);
    const QualityMappingTables::Row expected = {
        {"VideoBitrate", c.videoBitrate}, {"AudioBitrate", c.audioBitrate},
        {"Width", c.width},               {"VideoFramerate", "24"},
        {"Preset", "medium"},
    };
    EXPECT_EQ(row.size(), 5u);
    EXPECT_EQ(row, expected);
}

INSTANTIATE_TEST_SUITE_P(AllTables, QualityMappingTablesRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<MappingCase>& info) {
                             // Names such as "r4k_99" or "r1080p_80". Each range and level pair
                             // occurs once in kRows, and gtest refuses duplicate test names.
                             return std::string("r") + info.param.range + "_" + info.param.level;
                         });

TEST(QualityMappingTablesLevels, AscendingKeysPerRange) {
    const QualityMappingTables& tables = QualityMappingTables::Instance();
    const struct {
        const char* range;
        int lowest;
    } cases[] = {{"4k", 70}, {"2k", 70}, {"1080p", 80}, {"720p", 80}, {"480p", 90}};
    for (const auto& c : cases) {
        const std::vector<std::string> expected = LevelsFrom(c.lowest);
        EXPECT_EQ(tables.GetLevels(c.range), expected) << "range " << c.range;

        // The row table above must list each of these levels once, so that every row is
        // checked.
        std::vector<std::string> listed;
        for (const MappingCase& row : kRows) {
            if (std::string(row.range) == c.range) {
                // kRows lists each range from 99 down, so inserting at the front turns it
                // ascending; 480p's "99" … "90" becomes "90" … "99". A duplicated, missing or
                // misordered row makes this list differ from expected.
                listed.insert(listed.begin(), row.level);
            }
        }
        EXPECT_EQ(listed, expected) << "expected rows for range " << c.range;
    }
}

// These cases need no row: levels just outside a range ("89" for 480p, "79" for 720p, "69" for 4k,
// "100" for 2k), levels that only other ranges have ("85" for 480p, "70" for 1080p), the empty
// string and a one-digit "7".
TEST(QualityMappingTablesMissing, LevelOutsideTableGivesEmptyRow) {
    const QualityMappingTables& tables = QualityMappingTables::Instance();
    const struct {
        const char* range;
        const char* level;
    } cases[] = {
        {"480p", "85"}, {"480p", "89"}, {"720p", "79"}, {"1080p", "70"},
        {"4k", "69"},   {"2k", "100"},  {"4k", ""},     {"4k", "7"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(tables.GetRow(c.range, c.level).empty())
            << "range " << c.range << " level '" << c.level << "'";
    }
}

TEST(QualityMappingTablesMissing, UnknownRangeHasNoLevelsOrRows) {
    const QualityMappingTables& tables = QualityMappingTables::Instance();
    // GetResolutionRange can return "b4k" and "s480p", but neither has a table. Like "", both give
    // no levels and no rows at either end of the scale.
    for (const char* range : {"b4k", "s480p", ""}) {
        EXPECT_TRUE(tables.GetLevels(range).empty()) << "range '" << range << "'";
        EXPECT_TRUE(tables.GetRow(range, "99").empty()) << "range '" << range << "'";
        EXPECT_TRUE(tables.GetRow(range, "90").empty()) << "range '" << range << "'";
    }
}
