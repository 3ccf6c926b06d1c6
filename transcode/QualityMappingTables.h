#pragma once

#include <map>
#include <string>
#include <vector>

// The fixed encoder targets of each quality level, one table per supported resolution
// range ("4k", "2k", "1080p", "720p", "480p"). Built once, read-only afterwards.
class QualityMappingTables final {
public:
    // Fields: "VideoBitrate", "AudioBitrate", "Width", "VideoFramerate", "Preset".
    using Row = std::map<std::string, std::string>;
    using Table = std::map<std::string, Row>;

    static const QualityMappingTables& Instance();

    // Ascending level keys ("70" ... "99"); empty for an unknown range.
    std::vector<std::string> GetLevels(const std::string& range) const;
    // A copy of the row; empty for an unknown range or level.
    Row GetRow(const std::string& range, const std::string& level) const;

private:
    QualityMappingTables();

    std::map<std::string, Table> tables_;
};
