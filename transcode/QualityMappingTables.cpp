/*
 * Holds fixed encoder targets for each quality level in five resolution tables, written as JSON
 * text per level and parsed into nested string maps. The 4k and 2k tables hold thirty levels each
 * ("70" to "99"), 1080p and 720p twenty ("80" to "99"), and 480p ten ("90" to "99"). Build turns
 * each literal array into a Table keyed by level, and the private constructor gathers the five
 * Tables under their range names. Instance makes that single object on first use, after which
 * GetLevels and GetRow only read tables_.
 */
#include "transcode/QualityMappingTables.h"

#include "Util/SimpleJson.h"

namespace {

// One source row pairs a level key with the JSON text of its targets. Both members point at string
// literals with static storage, so the arrays own nothing. Build copies them into std::string keys
// and parsed maps, and nothing else reads the arrays.
struct LevelRow {
    // This two-digit level text is used as the Table key. Table is a std::map of strings, so it
    // sorts by characters; because every level here has two digits, that order matches numeric
    // order. A level such as "9" or "100" would sort out of numeric order.
    const char* level;
    // A flat JSON object whose values are all quoted, so every parsed field stays text, including
    // bit rates and width, and readers convert them to numbers themselves.
    const char* json;
};

// Each table from its level "99" downwards. The values are irregular in places (for
// example "2k" level 80 and "4k" level 80) and are used exactly as they stand.
const LevelRow k4k[] = {
    {"99", R"({"VideoBitrate": "20000000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"98", R"({"VideoBitrate": "18000000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"97", R"({"VideoBitrate": "16000000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"96", R"({"VideoBitrate": "14000000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"95", R"({"VideoBitrate": "10000000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"94", R"({"VideoBitrate": "9000000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"93", R"({"VideoBitrate": "8000000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"92", R"({"VideoBitrate": "7500000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"91", R"({"VideoBitrate": "7000000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"90", R"({"VideoBitrate": "6000000", "AudioBitrate": "192000", "Width": "3840", "VideoFramerate": "24", "Preset": "medium"})"},
    {"89", R"({"VideoBitrate": "5800000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"88", R"({"VideoBitrate": "5600000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"87", R"({"VideoBitrate": "5300000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"86", R"({"VideoBitrate": "5100000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"85", R"({"VideoBitrate": "4900000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"84", R"({"VideoBitrate": "4700000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"83", R"({"VideoBitrate": "4500000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"82", R"({"VideoBitrate": "4400000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"81", R"({"VideoBitrate": "4300000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"80", R"({"VideoBitrate": "4200000", "AudioBitrate": "128000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"79", R"({"VideoBitrate": "4000000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"78", R"({"VideoBitrate": "3800000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"77", R"({"VideoBitrate": "3500000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"76", R"({"VideoBitrate": "2800000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"75", R"({"VideoBitrate": "2500000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"74", R"({"VideoBitrate": "2400000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"73", R"({"VideoBitrate": "2300000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"72", R"({"VideoBitrate": "2200000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"71", R"({"VideoBitrate": "2100000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"70", R"({"VideoBitrate": "2000000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
};

// Thirty rows, like the 4k table. Width steps from 2560 (levels 90 to 99) to 1920 (81 to 89) to
// 1280 (70 to 80). Audio steps from 192000 to 128000 (80 to 89) to 96000 (70 to 79). Video rates
// fall strictly with the level, from 15000000 to 1200000. Rows 89 to 81 equal the 4k rows 79 to 71
// in all five fields.
const LevelRow k2k[] = {
    {"99", R"({"VideoBitrate": "15000000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"98", R"({"VideoBitrate": "11800000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"97", R"({"VideoBitrate": "9200000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"96", R"({"VideoBitrate": "7400000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"95", R"({"VideoBitrate": "6200000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"94", R"({"VideoBitrate": "5500000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"93", R"({"VideoBitrate": "4900000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"92", R"({"VideoBitrate": "4400000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"91", R"({"VideoBitrate": "4300000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"90", R"({"VideoBitrate": "4200000", "AudioBitrate": "192000", "Width": "2560", "VideoFramerate": "24", "Preset": "medium"})"},
    {"89", R"({"VideoBitrate": "4000000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"88", R"({"VideoBitrate": "3800000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"87", R"({"VideoBitrate": "3500000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"86", R"({"VideoBitrate": "2800000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"85", R"({"VideoBitrate": "2500000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"84", R"({"VideoBitrate": "2400000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"83", R"({"VideoBitrate": "2300000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"82", R"({"VideoBitrate": "2200000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"81", R"({"VideoBitrate": "2100000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"80", R"({"VideoBitrate": "2000000", "AudioBitrate": "128000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"79", R"({"VideoBitrate": "1950000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"78", R"({"VideoBitrate": "1900000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"77", R"({"VideoBitrate": "1800000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"76", R"({"VideoBitrate": "1700000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"75", R"({"VideoBitrate": "1600000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"74", R"({"VideoBitrate": "1550000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"73", R"({"VideoBitrate": "1500000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"72", R"({"VideoBitrate": "1400000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"71", R"({"VideoBitrate": "1300000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"70", R"({"VideoBitrate": "1200000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
};

// Twenty rows, so levels 70 to 79 have no entry here. Width is 1920 for 90 to 99 and 1280 below.
// Audio is 128000, then 96000 for 86 to 89, then 64000 for 80 to 85. Rows 97 to 90 share video and
// audio rates with the 2k rows 87 to 80. Rows 89 to 80 share only video rates with the 2k rows 79
// to 70.
const LevelRow k1080p[] = {
    {"99", R"({"VideoBitrate": "7300000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"98", R"({"VideoBitrate": "5100000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"97", R"({"VideoBitrate": "3500000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"96", R"({"VideoBitrate": "2800000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"95", R"({"VideoBitrate": "2500000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"94", R"({"VideoBitrate": "2400000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"93", R"({"VideoBitrate": "2300000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"92", R"({"VideoBitrate": "2200000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"91", R"({"VideoBitrate": "2100000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"90", R"({"VideoBitrate": "2000000", "AudioBitrate": "128000", "Width": "1920", "VideoFramerate": "24", "Preset": "medium"})"},
    {"89", R"({"VideoBitrate": "1950000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"88", R"({"VideoBitrate": "1900000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"87", R"({"VideoBitrate": "1800000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"86", R"({"VideoBitrate": "1700000", "AudioBitrate": "96000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"85", R"({"VideoBitrate": "1600000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"84", R"({"VideoBitrate": "1550000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"83", R"({"VideoBitrate": "1500000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"82", R"({"VideoBitrate": "1400000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"81", R"({"VideoBitrate": "1300000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"80", R"({"VideoBitrate": "1200000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
};

// Twenty rows: width 1280 with audio 64000 for 90 to 99, then width 854 with audio 48000 for 80 to
// 89. Video falls strictly from 3700000 to 600000. For example, GetRow("720p", "85") yields
// VideoBitrate "820000", AudioBitrate "48000" and Width "854".
const LevelRow k720p[] = {
    {"99", R"({"VideoBitrate": "3700000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"98", R"({"VideoBitrate": "3000000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"97", R"({"VideoBitrate": "2500000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"96", R"({"VideoBitrate": "2000000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"95", R"({"VideoBitrate": "1500000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"94", R"({"VideoBitrate": "1400000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"93", R"({"VideoBitrate": "1300000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"92", R"({"VideoBitrate": "1200000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"91", R"({"VideoBitrate": "1100000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"90", R"({"VideoBitrate": "1000000", "AudioBitrate": "64000", "Width": "1280", "VideoFramerate": "24", "Preset": "medium"})"},
    {"89", R"({"VideoBitrate": "950000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"88", R"({"VideoBitrate": "900000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"87", R"({"VideoBitrate": "850000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"86", R"({"VideoBitrate": "830000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"85", R"({"VideoBitrate": "820000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"84", R"({"VideoBitrate": "800000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"83", R"({"VideoBitrate": "750000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"82", R"({"VideoBitrate": "700000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"81", R"({"VideoBitrate": "650000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"80", R"({"VideoBitrate": "600000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
};

// Ten rows, all at width 854 and audio 48000, so only the video rate varies, from 2600000 down to
// 600000. GetLevels("480p") lists ten keys, and GetRow("480p", "85") is empty.
const LevelRow k480p[] = {
    {"99", R"({"VideoBitrate": "2600000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"98", R"({"VideoBitrate": "2300000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"97", R"({"VideoBitrate": "1800000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"96", R"({"VideoBitrate": "1200000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"95", R"({"VideoBitrate": "1000000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"94", R"({"VideoBitrate": "900000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"93", R"({"VideoBitrate": "800000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"92", R"({"VideoBitrate": "700000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"91", R"({"VideoBitrate": "650000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
    {"90", R"({"VideoBitrate": "600000", "AudioBitrate": "48000", "Width": "854", "VideoFramerate": "24", "Preset": "medium"})"},
};

// Parses one literal array into a Table. Taking the array by reference lets N be deduced, so rows
// can be added or removed without keeping a separate count. The order of rows in an array does not
// affect the result, because the std::map sorts the keys.
template <std::size_t N>
QualityMappingTables::Table Build(const LevelRow (&rows)[N]) {
    QualityMappingTables::Table table;
    for (const LevelRow& row : rows) {
        // Assigning with operator[] means a repeated level would keep only the last row's map;
        // each array lists every level once. SimpleJson::ToMap runs once per row here, so later
        // lookups do no parsing.
        table[row.level] = SimpleJson::ToMap(row.json);
    }
    return table;
}

}  // namespace

// Builds all five Tables eagerly, parsing 110 rows in total, and stores them under these exact
// range names. Lookups use std::map::find on these strings, so they are case-sensitive: "4K" or
// "1080P" matches nothing. The constructor is private, so Instance is the only place an object is
// created.
QualityMappingTables::QualityMappingTables()
    : tables_{{"4k", Build(k4k)},
              {"2k", Build(k2k)},
              {"1080p", Build(k1080p)},
              {"720p", Build(k720p)},
              {"480p", Build(k480p)}} {}

// The function-local static is constructed on the first call. The language guarantees that this
// initialization runs once, even when threads call at the same time. Every call returns a
// reference to that same object, which lasts until program exit, and nothing after the constructor
// writes tables_.
const QualityMappingTables& QualityMappingTables::Instance() {
    static const QualityMappingTables instance;
    return instance;
}

// Collects the range's keys in map order, which for these two-digit strings is numeric order. For
// example, "1080p" gives the twenty keys "80" through "99". An unknown range skips the loop, so an
// empty vector is the only sign that the range is unknown.
std::vector<std::string> QualityMappingTables::GetLevels(const std::string& range) const {
    std::vector<std::string> levels;
    const auto table = tables_.find(range);
    if (table != tables_.end()) {
        for (const auto& [level, row] : table->second) {
            levels.push_back(level);
        }
    }
    return levels;
}

// Looks up the range first and then the level, and either miss returns a default-constructed empty
// Row. For example, ("2k", "80") gives the row with Width "1280", while ("480p", "80") is empty
// because that table stops at "90".
QualityMappingTables::Row QualityMappingTables::GetRow(const std::string& range,
                                                       const std::string& level) const {
    const auto table = tables_.find(range);
    if (table == tables_.end()) {
        return {};
    }
    const auto row = table->second.find(level);
    return row == table->second.end() ? Row{} : row->second;
}
