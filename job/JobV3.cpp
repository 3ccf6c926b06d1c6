#include "job/JobV3.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "Util/AppInfo.h"
#include "Util/InputFile.h"
#include "Util/LogUtil.h"
#include "Util/MediaInfo.h"
#include "Util/OSUtil.h"
#include "Util/ProcessHandle.h"
#include "Util/QtCmdRunner.h"
#include "Util/StringUtil.h"
#include "Util/Workspace.h"
#include "job/FFmpegOutputParser.h"
#include "job/OutputCheck.h"
#include "job/OutputGuard.h"
#include "job/OutputReservation.h"
#include "transcode/FFmpegCmdGenerator.h"
#include "transcode/InputCheck.h"

namespace {

const std::size_t kLastLinesKept = 12;
const std::size_t kErrorLinesKept = 3;
// What other processes see of a job this process owns until the publisher reports it.
const char* const kQueuedState = "排队中|排队中";
const char* const kStartingState = "-1.000000|-1.000000";

std::string JobLogPath(const JobFile& record) {
    return AppInfo::DebugMode()
               ? OSUtil::JoinPath(Workspace::JobLogsDir(), record.GetJobID() + ".log")
               : std::string();
}

std::string Join(const std::deque<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line.empty() || line.back() != '\n' ? line + "\n" : line;
    }
    return text;
}

}  // namespace

JobV3::JobV3(std::unique_ptr<JobFile> record)
    : record_(std::move(record)),
      logPath_(JobLogPath(*record_)),
      completed_(record_->GetIsCompleted()),
      stopped_(record_->GetIsStopped()),
      deleted_(record_->GetIsDeleted()) {}

JobV3::~JobV3() = default;

void JobV3::GenerateCmd() {
    CommandLine command = FFmpegCmdGenerator::GenerateCommand(
        record_->GetInputFile(), OutputReservation::PartialPath(*record_), record_->GetQuality());
    std::lock_guard<std::mutex> lock(commandMutex_);
    command_ = std::move(command);
    cmdGenerated_ = true;
}

std::string JobV3::GetCommandText() const {
    std::lock_guard<std::mutex> lock(commandMutex_);
    return command_ ? command_->Text() : std::string();
}

bool JobV3::Run() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    return RunLocked();
}

bool JobV3::RunIfQueued() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!queued_ || stopped_) {
        return false;
    }
    return RunLocked();
}

bool JobV3::Queue() {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (!BeginGeneration(nullptr)) {
        return false;
    }
    record_->PublishState(kQueuedState);
    queued_ = true;
    running_ = false;
    // A finished or failed run of before no longer describes the job.
    completed_ = false;
    failed_ = false;
    SetStopped(false);
    return true;
}

bool JobV3::BeginGeneration(unsigned* generation) {
    std::lock_guard<std::mutex> lock(runningMutex_);
    // Under runningMutex_: the worker of the run before lets go of the job only while its
    // own generation is the current one.
    if (!record_->Acquire()) {
        LogUtil::Info("Error,JobV3, the job is busy in another process, jobID:" + GetJobID());
        return false;
    }
    ++runGeneration_;
    if (generation != nullptr) {
        *generation = runGeneration_;
        running_ = true;
    }
    return true;
}

bool JobV3::RunLocked() {
    LogUtil::Info("JobV3::Run begin, jobID:" + GetJobID());
    unsigned generation = 0;
    if (!BeginGeneration(&generation)) {
        return false;
    }
    stopped_ = false;
    queued_ = false;
    completed_ = false;
    failed_ = false;
    record_->PublishState(kStartingState);
    if (record_->GetIsStopped()) {
        record_->SetIsStopped(false);
    }
    if (record_->GetIsCompleted()) {
        record_->SetIsCompleted(false);
    }
    if (record_->GetIsDeleted()) {
        record_->SetIsDeleted(false);
    }
    if (!record_->GetFailReason().empty()) {
        record_->SetFailReason("");
    }
    std::thread(&JobV3::ffmpegThreadMethod, shared_from_this(), logPath_, generation).detach();
    std::cout << "JobV3::Run, end." << std::endl;
    return true;
}

void JobV3::ffmpegThreadMethod(std::string logPath, unsigned generation) {
    // A stop that came before the encoder was started: start nothing.
    if (!stopping_) {
        const std::string refusal = WhyNotRunnable();
        if (refusal.empty()) {
            // Planned here, off the caller's thread: the probe behind the plan can take long,
            // and the input may have been replaced since an earlier run.
            GenerateCmd();
            RunEncoder(GetCommand(), logPath);
        } else {
            Fail(refusal, "");
        }
    }
    {
        std::lock_guard<std::mutex> lock(runningMutex_);
        if (runGeneration_ == generation) {
            running_ = false;
            // A stop in progress lets go of the job itself once its flags are written.
            if (!stopping_) {
                record_->Release();
            }
        }
    }
    if (onRunEvent_) {
        onRunEvent_();
    }
}

