#include "job/UpdateGUIThread.h"

#include <iostream>

#include <memory>
#include <thread>

#include "Util/CpuLoadMeter.h"
#include "job/JobManager.h"

UpdateGUIThread::UpdateGUIThread(JobManager& manager, std::function<int()> cpuLoad,
                                 int cycleMs, QObject* parent)
    : QThread(parent), manager_(manager), cpuLoad_(std::move(cpuLoad)), cycleMs_(cycleMs) {
    if (!cpuLoad_) {
        cpuLoad_ = [meter = std::make_shared<CpuLoadMeter>()] { return meter->Percent(); };
    }
}

UpdateGUIThread::UpdateGUIThread(QObject* parent)
    : UpdateGUIThread(JobManager::Instance(), {}, 1000, parent) {}

void UpdateGUIThread::run() {
    std::cout << "UpdateGUIThread::run begin." << std::endl;
    while (!isInterruptionRequested()) {
        std::cout << "UpdateGUIThread::run while(true),begin." << std::endl;
        PublishAndSchedule();
        std::cout << "UpdateGUIThread::run while(true),end." << std::endl;
    }
}

void UpdateGUIThread::PublishAndSchedule() {
    if (manager_.GetRunningListCount() > 0) {
        std::cout << "UpdateGUIThread::run,emit signal_transcode_progress_update" << std::endl;
        const std::string json = manager_.GetJobsProgress();
        std::cout << "UpdateGUIThread::run,jobsProgress:" << json << std::endl;
        emit signal_transcode_progress_update(QString::fromStdString(json));
    }
    // Read every cycle, so that each reading covers one cycle.
    const int load = cpuLoad_();
    if (manager_.GetQueueJobCount() > 0) {
        std::cout << "UpdateGUIThread::run,calling queue job." << std::endl;
        bool started = false;
        if (manager_.GetExeJobCount() == 0 || load < 80) {
            manager_.StartNextQueuedJob();
            started = true;
        }
        // Small jobs fill the cores at once; bounded, as a job may refuse to start.
        for (unsigned i = 0; i < std::thread::hardware_concurrency() &&
                             manager_.GetQueueJobCount() > 0 && manager_.SmallJobsFitBeside();
             ++i) {
            manager_.StartNextQueuedJob();
            started = true;
        }
        if (started) {
            // The next reading starts now: a job beside these waits for a cycle that shows
            // the load with them encoding.
            cpuLoad_();
        }
        manager_.ProbeNextQueuedInput();
    }
    Pause(cycleMs_);
}

void UpdateGUIThread::Pause(int ms) {
    // In short steps, so that a request to end is followed at once.
    for (int waited = 0; waited < ms && !isInterruptionRequested(); waited += 50) {
        if (manager_.WaitForJobEvent(50)) {
            return;
        }
    }
}
