#include "job/UpdateGUIThread.h"

#include <iostream>

#include "Util/OSUtil.h"
#include "job/JobManager.h"

UpdateGUIThread::UpdateGUIThread(JobManager& manager, std::function<int()> cpuLoad,
                                 QObject* parent)
    : QThread(parent), manager_(manager), cpuLoad_(std::move(cpuLoad)) {
    if (!cpuLoad_) {
        cpuLoad_ = [] { return OSUtil::GetCpuUsagePercent(500); };
    }
}

UpdateGUIThread::UpdateGUIThread(QObject* parent)
    : UpdateGUIThread(JobManager::Instance(), {}, parent) {}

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
    if (manager_.GetQueueJobCount() < 1) {
        Pause(500);
    } else {
        std::cout << "UpdateGUIThread::run,calling queue job." << std::endl;
        if (cpuLoad_() < 80) {
            manager_.StartNextQueuedJob();
        }
    }
    Pause(500);
}

void UpdateGUIThread::Pause(int ms) {
    // In short steps, so that a request to end is followed at once.
    for (int slept = 0; slept < ms && !isInterruptionRequested(); slept += 50) {
        msleep(50);
    }
}
