#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// One job as it is kept on disk: a JSON file "<JobID>.jobfile" in the workspace's job
// folder, rewritten (atomically) whenever one of its three flags changes.
class JobFile final {
public:
    JobFile() = default;
    JobFile(const JobFile&) = delete;
    JobFile& operator=(const JobFile&) = delete;

    // Fills a new record with a fresh id and creation time and writes its file.
    void Create(const std::string& inputFile, const std::string& outputFile,
                const std::string& quality, const std::string& outputCodec,
                const std::string& outputFormat);
    // Fills the record from a job file; false (with a log line, the file left alone) when
    // the file does not parse, lacks a member or holds a flag other than "true"/"false".
    bool Load(const std::string& path);
    bool Save();

    const std::string& GetJobID() const { return jobID_; }
    const std::string& GetGeneratedTime() const { return generatedTime_; }
    const std::string& GetInputFile() const { return inputFile_; }
    const std::string& GetOutputFile() const { return outputFile_; }
    const std::string& GetQuality() const { return quality_; }
    const std::string& GetOutputCodec() const { return outputCodec_; }
    const std::string& GetOutputFormat() const { return outputFormat_; }
    const std::string& GetPath() const { return path_; }
    bool GetIsCompleted() const { return isCompleted_; }
    bool GetIsDeleted() const { return isDeleted_; }
    bool GetIsStopped() const { return isStopped_; }

    // Each stores the flag and rewrites the file.
    void SetIsCompleted(bool value);
    void SetIsDeleted(bool value);
    void SetIsStopped(bool value);

    // Paths of all job files, the least recently written first.
    static std::vector<std::string> ListJobFiles();

private:
    std::string jobID_;
    std::string generatedTime_;
    std::string inputFile_;
    std::string outputFile_;
    std::string quality_;
    std::string outputCodec_;
    std::string outputFormat_;
    // Flags are set by the worker, main and publisher threads and read by all of them.
    std::atomic<bool> isCompleted_{false};
    std::atomic<bool> isDeleted_{false};
    std::atomic<bool> isStopped_{false};
    std::string path_;
    std::mutex saveMutex_;  // serialises writes of the job file
};
