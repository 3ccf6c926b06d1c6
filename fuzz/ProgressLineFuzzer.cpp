// The encoder's output as a job reads it, line by line into the output parser and into the
// job's progress numbers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzEnvironment.h"
#include "ToolOutput.h"
#include "job/FFmpegOutputParser.h"
#include "job/JobFile.h"
#include "job/JobV3.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzEnvironment::Isolate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto job = std::make_shared<JobV3>(std::make_unique<JobFile>());
    // QtCmdRunner hands each line on with "\n".
    for (const std::string& lineWithoutEnd : ToolOutputLines(data, size)) {
        const std::string line = lineWithoutEnd + "\n";
        FFmpegOutputParser::ParseTime(line);
        FFmpegOutputParser::ParseSpeed(line);
        FFmpegOutputParser::ParseDuration(line);
        FFmpegOutputParser::IsProgressLine(line);
        FFmpegOutputParser::IsErrorLine(line);
        job->HandleOutputLine(line);
        job->GetProgress();
        job->GetEstimateLeftTime();
    }
    job->GetPosition();
    job->GetSpeed();
    return 0;
}
