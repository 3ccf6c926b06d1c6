/*
 * Keeps this process's jobs in two shared lists: every known job, and the ones queued or running.
 * Each list is guarded by its own mutex and reached only through Access with "get", "add" or
 * "remove". Jobs enter from job files or through AddJob, start or wait through StartOrQueue, and
 * leave the running list once GetJobsProgress has reported them finished, or when they are stopped
 * or deleted. SyncWithJobFolder keeps memory in step with job files that other processes write,
 * and it reloads flags only when a file's stamp changes. GetJobsProgress also publishes each job's
 * state into its lock file for other processes to read.
 */
#include "job/JobManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include "Util/InputFile.h"
#include "Util/LogUtil.h"
#include "Util/MediaInfo.h"
#include "Util/MediaNumbers.h"
#include "Util/OSUtil.h"
#include "Util/SimpleJson.h"
#include "Util/StringUtil.h"
#include "Util/TxtUtil.h"
#include "job/OutputReservation.h"

namespace {

std::string SixDecimals(double value) {
    char text[64];
    // "%f" prints six decimals, so -1 becomes "-1.000000", the same form as a new job's published
    // state.
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

}  // namespace

JobManager& JobManager::Instance() {
    static JobManager instance;
    return instance;
}

JobManager::JobList JobManager::Access(std::mutex& mutex, JobList& list, const std::string& op,
                                       const JobPtr& job) {
    // "get" returns a copy made under the lock, so callers can iterate without holding the mutex.
    // "add" and "remove" return an empty list.
    std::lock_guard<std::mutex> lock(mutex);
    if (op == "get") {
        return list;
    }
    if (op == "add" && job) {
        // No duplicate check is made here; callers such as RunJob look first.
        list.push_back(job);
    } else if (op == "remove" && job) {
        // Matching is by JobID, not by pointer, and only the first match is erased.
        const auto found = std::find_if(list.begin(), list.end(), [&job](const JobPtr& entry) {
            return entry->GetJobID() == job->GetJobID();
        });
        if (found != list.end()) {
            list.erase(found);
        }
    } else {
        LogUtil::Info("Error,JobManager::Access, unknown operation:" + op);
    }
    return {};
}

JobManager::JobList JobManager::AccessAllJobs(const std::string& op, const JobPtr& job) {
    return Access(alljobsMutex_, alljobs_, op, job);
}

JobManager::JobList JobManager::AccessRunningJobs(const std::string& op, const JobPtr& job) {
    return Access(runningjobsMutex_, runningjobs_, op, job);
}

JobManager::JobPtr JobManager::GetJob(const std::string& jobID) {
    // This is a linear search over a copy of all jobs; it returns nullptr when no job has the ID.
    for (const JobPtr& job : AccessAllJobs("get")) {
        if (job->GetJobID() == jobID) {
            return job;
        }
    }
    return nullptr;
}

JobManager::JobList JobManager::LoadJobFiles() {
    JobList loaded;
    for (const std::string& path : JobFile::ListJobFiles()) {
        auto record = std::make_unique<JobFile>();
        if (record->Load(path)) {
            // Recovery runs before the record is wrapped, so a job whose owner died is listed
            // already marked stopped.
            record->RecoverIfAbandoned();
            loaded.push_back(AddLoadedJob(std::move(record)));
        }
    }
    return loaded;
}

void JobManager::RecoverAbandonedJobs() {
    for (const std::string& path : JobFile::ListJobFiles()) {
        // This is the same recovery, but the records are temporaries and none of them is listed.
        JobFile record;
        if (record.Load(path)) {
            record.RecoverIfAbandoned();
        }
    }
}

void JobManager::SaveUnsavedJobs() {
    for (const JobPtr& job : AccessAllJobs("get")) {
        job->GetRecord()->SaveIfUnsaved();
    }
}

void JobManager::MarkOwnedJobsStopped() {
    // All jobs: one being stopped has already left runningjobs.
    for (const JobPtr& job : AccessAllJobs("get")) {
        JobFile* record = job->GetRecord();
        // A job completed by either measure is left alone. Every other job this process owns is
        // marked stopped on disk, and its placeholder is removed.
        if (record->IsOwnedHere() && !job->IsCompleted() && !record->GetIsCompleted()) {
            record->SetIsStopped(true);
            OutputReservation::RemovePlaceholder(record->GetOutputFile());
        }
    }
}

std::vector<std::string> JobManager::StopAllJobs() {
    std::vector<std::string> stopped;
    // Queued jobs first, so that none of them starts while a running one is being stopped.
    for (bool (JobV3::*state)() const : {&JobV3::IsQueued, &JobV3::IsRunning}) {
        // Each pass takes a fresh copy, and StopJob removes the job from the running list as it
        // goes.
        for (const JobPtr& job : AccessRunningJobs("get")) {
            if ((job.get()->*state)()) {
                StopJob(job->GetJobID());
                stopped.push_back(job->GetJobID());
            }
        }
    }
    return stopped;
}

bool JobManager::IsBusyHere(const JobPtr& job) {
    const JobList listed = AccessRunningJobs("get");
    // A job still in the running list counts as busy, even after it has finished, until
    // GetJobsProgress removes it.
    return job->IsRunning() || job->IsQueued() || job->GetRecord()->IsOwnedHere() ||
           std::find(listed.begin(), listed.end(), job) != listed.end();
}

namespace {

// Write time and size are paired, so a rewrite that changes either one shows as a change; an
// unreadable file gives (-1, -1).
std::pair<long long, long long> StampOf(const std::string& path) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    const auto size = std::filesystem::file_size(path, error);
    return error ? std::make_pair(-1LL, -1LL)
                 : std::make_pair(static_cast<long long>(written.time_since_epoch().count()),
                                  static_cast<long long>(size));
}

}  // namespace

