// tranzio-cli convert: the add-file flow and the job engine of the window, on a terminal.
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "Util/StopSignals.h"
#include "Util/StringUtil.h"
#include "Util/UserSettings.h"
#include "app/cli/CliArguments.h"
#include "app/cli/CliCommands.h"
#include "job/JobManager.h"
#include "job/OutputReservation.h"
#include "job/UpdateGUIThread.h"

namespace Cli {
namespace {

std::atomic<bool> interrupted{false};

// The engine reports its state on standard output; those lines mean nothing on a terminal.
// Standard output goes to /dev/null, and the returned stream writes to the real one.
std::FILE* TakeTerminal() {
    std::fflush(stdout);
    const int terminal = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    return fdopen(terminal, "w");
}

std::string Clock(double seconds) {
    const long total = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    return text;
}

std::string StatusOf(const JobV3& job) {
    if (job.IsQueued()) return "排队中";
    if (job.IsFailed()) return "转码失败";
    if (job.IsCompleted()) return "已完成 100.00%";
    if (job.IsStopped()) return "已停止";
    const double progress = job.GetProgress();
    if (progress < 0) return "转码中";
    std::string text = StringUtil::Truncate2(std::min(progress, 1.0) * 100) + "%";
    const double left = job.GetEstimateLeftTime();
    if (left >= 0) {
        text += "  剩余 " + Clock(left);
    }
    if (job.GetSpeed() > 0) {
        text += "  " + StringUtil::ToFixed(job.GetSpeed(), 2) + "x";
    }
    return text;
}

// One line per job: rewritten in place on a terminal, printed when it changes otherwise.
class ProgressDisplay final {
public:
    ProgressDisplay(std::FILE* out, std::vector<std::pair<JobManager::JobPtr, std::string>> jobs)
        : out_(out), jobs_(std::move(jobs)), shown_(jobs_.size()), tty_(isatty(fileno(out))) {}

    void Show() {
        if (tty_ && drawn_) {
            std::fprintf(out_, "\x1b[%zuA", jobs_.size());
        }
        for (std::size_t i = 0; i < jobs_.size(); ++i) {
            const std::string line = jobs_[i].second + "  " + StatusOf(*jobs_[i].first);
            if (tty_) {
                std::fprintf(out_, "\x1b[2K%s\n", line.c_str());
            } else if (Coarse(line) != shown_[i]) {
                std::fprintf(out_, "%s\n", line.c_str());
            }
            shown_[i] = Coarse(line);
        }
        drawn_ = true;
        std::fflush(out_);
    }

private:
    // Off a terminal a line is printed again only when its whole percent or state changes.
    static std::string Coarse(const std::string& line) {
        const auto percent = line.find('%');
        const auto dot = line.rfind('.', percent);
        return percent == std::string::npos || dot == std::string::npos ? line
                                                                         : line.substr(0, dot);
    }

    std::FILE* out_;
    std::vector<std::pair<JobManager::JobPtr, std::string>> jobs_;
    std::vector<std::string> shown_;
    bool tty_;
    bool drawn_ = false;
};

// The publisher, running from construction to destruction, on every way out.
class RunningPublisher final {
public:
    explicit RunningPublisher(JobManager& manager) : publisher_(manager) { publisher_.start(); }
    ~RunningPublisher() { Stop(); }
    void Stop() {
        publisher_.requestInterruption();
        publisher_.wait();
    }
    RunningPublisher(const RunningPublisher&) = delete;
    RunningPublisher& operator=(const RunningPublisher&) = delete;
    UpdateGUIThread* get() { return &publisher_; }

private:
    UpdateGUIThread publisher_;
};

// Byte for byte: the name given may not be UTF-8.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(Platform::FsPath(path), error);
    return error ? path : absolute.lexically_normal().string();
}

}  // namespace

