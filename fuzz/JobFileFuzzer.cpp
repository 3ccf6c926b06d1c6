// A job file as the program finds it in the job folder: loaded, read back, and its output
// paths derived and checked (all without writing).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzEnvironment.h"
#include "Util/OSUtil.h"
#include "Util/Workspace.h"
#include "job/JobFile.h"
#include "job/OutputGuard.h"
#include "job/OutputReservation.h"

namespace {
std::string path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzEnvironment::Isolate();
    path = OSUtil::JoinPath(Workspace::JobFilesDir(), "fuzz.jobfile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzEnvironment::WriteFile(path, data, size);
    JobFile record;
    if (!record.Load(path)) {
        return 0;
    }
    const std::string text = record.GetJobID() + record.GetGeneratedTime() +
                             record.GetInputFile() + record.GetOutputFile() +
                             record.GetQuality() + record.GetOutputCodec() +
                             record.GetOutputFormat() + record.GetLockPath() +
                             record.GetFailReason();
    (void)text;
    (void)(record.GetIsCompleted() || record.GetIsDeleted() || record.GetIsStopped());
    OutputReservation::PartialPath(record);
    OutputReservation::FailedPath(record);
    OutputGuard::WhyNotWritable(record);
    record.ReloadFlags();
    return 0;
}