JobManager::FolderChanges JobManager::SyncWithJobFolder() {
    // syncMutex_ keeps two concurrent syncs from loading the same new file twice.
    std::lock_guard<std::mutex> lock(syncMutex_);
    FolderChanges changes;
    std::map<std::string, JobPtr> known;
    for (const JobPtr& job : AccessAllJobs("get")) {
        known[job->GetRecord()->GetPath()] = job;
    }
    std::set<std::string> present;
    for (const std::string& path : JobFile::ListJobFiles()) {
        present.insert(path);
        const auto found = known.find(path);
        if (found == known.end()) {
            auto record = std::make_unique<JobFile>();
            // A file at an unknown path whose JobID is already listed is skipped, so one job never
            // appears twice.
            if (record->Load(path) && !GetJob(record->GetJobID())) {
                changes.added.push_back(AddLoadedJob(std::move(record)));
            }
            continue;
        }
        const JobPtr& job = found->second;
        // This process writes the files of jobs it runs or queues, so those jobs are not reloaded
        // from disk.
        if (IsBusyHere(job)) {
            continue;
        }
        // An owner that died changes no file: its lock tells.
        bool changed = job->GetRecord()->RecoverIfAbandoned();
        const auto stamp = StampOf(path);
        // The first time a path is seen, operator[] makes a (0, 0) stamp that differs from any
        // real stamp, so the flags are read once.
        if (changed || fileStamps_[path] != stamp) {
            fileStamps_[path] = stamp;
            changed = job->ReloadFlags() || changed;
        }
        if (changed) {
            changes.changed.push_back(job);
        }
    }
    for (const auto& [path, job] : known) {
        // A job listed in memory whose file has vanished is dropped, unless this process is
        // running it.
        if (present.count(path) == 0 && !IsBusyHere(job)) {
            AccessAllJobs("remove", job);
            fileStamps_.erase(path);
            changes.removed.push_back(job->GetJobID());
        }
    }
    return changes;
}

JobManager::JobPtr JobManager::MakeJob(std::unique_ptr<JobFile> record) {
    auto job = std::make_shared<JobV3>(std::move(record));
    // The callback holds jobEvents_ rather than this, and a job's run events wake WaitForJobEvent.
    job->SetOnRunEvent([events = jobEvents_] { events->Notify(); });
    return job;
}

JobManager::JobPtr JobManager::AddLoadedJob(std::unique_ptr<JobFile> record) {
    auto job = MakeJob(std::move(record));
    AccessAllJobs("add", job);
    return job;
}

