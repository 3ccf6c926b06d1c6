#pragma once

#include <QThread>
#include <functional>

class JobManager;

// About once a second publishes the progress of the jobs in runningjobs, and starts the
// next queued job while the processor has room (load below 80 %). Runs until interruption
// is requested (the window never asks; tools and tests do).
class UpdateGUIThread final : public QThread {
    Q_OBJECT

public:
    // cpuLoad measures the machine's load in percent; by default over 500 ms.
    explicit UpdateGUIThread(JobManager& manager, std::function<int()> cpuLoad = {},
                             QObject* parent = nullptr);
    explicit UpdateGUIThread(QObject* parent = nullptr);

signals:
    void signal_transcode_progress_update(QString progress_info);

protected:
    void run() override;

private:
    // One cycle of the loop.
    void PublishAndSchedule();
    void Pause(int ms);

    JobManager& manager_;
    std::function<int()> cpuLoad_;
};
