#pragma once

#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Util/WakeSignal.h"
#include "job/JobV3.h"

// The registry and scheduler of jobs. alljobs holds every job of this run; runningjobs the
// jobs started or queued and not yet reported finished or stopped. Each list is reached
// only through its access function, which holds the list's lock for that one operation;
// everything that iterates works on a snapshot, and a job stays alive while any snapshot
// holds it.
class JobManager final {
public:
    using JobPtr = std::shared_ptr<JobV3>;
    using JobList = std::vector<JobPtr>;
    // job id -> (time-left text, progress text)
    using ProgressMap = std::map<std::string, std::pair<std::string, std::string>>;

    static JobManager& Instance();

    JobManager() = default;
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // op "get" returns a snapshot; "add" appends job; "remove" removes the first entry with
    // job's id. Any other op is logged and ignored.
    JobList AccessAllJobs(const std::string& op, const JobPtr& job = nullptr);
    JobList AccessRunningJobs(const std::string& op, const JobPtr& job = nullptr);

    JobPtr GetJob(const std::string& jobID);
    // Loads every job file of the workspace (oldest first) into alljobs; files that are not
    // valid job files are skipped and left on disk. Jobs whose process died are stopped.
    JobList LoadJobFiles();
    JobPtr AddLoadedJob(std::unique_ptr<JobFile> record);
    // Starts the new job at once when none is executing, otherwise queues it.
    JobPtr AddJob(std::unique_ptr<JobFile> record);
    // False when the job is unknown or another process owns it.
    bool RunJob(const std::string& jobID);
    void StopJob(const std::string& jobID);
    // Stops every queued and running job; returns their ids.
    std::vector<std::string> StopAllJobs();
    // Removes a deleted job for good: its job file, and its output when asked. False when
    // it is not deleted, unknown, or owned by another process.
    bool TotalDelete(const std::string& jobID, bool deleteOutput);

    // What changed in the job folder since the jobs were loaded: job files that other
    // processes created, changed or removed. Jobs busy in this process are left alone.
    struct FolderChanges {
        JobList added;
        JobList changed;
        std::vector<std::string> removed;  // job ids
    };
    FolderChanges SyncWithJobFolder();
    // Stops the jobs of the workspace whose process died, and removes the placeholders of
    // jobs that nobody runs.
    static void RecoverAbandonedJobs();
    // Writes the job files whose last write failed (at exit: the last chance).
    void SaveUnsavedJobs();
    // For an abrupt end: the unfinished jobs this process owns are marked stopped in their
    // files at once, without waiting for their encoders.
    void MarkOwnedJobsStopped();

    int GetExeJobCount();
    int GetQueueJobCount();
    int GetRunningListCount();
    void StartNextQueuedJob();
    // True when the next queued job may start beside the running ones whatever the load:
    // all of them are small (below 1000 pixels wide, whose encoder leaves much of the
    // processor idle) and fewer run than the machine has cores. Measured: ten 3 s 480p clips
    // take 0.79 of the time two at a time.
    bool SmallJobsFitBeside();
    // Probes the input of the next queued job not probed yet, so that it starts without
    // waiting for its probe (inputs that are no readable file are left to the run).
    void ProbeNextQueuedInput();
    // Waits up to ms for a job's run to end; true when one did (now or since the last
    // wait).
    bool WaitForJobEvent(int ms);

    // The progress JSON of the jobs in runningjobs; completed and failed jobs are reported
    // once and then leave runningjobs.
    std::string GetJobsProgress();
    static ProgressMap ParseJobsProgress(const std::string& json);

    // A free output path for a new job: neither on disk nor the output of a job of this
    // process or of any job file of the workspace.
    std::string GetUniqueOutputPath(const std::string& outputDir, const std::string& inputFileName);

private:
    static JobList Access(std::mutex& mutex, JobList& list, const std::string& op,
                          const JobPtr& job);
    bool StartOrQueue(const JobPtr& job, bool makePlaceholder);
    JobPtr MakeJob(std::unique_ptr<JobFile> record);
    bool IsBusyHere(const JobPtr& job);
    // Jobs in runningjobs in the given state; prints label and the count when any is listed.
    int CountListed(bool (JobV3::*state)() const, const char* label);

    // Shared with the jobs' workers, which may outlive this manager.
    const std::shared_ptr<WakeSignal> jobEvents_ = std::make_shared<WakeSignal>();
    std::mutex alljobsMutex_;  // guards alljobs_
    JobList alljobs_;
    std::mutex runningjobsMutex_;  // guards runningjobs_
    JobList runningjobs_;
    // When each job file was last read by SyncWithJobFolder (write time in ns, size): an
    // unchanged file is not read again.
    std::mutex syncMutex_;  // guards fileStamps_
    std::map<std::string, std::pair<long long, long long>> fileStamps_;
    std::mutex probedMutex_;  // guards probed_
    std::set<std::string> probed_;  // ids of queued jobs whose input was probed ahead
};