bool JobManager::StartOrQueue(const JobPtr& job, bool makePlaceholder) {
    // If any job is already running, the new one waits in the queue; otherwise it runs at once.
    // The result is false when Queue or Run fails.
    if (GetExeJobCount() != 0) {
        if (!job->Queue()) {
            return false;
        }
        const std::string& output = job->GetRecord()->GetOutputFile();
        // A placeholder is made only when nothing exists at the output path, so an existing file
        // is never overwritten.
        if (makePlaceholder && !OSUtil::FileExists(output)) {
            // Keeps the output name taken on disk while the job waits.
            TxtUtil::CreateLineFile(output);
        }
        return true;
    }
    return job->Run();
}

JobManager::JobPtr JobManager::AddJob(std::unique_ptr<JobFile> record) {
    auto job = MakeJob(std::move(record));
    AccessAllJobs("add", job);
    // The job stays in all jobs even when it could neither start nor queue; only a successful
    // start lists it as running.
    if (StartOrQueue(job, true)) {
        AccessRunningJobs("add", job);
    }
    return job;
}

bool JobManager::RunJob(const std::string& jobID) {
    const JobPtr job = GetJob(jobID);
    if (!job) {
        std::cout << "Error,JobManager::RunJob,not find job in alljobs for jobID:" << jobID
                  << std::endl;
        return false;
    }
    // Rerunning an existing job makes no placeholder.
    if (!StartOrQueue(job, false)) {
        std::cout << "Error,JobManager::RunJob,the job is busy in another process, jobID:"
                  << jobID << std::endl;
        return false;
    }
    // A job the publisher has not yet reported as finished is still listed.
    const JobList listed = AccessRunningJobs("get");
    if (std::find(listed.begin(), listed.end(), job) == listed.end()) {
        AccessRunningJobs("add", job);
    }
    return true;
}

void JobManager::StopJob(const std::string& jobID) {
    const JobPtr job = GetJob(jobID);
    if (!job) {
        std::cout << "Error,JobManager::StopJob,not find job in alljobs for jobID:" << jobID
                  << std::endl;
        return;
    }
    // The job leaves the running list before Stop is called.
    AccessRunningJobs("remove", job);
    job->Stop();
}

bool JobManager::TotalDelete(const std::string& jobID, bool deleteOutput) {
    const JobPtr job = GetJob(jobID);
    if (!job) {
        return false;
    }
    // Only a job already marked deleted can have its files removed.
    if (!job->IsDeleted()) {
        std::cout << "Only can TotalDelete deleted jobs!" << std::endl;
        return false;
    }
    // RemoveFiles fails when another process owns the job, and then both lists stay as they were.
    if (!job->GetRecord()->RemoveFiles(deleteOutput)) {
        std::cout << "Error,JobManager::TotalDelete,the job is busy in another process, jobID:"
                  << jobID << std::endl;
        return false;
    }
    AccessRunningJobs("remove", job);
    AccessAllJobs("remove", job);
    return true;
}

int JobManager::CountListed(bool (JobV3::*state)() const, const char* label) {
    const JobList jobs = AccessRunningJobs("get");
    // An empty list returns 0 without printing anything.
    if (jobs.empty()) {
        return 0;
    }
    const int count = static_cast<int>(std::count_if(
        jobs.begin(), jobs.end(), [state](const JobPtr& job) { return (job.get()->*state)(); }));
    std::cout << label << count << std::endl;
    return count;
}

int JobManager::GetExeJobCount() {
    return CountListed(&JobV3::IsRunning, "JobManager::GetExeJobCount:");
}

bool JobManager::WaitForJobEvent(int ms) { return jobEvents_->Wait(ms); }

