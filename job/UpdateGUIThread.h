#pragma once

#include <QThread>
#include <functional>

class JobManager;

// About once a second publishes the progress of the jobs in runningjobs, and starts the
// next queued job: at once when no job is encoding, beside running ones while the processor
// has room (load below 80 % over the cycle before) or when the jobs are small
// (JobManager::SmallJobsFitBeside). A job's run ending wakes it at once, so
// a finished job is reported and the next one started without a pause. Runs
// until interruption is requested (the window never asks; tools and tests do).
class UpdateGUIThread final : public QThread {
    Q_OBJECT

public:
    // cpuLoad gives the machine's load in percent without waiting; by default over the time
    // since its previous call (CpuLoadMeter). cycleMs is the longest pause between cycles.
    explicit UpdateGUIThread(JobManager& manager, std::function<int()> cpuLoad = {},
                             int cycleMs = 1000, QObject* parent = nullptr);
    explicit UpdateGUIThread(QObject* parent = nullptr);

signals:
    void signal_transcode_progress_update(QString progress_info);

protected:
    void run() override;

private:
    // One cycle of the loop.
    void PublishAndSchedule();
    // Until a job event, the end of the cycle, or a request to end.
    void Pause(int ms);

    JobManager& manager_;
    std::function<int()> cpuLoad_;
    const int cycleMs_;
};
