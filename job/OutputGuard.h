#pragma once

#include <string>

class JobFile;

// What a job may do to the file its record names as output. A job file can be edited to
// point anywhere: only a file that can be this job's own output is overwritten or deleted.
namespace OutputGuard {

// "" when the job may write its output; otherwise why not (the job must not run).
std::string WhyNotWritable(const JobFile& record);
// "" when removing the job for good may delete its output file; otherwise why not (the
// file is kept).
std::string WhyNotDeletable(const JobFile& record);

}  // namespace OutputGuard