std::string JobV3::WhyNotRunnable() const {
    // A run its job file does not know of would be lost at the next start.
    if (record_->IsUnsaved()) {
        return "the job file could not be written: " + record_->GetPath();
    }
    const std::string& input = record_->GetInputFile();
    const std::string problem = InputFileProblem(input);
    if (!problem.empty()) {
        return "the input " + input + ": " + problem;
    }
    const std::string refusal = RefusalOf(MediaInfo::GetMediaInfo(input));
    if (!refusal.empty()) {
        return "the input cannot be converted: " + refusal;
    }
    const std::vector<std::string> levels = FFmpegCmdGenerator::GetQualitys(input);
    if (std::find(levels.begin(), levels.end(), record_->GetQuality()) == levels.end()) {
        return "quality " + record_->GetQuality() + " is not offered for the input";
    }
    return OutputGuard::WhyNotWritable(*record_);
}

CommandLine JobV3::GetCommand() const {
    std::lock_guard<std::mutex> lock(commandMutex_);
    return *command_;
}

void JobV3::RunEncoder(const CommandLine& command, const std::string& logPath) {
    std::ofstream log;
    if (!logPath.empty()) {
        log.open(logPath, std::ios::app);
        log << "\n---Start to execute cmd: " << command.Text() << "\n\n";
    }
    LogUtil::Info("JobV3::ffmpegThreadMethod,Start to execute the ffmpeg_cmd.");
    // The output folder may have been removed since the job was made; what an earlier run
    // left beside the output goes now.
    OSUtil::MakePath(OSUtil::GetParentDir(record_->GetOutputFile()));
    OSUtil::RemoveFile(OutputReservation::PartialPath(*record_));
    OSUtil::RemoveFile(OutputReservation::FailedPath(*record_));

    Util::QtCmdRunner runner(command);
    runner.Start();
    {
        std::lock_guard<std::mutex> lock(processMutex_);
        process_ = std::make_unique<ProcessHandle>(runner.GetProcessId());
        processId_ = runner.GetProcessId();
        // Stop may have looked for the process before it existed; end it here instead.
        if (stopping_) {
            process_->Kill();
        }
    }

    std::deque<std::string> lastLines;
    // The encoder's own words on why it stopped, which can come long before its last lines.
    std::deque<std::string> errorLines;
    bool killedHere = false;
    while (!runner.IsCompleted()) {
        // Without a process handle a stop cannot reach the encoder; end it from here.
        if (stopping_ && !killedHere) {
            runner.Kill();
            killedHere = true;
        }
        const std::string line = runner.ReadStdout();
        if (log.is_open()) {
            log << line;
        }
        HandleOutputLine(line);
        lastLines.push_back(line);
        if (lastLines.size() > kLastLinesKept) {
            lastLines.pop_front();
        }
        if (FFmpegOutputParser::IsErrorLine(line)) {
            std::string words = line;
            StringUtil::TrimWhiteSpace(words);
            errorLines.push_back(words);
            if (errorLines.size() > kErrorLinesKept) {
                errorLines.pop_front();
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(processMutex_);
        process_.reset();
        processId_ = -1;
    }
    if (log.is_open()) {
        log << "\n---Command execute completed. \n";
    }
    Conclude(runner, lastLines, errorLines);
}

// Decides how the run ended: stopped, completed (a normal exit with a usable output), or
// failed.
void JobV3::Conclude(Util::QtCmdRunner& runner, std::deque<std::string>& lastLines,
                     const std::deque<std::string>& errorLines) {
    if (stopping_) {
        completed_ = false;
        return;
    }
    const std::string partial = OutputReservation::PartialPath(*record_);
    OutputVerdict verdict;
    if (!runner.ExitedNormally() || runner.GetExitCode() != 0) {
        verdict.reason = runner.ExitedNormally()
                             ? "the encoder exited with status " +
                                   std::to_string(runner.GetExitCode())
                             : "the encoder could not start or was killed";
    } else {
        verdict = CheckOutput(MediaInfo::GetMediaInfo(record_->GetInputFile()), partial);
    }
    // A stop that came during the check wins over its verdict.
    if (stopping_) {
        completed_ = false;
        return;
    }
    if (verdict.ok) {
        // Only a checked result takes the output name; the rename replaces the placeholder.
        std::error_code error;
        std::filesystem::rename(partial, record_->GetOutputFile(), error);
        if (error) {
            verdict = {false, "the output could not be put in place: " + error.message()};
        } else if (record_->SetIsCompleted(true)) {
            completed_ = true;
            return;
        } else {
            // The output is fine, but a restart would not know: not reported as completed.
            verdict = {false, "the job file could not be written: " + record_->GetPath()};
        }
    }
    if (OSUtil::FileExists(partial)) {
        std::error_code error;
        std::filesystem::rename(partial, OutputReservation::FailedPath(*record_), error);
    }
    OutputReservation::RemovePlaceholder(record_->GetOutputFile());
    lastLines.push_back(runner.ReadRest());
    std::string reason = verdict.reason;
    for (std::size_t i = 0; i < errorLines.size(); ++i) {
        reason += (i == 0 ? ": " : "; ") + errorLines[i];
    }
    Fail(reason, "exit code:" + std::to_string(runner.GetExitCode()) + ", last output:\n" +
                     Join(lastLines));
}

void JobV3::Fail(const std::string& reason, const std::string& details) {
    LogUtil::Info("Error,JobV3::ffmpegThreadMethod, conversion failed, jobID:" + GetJobID() +
                  ", " + reason + (details.empty() ? "" : ", " + details));
    record_->SetFailReason(reason);
    failed_ = true;
    SetStopped(true);
}

void JobV3::HandleOutputLine(const std::string& line) {
    if (FFmpegOutputParser::IsProgressLine(line)) {
        const double time = FFmpegOutputParser::ParseTime(line);
        if (time > 0) {
            position_ = static_cast<int>(time * 1000);
        }
        if (StringUtil::Contains(line, "speed=")) {
            const double speed = FFmpegOutputParser::ParseSpeed(line);
            if (speed > 0) {
                speed_ = static_cast<int>(speed * 1000);
            }
        }
    } else if (StringUtil::Contains(line, "Duration:")) {
        const double duration = FFmpegOutputParser::ParseDuration(line);
        if (duration > 0) {
            duration_ = static_cast<int>(duration * 1000);
        }
    }
}

void JobV3::Stop() {
    std::cout << "JobV3::Stop, begin." << std::endl;
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (stopped_ || stopping_.exchange(true)) {
        return;
    }
    if (running_) {
        {
            std::lock_guard<std::mutex> processLock(processMutex_);
            if (process_) {
                process_->Kill();
            }
        }
        while (running_) {
            OSUtil::SleepMs(10);
        }
    }
    position_ = 0;
    duration_ = 0;
    speed_ = 0;
    processId_ = -1;
    running_ = false;
    queued_ = false;
    completed_ = false;
    failed_ = false;
    stopped_ = true;
    stopping_ = false;
    if (!record_->GetIsStopped()) {
        record_->SetIsStopped(true);
    }
    if (record_->GetIsCompleted()) {
        record_->SetIsCompleted(false);
    }
    if (record_->GetIsDeleted()) {
        record_->SetIsDeleted(false);
    }
    if (record_->IsOwnedHere()) {
        OSUtil::RemoveFile(OutputReservation::PartialPath(*record_));
        OutputReservation::RemovePlaceholder(record_->GetOutputFile());
        record_->Release();
    }
    std::cout << "JobV3::Stop, end." << std::endl;
}

namespace {

// Seconds done, from one reading of each number.
double PositionOf(bool completed, int positionMs, int durationMs) {
    if (completed) {
        return durationMs == 0 ? -1 : durationMs / 1000.0;
    }
    return positionMs / 1000.0;
}

}  // namespace

double JobV3::GetPosition() const { return PositionOf(completed_, position_, duration_); }

double JobV3::GetProgress() const {
    const bool completed = completed_;
    const int duration = duration_;
    if (completed) {
        return 1;
    }
    if (duration == 0) {
        return -1;
    }
    // The encoder may report a time past the duration, and the output is still to be
    // checked: not done until completed.
    return std::min(PositionOf(completed, position_, duration) / (duration / 1000.0),
                    kMostWhileRunning);
}

double JobV3::GetEstimateLeftTime() const {
    const bool completed = completed_;
    const int duration = duration_;
    if (completed) {
        return 0;
    }
    if (duration == 0) {
        return -1;
    }
    const double speed = speed_ / 1000.0;
    if (!(speed > 0)) {
        return -1;
    }
    const double left = duration / 1000.0 - PositionOf(completed, position_, duration);
    std::cout << "Job::GetEstimateLeftTime,leftDuration:" << left << ",speed:" << speed
              << std::endl;
    return std::max(left / speed, kLeastWhileRunning);
}

void JobV3::SetCompleted(bool value) {
    completed_ = value;
    if (record_->GetIsCompleted() != value) {
        record_->SetIsCompleted(value);
    }
}

void JobV3::SetStopped(bool value) {
    stopped_ = value;
    if (record_->GetIsStopped() != value) {
        record_->SetIsStopped(value);
    }
}

bool JobV3::ReloadFlags() {
    if (!record_->ReloadFlags()) {
        return false;
    }
    completed_ = record_->GetIsCompleted();
    stopped_ = record_->GetIsStopped();
    deleted_ = record_->GetIsDeleted();
    return true;
}

bool JobV3::SetDeleted(bool value) {
    if (record_->GetIsDeleted() != value && !record_->SetIsDeleted(value)) {
        return false;
    }
    deleted_ = value;
    // A job in the trash keeps no placeholder (its name stays taken by its job file) and
    // no failed partial output.
    if (value) {
        OutputReservation::RemovePlaceholder(record_->GetOutputFile());
        OSUtil::RemoveFile(OutputReservation::FailedPath(*record_));
    }
    return true;
}
