#include "job/JobFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Util/FileLock.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/SimpleJson.h"
#include "Util/StringUtil.h"
#include "Util/TimeUtil.h"
#include "Util/Workspace.h"
#include "job/OutputGuard.h"
#include "job/OutputReservation.h"

namespace {
// Written only for a job whose last run failed; readers that do not know it ignore it.
const char* const kFailReason = "FailReason";
// Written once the job's estimate is known; older job files lack it.
const char* const kEstimatedSize = "EstimatedSize";
const char* const kMembers[] = {"JobID",       "GeneratedTime", "InputFile", "OutputFile",
                                "Quality",     "OutputCodec",   "OutputFormat",
                                "IsCompleted", "IsDeleted",     "IsStopped"};

// Another process may hold a job's lock for a moment (a flag write, a look at the lock);
// an owner holds it for a whole run. Waiting this long tells the two apart.
const auto kMomentaryLockWait = std::chrono::milliseconds(200);
// A job file is a few hundred bytes; anything far larger was not written by this program and
// would only cost time and memory to read.
const qint64 kLargestJobFile = 64 * 1024;
// What a new job's owner publishes until the job is run or queued: nothing known yet.
const char* const kNewJobState = "-1.000000|-1.000000";

bool LockForAMoment(FileLock& lock) {
    const auto deadline = std::chrono::steady_clock::now() + kMomentaryLockWait;
    while (!lock.TryLock()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
}  // namespace

JobFile::JobFile() = default;

JobFile::~JobFile() = default;

bool JobFile::Create(const std::string& inputFile, const std::string& outputFile,
                     const std::string& quality, const std::string& outputCodec,
                     const std::string& outputFormat) {
    Fill(inputFile, outputFile, quality, outputCodec, outputFormat);
    return Save();
}

bool JobFile::CreateOwned(const std::string& inputFile, const std::string& outputFile,
                          const std::string& quality, const std::string& outputCodec,
                          const std::string& outputFormat) {
    Fill(inputFile, outputFile, quality, outputCodec, outputFormat);
    std::lock_guard<std::mutex> lock(saveMutex_);
    owner_ = std::make_unique<FileLock>(GetLockPath());
    // Published before the job file appears: should this process die at any moment from
    // here on, the next one finds the job abandoned and stops it.
    if (!owner_->TryLock() || !owner_->WriteText(kNewJobState)) {
        owner_.reset();
        OSUtil::RemoveFile(GetLockPath());
        return false;
    }
    if (!SaveLocked()) {
        OSUtil::RemoveFile(GetLockPath());
        owner_.reset();
        return false;
    }
    return true;
}

void JobFile::Fill(const std::string& inputFile, const std::string& outputFile,
                   const std::string& quality, const std::string& outputCodec,
                   const std::string& outputFormat) {
    jobID_ = OSUtil::CreateUuidString();
    generatedTime_ = TimeUtil::NowStamp();
    inputFile_ = inputFile;
    outputFile_ = outputFile;
    quality_ = quality;
    outputCodec_ = outputCodec;
    outputFormat_ = outputFormat;
    isCompleted_ = false;
    isDeleted_ = false;
    isStopped_ = false;
    path_ = OSUtil::JoinPath(Workspace::JobFilesDir(), jobID_ + ".jobfile");
}

bool JobFile::Load(const std::string& path) {
    SimpleJson json;
    std::string problem;
    if (QFileInfo(QString::fromStdString(path)).size() > kLargestJobFile) {
        problem = "larger than " + std::to_string(kLargestJobFile) + " bytes";
    } else if (!json.ParseFile(path)) {
        problem = "not JSON";
    } else if (!json.IsObjectOfStrings()) {
        problem = "not an object of strings";
    }
    for (const char* member : kMembers) {
        if (problem.empty() && !json.Has(member)) {
            problem = std::string("no member ") + member;
        }
    }
    if (problem.empty()) {
        try {
            jobID_ = json.get("JobID");
            generatedTime_ = json.get("GeneratedTime");
            inputFile_ = json.get("InputFile");
            outputFile_ = json.get("OutputFile");
            quality_ = json.get("Quality");
            outputCodec_ = json.get("OutputCodec");
            outputFormat_ = json.get("OutputFormat");
            isCompleted_ = StringUtil::str_to_bool(json.get("IsCompleted"));
            isDeleted_ = StringUtil::str_to_bool(json.get("IsDeleted"));
            isStopped_ = StringUtil::str_to_bool(json.get("IsStopped"));
            failReason_ = json.Has(kFailReason) ? json.get(kFailReason) : std::string();
            estimatedSize_ = json.Has(kEstimatedSize)
                                 ? std::max<std::int64_t>(0, StringUtil::ToInt64(json.get(kEstimatedSize)))
                                 : 0;
        } catch (const std::string& error) {
            problem = error;
        }
    }
    if (problem.empty() && !(OSUtil::IsPlainPath(inputFile_) && OSUtil::IsPlainPath(outputFile_))) {
        problem = "a path holds a NUL or a line break";
    }
    if (!problem.empty()) {
        LogUtil::Info("Error,JobFile::Load, skipped job file (" + problem + "):" + path);
        return false;
    }
    path_ = path;
    return true;
}

bool JobFile::Save() {
    std::lock_guard<std::mutex> lock(saveMutex_);
    return SaveLocked();
}

bool JobFile::SaveLocked() {
    SimpleJson json;
    json.Set("JobID", jobID_);
    json.Set("GeneratedTime", generatedTime_);
    json.Set("InputFile", inputFile_);
    json.Set("OutputFile", outputFile_);
    json.Set("Quality", quality_);
    json.Set("OutputCodec", outputCodec_);
    json.Set("OutputFormat", outputFormat_);
    json.Set("IsCompleted", StringUtil::BoolToStr(isCompleted_));
    json.Set("IsDeleted", StringUtil::BoolToStr(isDeleted_));
    json.Set("IsStopped", StringUtil::BoolToStr(isStopped_));
    if (!failReason_.empty()) {
        json.Set(kFailReason, failReason_);
    }
    if (estimatedSize_ > 0) {
        json.Set(kEstimatedSize, std::to_string(estimatedSize_));
    }
    const bool saved = json.Save(path_);
    if (!saved) {
        LogUtil::Info("Error,JobFile::Save, could not write the job file:" + path_);
    }
    unsaved_ = !saved;
    return saved;
}

bool JobFile::IsUnsaved() const {
    std::lock_guard<std::mutex> lock(saveMutex_);
    return unsaved_;
}

bool JobFile::SaveIfUnsaved() {
    std::lock_guard<std::mutex> lock(saveMutex_);
    if (!unsaved_) {
        return true;
    }
    LogUtil::Info("JobFile::SaveIfUnsaved, writing the job file again:" + path_);
    return SaveLocked();
}

bool JobFile::SetFlag(std::atomic<bool> JobFile::*flag, bool value) {
    return Update([this, flag, value] { this->*flag = value; });
}

std::string JobFile::GetFailReason() const {
    std::lock_guard<std::mutex> lock(saveMutex_);
    return failReason_;
}

bool JobFile::SetFailReason(const std::string& reason) {
    return Update([this, &reason] { failReason_ = reason; });
}

std::int64_t JobFile::GetEstimatedSize() const {
    std::lock_guard<std::mutex> lock(saveMutex_);
    return estimatedSize_;
}

bool JobFile::SetEstimatedSize(std::int64_t bytes) {
    return Update([this, bytes] { estimatedSize_ = std::max<std::int64_t>(0, bytes); });
}

bool JobFile::Update(const std::function<void()>& change) {
    std::lock_guard<std::mutex> lock(saveMutex_);
    FileLock momentary(GetLockPath());
    const bool owned = owner_ != nullptr;
    if (!owned) {
        // A job file removed by another process stays removed.
        if (!OSUtil::FileExists(path_)) {
            LogUtil::Info("Error,JobFile::SetFlag, the job file is gone:" + path_);
            return false;
        }
        if (!LockForAMoment(momentary) || !momentary.StillAtPath()) {
            LogUtil::Info("Error,JobFile::SetFlag, the job is busy in another process:" + path_);
            return false;
        }
        if (!OSUtil::FileExists(path_)) {
            OSUtil::RemoveFile(GetLockPath());  // made just now for a job removed meanwhile
            return false;
        }
    }
    if (!OSUtil::FileExists(path_)) {
        return false;  // removed by hand: not brought back
    }
    // Read-modify-write: the rest as it is on disk now, unless the file missed a change of
    // ours (then memory is newer).
    JobFile onDisk;
    if (!unsaved_ && onDisk.Load(path_)) {
        isCompleted_ = onDisk.isCompleted_.load();
        isDeleted_ = onDisk.isDeleted_.load();
        isStopped_ = onDisk.isStopped_.load();
        failReason_ = onDisk.failReason_;
    }
    change();
    return SaveLocked();
}

bool JobFile::SetIsCompleted(bool value) { return SetFlag(&JobFile::isCompleted_, value); }

bool JobFile::SetIsDeleted(bool value) { return SetFlag(&JobFile::isDeleted_, value); }

bool JobFile::SetIsStopped(bool value) { return SetFlag(&JobFile::isStopped_, value); }

bool JobFile::ReloadFlags() {
    std::lock_guard<std::mutex> lock(saveMutex_);
    JobFile onDisk;
    if (!onDisk.Load(path_)) {
        return false;
    }
    const bool changed = onDisk.isCompleted_ != isCompleted_ ||
                         onDisk.isDeleted_ != isDeleted_ || onDisk.isStopped_ != isStopped_ ||
                         onDisk.failReason_ != failReason_;
    isCompleted_ = onDisk.isCompleted_.load();
    isDeleted_ = onDisk.isDeleted_.load();
    isStopped_ = onDisk.isStopped_.load();
    failReason_ = onDisk.failReason_;
    return changed;
}

bool JobFile::Acquire() { return AcquireLocked(true); }

bool JobFile::AcquireLocked(bool wait) {
    std::lock_guard<std::mutex> lock(saveMutex_);
    if (owner_ != nullptr) {
        return true;
    }
    // A job whose file is gone gets no new lock file.
    if (!OSUtil::FileExists(path_)) {
        return false;
    }
    auto owner = std::make_unique<FileLock>(GetLockPath());
    if (!(wait ? LockForAMoment(*owner) : owner->TryLock()) || !owner->StillAtPath()) {
        return false;
    }
    if (!OSUtil::FileExists(path_)) {
        OSUtil::RemoveFile(GetLockPath());  // the job was removed while we waited
        return false;
    }
    owner_ = std::move(owner);
    return true;
}

void JobFile::Release() {
    std::lock_guard<std::mutex> lock(saveMutex_);
    if (owner_ != nullptr) {
        // Nothing published: the run ended in order.
        if (!owner_->ReadText().empty()) {
            owner_->WriteText("");
        }
        owner_.reset();
    }
}

bool JobFile::IsOwnedHere() const {
    std::lock_guard<std::mutex> lock(saveMutex_);
    return owner_ != nullptr;
}

bool JobFile::IsOwnedElsewhere() const {
    if (IsOwnedHere() || !OSUtil::FileExists(GetLockPath())) {
        return false;
    }
    // A shared lock conflicts only with an owner (or a momentary writer).
    FileLock look(GetLockPath(), false);
    return !look.TryLock(false) && OSUtil::FileExists(GetLockPath());
}

void JobFile::PublishState(const std::string& state) {
    std::lock_guard<std::mutex> lock(saveMutex_);
    if (owner_ != nullptr) {
        owner_->WriteText(state);
    }
}

std::string JobFile::ReadPublishedState(const std::string& jobFilePath) {
    std::ifstream file(jobFilePath + ".lock", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text;
}

bool JobFile::RecoverIfAbandoned() {
    if (IsOwnedHere()) {
        return false;
    }
    // Most jobs have nothing to mend: no owner ever published a state (or none is left), and
    // no placeholder waits for an output. That is told without taking the lock.
    const QFileInfo lock(QString::fromStdString(GetLockPath()));
    if (!lock.exists() ||
        (lock.size() == 0 && (isCompleted_ || !OutputReservation::IsPlaceholder(outputFile_)))) {
        return false;
    }
    // A lock held by anyone means the job is not abandoned: no waiting for it.
    if (!AcquireLocked(false)) {
        return false;
    }
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(saveMutex_);
        if (!owner_->ReadText().empty()) {
            LogUtil::Info("JobFile::RecoverIfAbandoned, the process that ran the job is gone:" +
                          path_);
            JobFile onDisk;
            if (onDisk.Load(path_) && !onDisk.isCompleted_ && !onDisk.isStopped_) {
                isCompleted_ = false;
                isDeleted_ = onDisk.isDeleted_.load();
                isStopped_ = true;
                changed = SaveLocked();
            }
        }
        if (!isCompleted_) {
            OutputReservation::RemovePlaceholder(outputFile_);
            OSUtil::RemoveFile(OutputReservation::PartialPath(*this));
        }
    }
    Release();
    return changed;
}

bool JobFile::RemoveFiles(bool withOutput) {
    if (!Acquire()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(saveMutex_);
    // The output goes first, while the job file still names it: no new job can take the
    // name in between.
    if (withOutput && OSUtil::FileExists(outputFile_)) {
        const std::string refusal = OutputGuard::WhyNotDeletable(*this);
        if (refusal.empty()) {
            OSUtil::RemoveFile(outputFile_);
        } else {
            LogUtil::Info("JobFile::RemoveFiles, kept " + outputFile_ + ": " + refusal);
        }
    } else {
        OutputReservation::RemovePlaceholder(outputFile_);
    }
    OSUtil::RemoveFile(OutputReservation::PartialPath(*this));
    OSUtil::RemoveFile(OutputReservation::FailedPath(*this));
    OSUtil::RemoveFile(path_);
    OSUtil::RemoveFile(GetLockPath());
    owner_.reset();
    return true;
}

std::vector<std::string> JobFile::ListJobFiles() {
    const std::string folder = Workspace::JobFilesDir();
    const QStringList names =
        QDir(QString::fromStdString(folder)).entryList({"*.jobfile"}, QDir::Files, QDir::Unsorted);
    // Each file's write time read once (sorting through QDir converts times per comparison).
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> files;
    files.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        std::string path = OSUtil::JoinPath(folder, name.toStdString());
        std::error_code error;
        const auto written = std::filesystem::last_write_time(path, error);
        if (!error) {
            files.emplace_back(written, std::move(path));
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (auto& file : files) {
        paths.push_back(std::move(file.second));
    }
    return paths;
}
