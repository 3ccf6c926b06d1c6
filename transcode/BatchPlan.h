#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Util/MediaInfoRecord.h"

// Adding many files at once: which are taken and which refused, the levels they all offer,
// and what the user is told of the refused ones.
namespace BatchPlan {

struct RefusedFile {
    std::string path;
    std::string reason;  // as the user is told
};

struct Split {
    std::vector<std::string> accepted;
    std::vector<RefusedFile> refused;
};

// Splits probed files (path and record, in the order added) by RefusalOf.
Split SplitProbed(const std::vector<std::pair<std::string, MediaInfoRecord>>& probed);
// The levels every input offers (FFmpegCmdGenerator::GetQualitys), ascending; empty for no
// inputs.
std::vector<std::string> CommonLevels(const std::vector<std::string>& inputs);
// "以下文件未添加:" and a line "<name>: <reason>" for each refused file, at most maxLines of
// them and then how many more there are.
std::string RefusalSummary(const std::vector<RefusedFile>& refused, std::size_t maxLines);

}  // namespace BatchPlan
