#pragma once

#include <memory>
#include <set>
#include <string>

class JobFile;

// Output names of new jobs, unique across every process that shares the workspace. A name
// is taken when a job file of the workspace names it or a file occupies it; a new job
// reserves its name by creating a one-byte placeholder there exclusively and writing its
// job file, both under a lock that every process takes for this step.
class OutputReservation final {
public:
    struct Result {
        std::unique_ptr<JobFile> record;  // null when refused
        std::string error;                // why, when refused
    };

    // The output path a new job would get now (for showing before the job is made).
    static std::string Propose(const std::string& outputDir, const std::string& inputFile);
    // Makes the job: its output is preferredOutput when that is still free, otherwise the
    // first free name for the input in outputDir.
    static Result CreateJob(const std::string& inputFile, const std::string& outputDir,
                            const std::string& quality,
                            const std::string& preferredOutput = std::string());

    // The placeholder: a file of exactly one line break.
    static bool IsPlaceholder(const std::string& path);
    // Removes the file at path if it is still a placeholder.
    static void RemovePlaceholder(const std::string& path);
    // Output paths named by the job files of the workspace.
    static std::set<std::string> OutputsOfAllJobs();

    // Beside the output, named after it and the job, ending in ".mp4" (the encoder takes the
    // format from the ending): where the encoder writes until the result is checked, and
    // where a failed run's partial file stays for inspection until the job runs again or is
    // deleted. Nothing broken ever sits under the output name itself.
    static std::string PartialPath(const JobFile& record);
    static std::string FailedPath(const JobFile& record);
};
