// A probe report, read as the program reads the probe tool's output, checked for refusal and
// planned into encoder commands for every level offered: the report's numbers meet the
// plan's arithmetic.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "FuzzEnvironment.h"
#include "ToolOutput.h"
#include "Util/FFprobeUtil.h"
#include "Util/MediaInfo.h"
#include "transcode/FFmpegCmdGenerator.h"
#include "transcode/InputCheck.h"

namespace {

// Never created: with no file there, the cached record is used as it stands.
const std::string kInput = "/nonexistent/tranzio-fuzz/input.mp4";
const std::string kOutput = "/nonexistent/tranzio-fuzz/output.mp4";

// The non-empty lines, as CmdUtil gives them to the parser.
std::vector<std::string> ReportLines(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> lines = ToolOutputLines(data, size);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzEnvironment::Isolate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MediaInfoRecord record = FFprobeUtil::ParseReport(kInput, ReportLines(data, size));
    RefusalOf(record);
    {
        std::lock_guard<std::mutex> lock(MediaInfo::CacheMutex());
        MediaInfo::Cache()[kInput] = std::move(record);
    }
    for (const std::string& level : FFmpegCmdGenerator::GetQualitys(kInput)) {
        FFmpegCmdGenerator::GenerateCommand(kInput, kOutput, level);
    }
    return 0;
}
