/*
 * Sorts a batch of probed files into accepted paths and refusals, both in the order added. It
 * finds the quality levels that all accepted inputs share and writes the refusal notice, which it
 * caps at a given number of lines.
 */
#include "transcode/BatchPlan.h"

#include <algorithm>
#include <iterator>

#include "Util/OSUtil.h"
#include "transcode/FFmpegCmdGenerator.h"
#include "transcode/InputCheck.h"

namespace BatchPlan {

Split SplitProbed(const std::vector<std::pair<std::string, MediaInfoRecord>>& probed) {
    Split split;
    for (const auto& [path, info] : probed) {
        const std::string refusal = RefusalOf(info);
        if (refusal.empty()) {
            split.accepted.push_back(path);
        } else {
            split.refused.push_back({path, refusal});
        }
    }
    return split;
}

std::vector<std::string> CommonLevels(const std::vector<std::string>& inputs) {
    if (inputs.empty()) {
        return {};
    }
    std::vector<std::string> common = FFmpegCmdGenerator::GetQualitys(inputs.front());
    // set_intersection needs both lists sorted the same way. Two-digit level names sort alike as
    // strings and as numbers, so "90"…"99" meeting "80"…"99" keeps "90"…"99". The loop stops once
    // nothing is shared.
    for (std::size_t i = 1; i < inputs.size() && !common.empty(); ++i) {
        const std::vector<std::string> levels = FFmpegCmdGenerator::GetQualitys(inputs[i]);
        std::vector<std::string> kept;
        std::set_intersection(common.begin(), common.end(), levels.begin(), levels.end(),
                              std::back_inserter(kept));
        common = std::move(kept);
    }
    return common;
}

std::string RefusalSummary(const std::vector<RefusedFile>& refused, std::size_t maxLines) {
    std::string text = "以下文件未添加:";
    const std::size_t shown = std::min(refused.size(), maxLines);
    for (std::size_t i = 0; i < shown; ++i) {
        text += "\n" + OSUtil::GetFileName(refused[i].path) + ": " + refused[i].reason;
    }
    // For example, five refused files with maxLines 3 give three lines, then one line counting the
    // other 2.
    if (shown < refused.size()) {
        text += "\n... 另有 " + std::to_string(refused.size() - shown) + " 个文件";
    }
    return text;
}

}  // namespace BatchPlan