bool JobManager::SmallJobsFitBeside() {
    // A job counts as small only if its input is already in the probe cache with a width from 1 to
    // 999 pixels; an unprobed input is never small.
    const auto small = [](const JobPtr& job) {
        const std::string& input = job->GetRecord()->GetInputFile();
        // Only inputs probed already count: no probe runs here.
        std::lock_guard<std::mutex> lock(MediaInfo::CacheMutex());
        const auto found = MediaInfo::Cache().find(input);
        if (found == MediaInfo::Cache().end()) {
            return false;
        }
        const auto width = found->second.find("Width");
        const int pixels = width == found->second.end() ? 0 : MediaNumbers::Size(width->second);
        return pixels > 0 && pixels < 1000;
    };
    int running = 0;
    bool nextSeen = false;
    // Every running job and the first queued job must be small. For example, two running 640-wide
    // jobs and a queued 720-wide one on a 4-thread machine give true.
    for (const JobPtr& job : AccessRunningJobs("get")) {
        if (job->IsRunning()) {
            ++running;
            if (!small(job)) {
                return false;
            }
        } else if (job->IsQueued() && !nextSeen) {
            nextSeen = true;
            if (!small(job)) {
                return false;
            }
        }
    }
    // With no queued job the answer is false. hardware_concurrency may report 0, which is raised
    // to 1.
    return nextSeen && running < static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void JobManager::ProbeNextQueuedInput() {
    for (const JobPtr& job : AccessRunningJobs("get")) {
        if (!job->IsQueued()) {
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(probedMutex_);
            // probed_ keeps IDs for good, so each job is considered only once, even if its input
            // is not readable.
            if (!probed_.insert(job->GetJobID()).second) {
                continue;
            }
        }
        const std::string& input = job->GetRecord()->GetInputFile();
        if (KindOfInputFile(input) == InputFileKind::Readable) {
            MediaInfo::GetMediaInfo(input);
        }
        // At most one queued input is probed per call, which limits the time a call can take.
        return;
    }
}

int JobManager::GetQueueJobCount() {
    return CountListed(&JobV3::IsQueued, "JobManager::GetQueueJobCount:");
}

int JobManager::GetRunningListCount() { return static_cast<int>(AccessRunningJobs("get").size()); }

void JobManager::StartNextQueuedJob() {
    for (const JobPtr& job : AccessRunningJobs("get")) {
        // A job stopped meanwhile is passed over; at most one job starts per call.
        if (job->IsQueued() && job->RunIfQueued()) {
            return;
        }
    }
}

std::string JobManager::GetJobsProgress() {
    ProgressMap progress;
    for (const JobPtr& job : AccessRunningJobs("get")) {
        const bool completed = job->IsCompleted();
        const bool failed = job->IsFailed();
        const bool queued = job->IsQueued();
        std::string left = SixDecimals(completed ? 0 : job->GetEstimateLeftTime());
        // Done only as read above: a job that completes meanwhile is reported next cycle.
        std::string done = SixDecimals(
            completed ? 1 : std::min(job->GetProgress(), JobV3::kMostWhileRunning));
        if (queued) {
            // A queued or failed job replaces both numbers with a label, so readers get text
            // instead of numbers.
            left = done = "排队中";
        } else if (failed) {
            left = done = "转码失败";
        }
        progress[job->GetJobID()] = {left, done};
        // The state is published into the lock file before the job is removed, so the final state
        // is what other processes read.
        job->GetRecord()->PublishState(left + "|" + done);
        // A finished or failed job leaves the running list only after being reported here once.
        if ((completed || failed) && !queued) {
            AccessRunningJobs("remove", job);
        }
    }
    SimpleJson json;
    for (const auto& [id, texts] : progress) {
        json.Set(id, texts.first + "|" + texts.second);
    }
    return json.ToString();
}

JobManager::ProgressMap JobManager::ParseJobsProgress(const std::string& json) {
    ProgressMap progress;
    SimpleJson document;
    document.Parse(json);
    for (const std::string& id : document.Keys()) {
        std::string value;
        try {
            value = document.get(id);
        } catch (const std::string&) {
            continue;  // not a string: not a progress member
        }
        const std::vector<std::string> parts = StringUtil::Split(value, '|');
        // A value is split at '|' and missing parts come back empty. For example,
        // "0.000000|1.000000" gives ("0.000000", "1.000000"), and "abc" gives ("abc", "").
        progress[id] = {parts.size() > 0 ? parts[0] : std::string(),
                        parts.size() > 1 ? parts[1] : std::string()};
    }
    return progress;
}

std::string JobManager::GetUniqueOutputPath(const std::string& outputDir,
                                            const std::string& inputFileName) {
    // Outputs reserved by any job on disk are combined with the outputs of jobs in memory, so a
    // name is free only when neither claims it.
    std::set<std::string> taken = OutputReservation::OutputsOfAllJobs();
    for (const JobPtr& job : AccessAllJobs("get")) {
        taken.insert(job->GetRecord()->GetOutputFile());
    }
    return OSUtil::GetUniqueOutputPath(outputDir, inputFileName, [&taken](const std::string& path) {
        return taken.count(path) != 0;
    });
}
