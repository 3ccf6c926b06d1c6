#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Util/CommandLine.h"
#include "job/JobFile.h"

class ProcessHandle;
namespace Util {
class QtCmdRunner;
}

// The live form of one job: runs the encoder on a worker thread of its own, follows its
// progress from the encoder's output, and mirrors the completed, stopped and deleted flags
// into the job file. Always owned through a std::shared_ptr: the worker thread keeps its
// job alive until it has ended.
class JobV3 final : public std::enable_shared_from_this<JobV3> {
public:
    explicit JobV3(std::unique_ptr<JobFile> record);
    ~JobV3();
    JobV3(const JobV3&) = delete;
    JobV3& operator=(const JobV3&) = delete;

    void GenerateCmd();
    // Starts the worker thread, which checks the input and plans the conversion before it
    // starts the encoder; false when another process owns the job.
    bool Run();
    // Runs the job if it is still queued (a stop may have come first); true when it started.
    bool RunIfQueued();
    // Puts the job in the queue to wait for its turn; false when another process owns it.
    bool Queue();
    // Ends the encoder if it runs and leaves the job stopped; returns once the worker has
    // ended.
    void Stop();

    // Fraction done: 1 only once completed (the output checked); a running job reports at
    // most kMostWhileRunning. -1 while unknown.
    double GetProgress() const;
    // Seconds left at the current speed: 0 only once completed, at least kLeastWhileRunning
    // before; -1 while unknown.
    double GetEstimateLeftTime() const;
    static constexpr double kMostWhileRunning = 0.9999;
    static constexpr double kLeastWhileRunning = 0.01;
    // Seconds done.
    double GetPosition() const;
    // The encoder's process id while it runs, else -1.
    int GetProcessId() const { return processId_; }
    // The encoder's speed factor (2 = twice real time); 0 while unknown.
    double GetSpeed() const { return speed_ / 1000.0; }

    bool IsRunning() const { return running_; }
    // Called from the worker when a run has ended, so that a scheduler can act at once.
    // Set before the first run.
    void SetOnRunEvent(std::function<void()> notify) { onRunEvent_ = std::move(notify); }
    bool IsQueued() const { return queued_; }
    bool IsCompleted() const { return completed_; }
    bool IsStopped() const { return stopped_; }
    bool IsDeleted() const { return deleted_; }
    bool IsCmdGenerated() const { return cmdGenerated_; }
    // The last run ended without a usable output; the job counts as stopped.
    bool IsFailed() const { return failed_; }
    // Why the last run failed, as its job file keeps it; "" when it did not.
    std::string GetFailReason() const { return record_->GetFailReason(); }

    void SetRunning(bool value) { running_ = value; }
    void SetQueued(bool value) { queued_ = value; }
    void SetCompleted(bool value);
    void SetStopped(bool value);
    // False (nothing changed) when the job file could not be written: another process owns
    // the job or removed it.
    bool SetDeleted(bool value);
    // Takes the persistent flags from the job file again (after another process changed
    // it); true when one changed. Only for a job that is not busy here.
    bool ReloadFlags();

    JobFile* GetRecord() const { return record_.get(); }
    const std::string& GetJobID() const { return record_->GetJobID(); }
    std::string GetCommandText() const;

    // Takes one line of encoder output into the progress numbers.
    void HandleOutputLine(const std::string& line);

private:
    // Starts a new run generation owned by this process; with a generation, the run starts
    // (running set). False when another process owns the job.
    bool BeginGeneration(unsigned* generation);
    bool RunLocked();
    void ffmpegThreadMethod(std::string logPath, unsigned generation);
    // Why this run cannot start (its job file, its input, its plan or its output); "" when
    // it can.
    std::string WhyNotRunnable() const;
    CommandLine GetCommand() const;
    void RunEncoder(const CommandLine& command, const std::string& logPath);
    void Conclude(Util::QtCmdRunner& runner, std::deque<std::string>& lastLines,
                  const std::deque<std::string>& errorLines);
    // The run ends without a usable output; the job counts as stopped and keeps the reason
    // (details go to the log only).
    void Fail(const std::string& reason, const std::string& details);

    const std::unique_ptr<JobFile> record_;
    const std::string logPath_;

    mutable std::mutex commandMutex_;  // guards command_
    std::optional<CommandLine> command_;

    // Progress in milliseconds and speed x 1000, written by the worker, read by everyone.
    std::atomic<int> position_{0};
    std::atomic<int> duration_{0};
    std::atomic<int> speed_{0};
    std::atomic<int> processId_{-1};

    std::atomic<bool> stopping_{false};
    std::atomic<bool> completed_{false};
    std::atomic<bool> cmdGenerated_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> queued_{false};
    std::atomic<bool> stopped_{false};
    std::atomic<bool> deleted_{false};
    std::atomic<bool> failed_{false};
    // Counts runs, so that the worker of an earlier run cannot mark a later run as ended.
    std::mutex runningMutex_;  // guards runGeneration_ and the stores to running_ at a run's
                               // start and end
    unsigned runGeneration_ = 0;
    std::function<void()> onRunEvent_;

    // Serialises the transitions run, queue and stop, so that a queued job the publisher is
    // starting and a stop from the window cannot interleave.
    std::mutex stateMutex_;

    std::mutex processMutex_;  // guards process_: set by the worker, used by Stop
    std::unique_ptr<ProcessHandle> process_;
};
