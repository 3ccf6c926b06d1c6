#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "Util/CommandLine.h"
#include "Util/MediaInfoRecord.h"

class FFprobeUtil final {
public:
    // Runs the probe tool on the file and condenses its report; never fails (a file the
    // tool cannot read gives the defaults with MediaFileName set).
    static MediaInfoRecord GetMediaInfo(const std::string& path,
                                        const std::atomic<bool>* cancel = nullptr);

    // The parts of GetMediaInfo, for the tools and the tests.
    static std::string GetProbePath();
    static CommandLine ProbeCommand(const std::string& path);
    static MediaInfoRecord ParseReport(const std::string& path,
                                       const std::vector<std::string>& lines);
    // "30000/1001" gives "29.970030"; a zero denominator gives "0.000000".
    static std::string FrameRateText(const std::string& fraction);
};
