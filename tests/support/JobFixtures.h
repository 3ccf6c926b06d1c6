#pragma once

#include <QDir>
#include <memory>
#include <string>
#include <vector>

#include "Util/Workspace.h"
#include "job/JobFile.h"
#include "job/JobManager.h"
#include "job/JobV3.h"

// Helpers for job tests, which all work in the test's own workspace.
namespace JobFixtures {

// A new record with its job file written.
inline std::unique_ptr<JobFile> NewRecord(const std::string& input, const std::string& output,
                                          const std::string& quality = "95") {
    auto record = std::make_unique<JobFile>();
    record->Create(input, output, quality, "h264", "mp4");
    return record;
}

inline std::shared_ptr<JobV3> NewJob(const std::string& input, const std::string& output,
                                     const std::string& quality = "95") {
    return std::make_shared<JobV3>(NewRecord(input, output, quality));
}

// The record as it is on disk now.
inline std::unique_ptr<JobFile> Reload(const JobFile& record) {
    auto loaded = std::make_unique<JobFile>();
    return loaded->Load(record.GetPath()) ? std::move(loaded) : nullptr;
}

// The job files of the workspace that load, as they are on disk now, oldest first.
inline std::vector<std::unique_ptr<JobFile>> LoadAll() {
    std::vector<std::unique_ptr<JobFile>> records;
    for (const std::string& path : JobFile::ListJobFiles()) {
        auto record = std::make_unique<JobFile>();
        if (record->Load(path)) {
            records.push_back(std::move(record));
        }
    }
    return records;
}

// Starts every test with an empty job folder.
inline void ClearJobFolder() { QDir(QString::fromStdString(Workspace::JobFilesDir())).removeRecursively(); }

}  // namespace JobFixtures