int Convert(const std::vector<std::string>& words) {
    Arguments args;
    if (!ParseArguments(words, {"--quality", "--output-dir"}, args)) {
        return kUsage;
    }
    if (args.positional.empty()) {
        return UsageError("missing FILE");
    }
    // A second request ends the program at once; its encoders die with it.
    StopSignals::Watch([] { interrupted = true; },
                       [] {
                           JobManager::Instance().MarkOwnedJobsStopped();
                           LogUtil::Flush();
                       },
                       kInterrupted);
    std::FILE* out = TakeTerminal();

    const std::string quality = args.options.count("--quality") ? args.options["--quality"] : "95";
    const std::string outputDir = Absolute(args.options.count("--output-dir")
                                               ? args.options["--output-dir"]
                                               : UserSettings::Instance().OutputDir());
    OSUtil::MakePath(outputDir);

    JobManager& manager = JobManager::Instance();
    JobManager::RecoverAbandonedJobs();
    // Started first: queued jobs start beside the running one while the other files are
    // still being checked.
    RunningPublisher publisher(manager);
    std::vector<std::pair<JobManager::JobPtr, std::string>> jobs;
    bool refused = false;
    for (const std::string& file : args.positional) {
        if (interrupted) {
            break;
        }
        const std::string input = Absolute(file);
        const std::string shown = StringUtil::EscapeControls(file);
        const std::string refusal = RefusalFor(input, quality);
        if (!refusal.empty()) {
            std::fprintf(stderr, "tranzio-cli: %s: %s\n", shown.c_str(), refusal.c_str());
            refused = true;
            continue;
        }
        OutputReservation::Result reserved =
            OutputReservation::CreateJob(input, outputDir, quality);
        if (!reserved.record) {
            std::fprintf(stderr, "tranzio-cli: %s: %s\n", shown.c_str(), reserved.error.c_str());
            refused = true;
            continue;
        }
        auto record = std::move(reserved.record);
        const std::string label =
            StringUtil::EscapeControls(OSUtil::GetFileName(input) + " -> " +
                                       OSUtil::GetFileName(record->GetOutputFile()));
        jobs.emplace_back(manager.AddJob(std::move(record)), label);
    }
    if (jobs.empty()) {
        return interrupted ? kInterrupted : refused ? kRefused : kOk;
    }

    ProgressDisplay display(out, jobs);
    display.Show();
    const auto showAndQuitWhenDone = [&] {
        display.Show();
        if (manager.GetRunningListCount() == 0) {
            QCoreApplication::quit();
        }
    };
    QObject::connect(publisher.get(), &UpdateGUIThread::signal_transcode_progress_update,
                     showAndQuitWhenDone);
    // Every job may have been reported before the connection was made.
    QTimer::singleShot(0, showAndQuitWhenDone);
    QTimer interruptCheck;
    QObject::connect(&interruptCheck, &QTimer::timeout, [&] {
        if (!interrupted) {
            return;
        }
        interruptCheck.stop();
        // Jobs that finished but are not reported yet keep their result.
        manager.StopAllJobs();
        display.Show();
        QCoreApplication::quit();
    });
    interruptCheck.start(100);
    QCoreApplication::exec();
    publisher.Stop();
    manager.SaveUnsavedJobs();

    const auto any = [&jobs](bool (JobV3::*state)() const) {
        return std::any_of(jobs.begin(), jobs.end(),
                           [state](const auto& job) { return (job.first.get()->*state)(); });
    };
    // A failed conversion outweighs refused files: both leave work undone, but only a
    // failure may have left a partial output behind.
    if (any(&JobV3::IsFailed)) {
        for (const auto& [job, label] : jobs) {
            if (job->IsFailed()) {
                std::fprintf(stderr, "tranzio-cli: %s: 转码失败: %s\n", label.c_str(),
                             job->GetFailReason().c_str());
            }
        }
        return kFailed;
    }
    if (interrupted && !std::all_of(jobs.begin(), jobs.end(),
                                    [](const auto& job) { return job.first->IsCompleted(); })) {
        return kInterrupted;
    }
    return refused ? kRefused : kOk;
}

}  // namespace Cli
