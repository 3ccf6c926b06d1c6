#include "job/JobManager.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>

#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/SimpleJson.h"
#include "Util/StringUtil.h"
#include "Util/TxtUtil.h"

namespace {

std::string SixDecimals(double value) {
    char text[64];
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
    std::lock_guard<std::mutex> lock(mutex);
    if (op == "get") {
        return list;
    }
    if (op == "add" && job) {
        list.push_back(job);
    } else if (op == "remove" && job) {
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
            loaded.push_back(AddLoadedJob(std::move(record)));
        }
    }
    return loaded;
}

JobManager::JobPtr JobManager::AddLoadedJob(std::unique_ptr<JobFile> record) {
    auto job = std::make_shared<JobV3>(std::move(record));
    AccessAllJobs("add", job);
    return job;
}

void JobManager::StartOrQueue(const JobPtr& job, bool makePlaceholder) {
    if (GetExeJobCount() != 0) {
        job->Queue();
        if (makePlaceholder) {
            // Keeps the output name taken on disk while the job waits.
            TxtUtil::CreateLineFile(job->GetRecord()->GetOutputFile());
        }
    } else {
        if (!job->IsCmdGenerated()) {
            job->GenerateCmd();
        }
        job->Run();
    }
}

JobManager::JobPtr JobManager::AddJob(std::unique_ptr<JobFile> record) {
    auto job = std::make_shared<JobV3>(std::move(record));
    AccessAllJobs("add", job);
    StartOrQueue(job, true);
    AccessRunningJobs("add", job);
    return job;
}

void JobManager::RunJob(const std::string& jobID) {
    const JobPtr job = GetJob(jobID);
    if (!job) {
        std::cout << "Error,JobManager::RunJob,not find job in alljobs for jobID:" << jobID
                  << std::endl;
        return;
    }
    if (!job->IsCmdGenerated()) {
        job->GenerateCmd();
    }
    StartOrQueue(job, false);
    // A job the publisher has not yet reported as finished is still listed.
    const JobList listed = AccessRunningJobs("get");
    if (std::find(listed.begin(), listed.end(), job) == listed.end()) {
        AccessRunningJobs("add", job);
    }
}

void JobManager::StopJob(const std::string& jobID) {
    const JobPtr job = GetJob(jobID);
    if (!job) {
        std::cout << "Error,JobManager::StopJob,not find job in alljobs for jobID:" << jobID
                  << std::endl;
        return;
    }
    AccessRunningJobs("remove", job);
    job->Stop();
}

void JobManager::TotalDelete(const std::string& jobID, bool deleteOutput) {
    const JobPtr job = GetJob(jobID);
    if (!job) {
        return;
    }
    if (!job->IsDeleted()) {
        std::cout << "Only can TotalDelete deleted jobs!" << std::endl;
        return;
    }
    OSUtil::RemoveFile(job->GetRecord()->GetPath());
    const std::string& output = job->GetRecord()->GetOutputFile();
    if (deleteOutput && OSUtil::FileExists(output)) {
        OSUtil::RemoveFile(output);
    }
    AccessRunningJobs("remove", job);
    AccessAllJobs("remove", job);
}

int JobManager::CountListed(bool (JobV3::*state)() const, const char* label) {
    const JobList jobs = AccessRunningJobs("get");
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
        std::string left = SixDecimals(job->GetEstimateLeftTime());
        std::string done = SixDecimals(job->GetProgress());
        if (queued) {
            left = done = "排队中";
        } else if (failed) {
            left = done = "转码失败";
        }
        progress[job->GetJobID()] = {left, done};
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
        progress[id] = {parts.size() > 0 ? parts[0] : std::string(),
                        parts.size() > 1 ? parts[1] : std::string()};
    }
    return progress;
}

std::string JobManager::GetUniqueOutputPath(const std::string& outputDir,
                                            const std::string& inputFileName) {
    std::set<std::string> taken;
    for (const JobPtr& job : AccessAllJobs("get")) {
        taken.insert(job->GetRecord()->GetOutputFile());
    }
    return OSUtil::GetUniqueOutputPath(outputDir, inputFileName, [&taken](const std::string& path) {
        return taken.count(path) != 0;
    });
}
