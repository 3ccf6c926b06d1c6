#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class FileLock;

// One job as it is kept on disk: a JSON file "<JobID>.jobfile" in the workspace's job
// folder, rewritten (atomically) whenever one of its three flags changes.
//
// Several processes share the job folder. The process that runs or queues a job owns it
// for that run through the lock file "<job file>.lock", which the system releases when
// the process dies; the owner also publishes the job's progress there. Everyone else sees
// an owned job as busy: only its owner writes its flags, and every other write takes the
// lock for a moment and changes one flag of what is on disk.
class JobFile final {
public:
    JobFile();
    ~JobFile();
    JobFile(const JobFile&) = delete;
    JobFile& operator=(const JobFile&) = delete;

    // Fills a new record with a fresh id and creation time and writes its file; false when
    // the file could not be written.
    bool Create(const std::string& inputFile, const std::string& outputFile,
                const std::string& quality, const std::string& outputCodec,
                const std::string& outputFormat);
    // The same, owning the job before its file appears, so that no other process can see
    // the new job unowned.
    bool CreateOwned(const std::string& inputFile, const std::string& outputFile,
                     const std::string& quality, const std::string& outputCodec,
                     const std::string& outputFormat);
    // Fills the record from a job file; false (with a log line, the file left alone) when
    // the file does not parse, lacks a member or holds a flag other than "true"/"false".
    bool Load(const std::string& path);
    // Writes the whole record as it is in memory.
    bool Save();
    // The last write of the job file failed (a full disk, a read-only folder): the record in
    // memory is newer than the file. The next change writes it all again; so does this.
    bool IsUnsaved() const;
    bool SaveIfUnsaved();

    const std::string& GetJobID() const { return jobID_; }
    const std::string& GetGeneratedTime() const { return generatedTime_; }
    const std::string& GetInputFile() const { return inputFile_; }
    const std::string& GetOutputFile() const { return outputFile_; }
    const std::string& GetQuality() const { return quality_; }
    const std::string& GetOutputCodec() const { return outputCodec_; }
    const std::string& GetOutputFormat() const { return outputFormat_; }
    const std::string& GetPath() const { return path_; }
    std::string GetLockPath() const { return path_ + ".lock"; }
    bool GetIsCompleted() const { return isCompleted_; }
    bool GetIsDeleted() const { return isDeleted_; }
    bool GetIsStopped() const { return isStopped_; }

    // Each stores the flag and rewrites the file, keeping the other flags as they are on
    // disk. False (the record unchanged) when another process owns the job or its file is
    // gone.
    bool SetIsCompleted(bool value);
    bool SetIsDeleted(bool value);
    bool SetIsStopped(bool value);
    // Why the last run failed ("" when it did not): stored as an eleventh member,
    // "FailReason", only while there is one.
    std::string GetFailReason() const;
    bool SetFailReason(const std::string& reason);
    // The output size in bytes estimated when the job was added, for comparison with the
    // real one; 0 when unknown (jobs added before it was kept). Stored as "EstimatedSize".
    std::int64_t GetEstimatedSize() const;
    bool SetEstimatedSize(std::int64_t bytes);
    // Takes the flags (and the failure reason) from the file again; true when one of them
    // changed.
    bool ReloadFlags();

    // Ownership: true when this process owns the job now (also when it already did).
    bool Acquire();
    void Release();
    bool IsOwnedHere() const;
    // Another process owns the job.
    bool IsOwnedElsewhere() const;
    // Owner only: the state other processes read ("time left|progress" as the publisher
    // writes them).
    void PublishState(const std::string& state);
    // What the owner of the job file at path published; "" when nothing.
    static std::string ReadPublishedState(const std::string& jobFilePath);
    // A job whose owner died (the lock is free but still holds a published state) was
    // running or queued: it is marked stopped unless it completed. A job that is owned by
    // nobody and not completed also loses its output placeholder. True when the record
    // changed.
    bool RecoverIfAbandoned();
    // Removes the job file and its lock file, holding the lock, and the output with them
    // when asked (a placeholder always goes); false when the job is owned elsewhere.
    bool RemoveFiles(bool withOutput = false);

    // Paths of all job files, the least recently written first.
    static std::vector<std::string> ListJobFiles();

private:
    // wait: for a moment, as for a momentary writer; else not at all.
    bool AcquireLocked(bool wait);
    void Fill(const std::string& inputFile, const std::string& outputFile,
              const std::string& quality, const std::string& outputCodec,
              const std::string& outputFormat);
    bool SaveLocked();
    bool SetFlag(std::atomic<bool> JobFile::*flag, bool value);
    // Read-modify-write of the job file under the job's lock: what is on disk, then change.
    bool Update(const std::function<void()>& change);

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
    std::string failReason_;  // guarded by saveMutex_
    std::int64_t estimatedSize_ = 0;  // guarded by saveMutex_
    bool unsaved_ = false;    // guarded by saveMutex_
    // Serialises writes of the job file and of the lock file, and guards owner_.
    mutable std::mutex saveMutex_;
    std::unique_ptr<FileLock> owner_;  // held while this process owns the job
};
