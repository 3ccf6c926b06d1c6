#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "Util/MediaInfo.h"

#include "job/JobManager.h"
#include "job/UpdateGUIThread.h"
#include "support/ConsoleCapture.h"
#include "support/JobFixtures.h"
#include "support/MediaFactory.h"

namespace {

class UpdateGUIThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        JobFixtures::ClearJobFolder();
    }
    void TearDown() override {
        publisher.requestInterruption();
        publisher.wait();
        for (const auto& job : manager.AccessRunningJobs("get")) {
            manager.StopJob(job->GetJobID());
        }
    }

    ConsoleCapture console;
    JobManager manager;
    std::atomic<int> load{90};
    UpdateGUIThread publisher{manager, [this] { return load.load(); }};
    QSignalSpy spy{&publisher, &UpdateGUIThread::signal_transcode_progress_update};
};

TEST_F(UpdateGUIThreadTest, NothingListedMeansNoSignal) {
    const auto idle = manager.AddLoadedJob(JobFixtures::NewRecord("/in/a", "/out/a"));
    idle->SetStopped(true);
    publisher.start();
    QThread::msleep(2500);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(UpdateGUIThreadTest, PublishesEveryCycleAndStartsQueuedJobsWhenTheLoadAllows) {
    QTemporaryDir out;
    const auto running = manager.AddJob(
        JobFixtures::NewRecord(MediaFactory::Make("long.mp4"), (out.path() + "/a.mp4").toStdString()));
    const auto queued = manager.AddJob(
        JobFixtures::NewRecord(MediaFactory::Make("av.mp4"), (out.path() + "/b.mp4").toStdString()));
    ASSERT_TRUE(queued->IsQueued());

    publisher.start();
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_TRUE(queued->IsQueued()) << "90 % load: the queued job waits";
    const auto report = JobManager::ParseJobsProgress(spy.last().at(0).toString().toStdString());
    EXPECT_EQ(report.at(queued->GetJobID()).first, "排队中");
    EXPECT_EQ(report.count(running->GetJobID()), 1u);

    load = 30;
    QElapsedTimer timer;
    timer.start();
    while (queued->IsQueued() && timer.elapsed() < 5000) {
        spy.wait(200);
    }
    EXPECT_FALSE(queued->IsQueued()) << "started once the load dropped";
    EXPECT_TRUE(queued->IsRunning() || queued->IsCompleted());
}

// A cycle far longer than the test: whatever happens comes from a job's end waking the
// publisher, not from its clock.
class PublisherWakeTest : public UpdateGUIThreadTest {
protected:
    static constexpr int kCycleMs = 600000;
    UpdateGUIThread waking{manager, [this] { return load.load(); }, kCycleMs};
    QSignalSpy reports{&waking, &UpdateGUIThread::signal_transcode_progress_update};

    void TearDown() override {
        waking.requestInterruption();
        waking.wait();
        UpdateGUIThreadTest::TearDown();
    }
};

// On a machine kept busy by others (load 100 %), the next queued job starts as soon as the
// one before has ended, and the finished one is reported at once.
TEST_F(PublisherWakeTest, AJobsEndReportsItAndStartsTheNextOnABusyMachine) {
    load = 100;
    QTemporaryDir out;
    const auto first = manager.AddJob(
        JobFixtures::NewRecord(MediaFactory::Make("av.mp4"), (out.path() + "/a.mp4").toStdString()));
    const auto second = manager.AddJob(
        JobFixtures::NewRecord(MediaFactory::Make("av.mp4"), (out.path() + "/b.mp4").toStdString()));
    ASSERT_TRUE(second->IsQueued());

    waking.start();
    QElapsedTimer timer;
    timer.start();
    bool firstReported = false;
    // The list drops a finished job when the publisher reports it, a moment after the job
    // has completed: wait for that too.
    while (!(firstReported && second->IsCompleted() && manager.GetRunningListCount() == 0) &&
           timer.elapsed() < 60000) {
        reports.wait(100);
        for (const QList<QVariant>& report : reports) {
            const auto progress = JobManager::ParseJobsProgress(report.at(0).toString().toStdString());
            const auto entry = progress.find(first->GetJobID());
            firstReported = firstReported || (entry != progress.end() && entry->second.second == "1.000000");
        }
    }
    EXPECT_TRUE(firstReported) << "the first job's end was not reported";
    EXPECT_TRUE(first->IsCompleted());
    EXPECT_TRUE(second->IsCompleted()) << "the second job did not start after the first";
    EXPECT_EQ(manager.GetRunningListCount(), 0) << "both jobs reported and gone from the list";
}

// The load rule still holds a further job back beside a running one.
TEST_F(PublisherWakeTest, ABusyMachineKeepsAFurtherJobWaitingBesideARunningOne) {
    load = 100;
    QTemporaryDir out;
    const auto running = manager.AddJob(
        JobFixtures::NewRecord(MediaFactory::Make("long.mp4"), (out.path() + "/a.mp4").toStdString()));
    const auto queued = manager.AddJob(
        JobFixtures::NewRecord(MediaFactory::Make("av.mp4"), (out.path() + "/b.mp4").toStdString()));
    waking.start();
    ASSERT_TRUE(reports.wait(5000));
    QThread::msleep(500);
    EXPECT_TRUE(running->IsRunning());
    EXPECT_TRUE(queued->IsQueued());
}

// Small encodes leave much of the processor idle: they run side by side (one per core)
// whatever the load says, and the batch still completes in order.
TEST_F(PublisherWakeTest, SmallJobsRunSideBySideEvenOnABusyMachine) {
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "one core: nothing runs side by side";
    }
    load = 100;
    QTemporaryDir out;
    const std::string clip = MediaFactory::Make("av.mp4");
    std::vector<JobManager::JobPtr> jobs;
    for (int i = 0; i < 4; ++i) {
        MediaInfo::GetMediaInfo(clip);  // as the add-file checks leave it
        jobs.push_back(manager.AddJob(JobFixtures::NewRecord(
            clip, (out.path() + "/s" + QString::number(i) + ".mp4").toStdString())));
    }
    waking.start();
    int most = 0;
    QElapsedTimer timer;
    timer.start();
    while (manager.GetRunningListCount() > 0 && timer.elapsed() < 60000) {
        most = std::max(most, static_cast<int>(std::count_if(
                                  jobs.begin(), jobs.end(), [](const auto& job) { return job->IsRunning(); })));
        QThread::usleep(500);
    }
    EXPECT_GE(most, 2) << "the small jobs ran one at a time";
    EXPECT_LE(most, static_cast<int>(std::thread::hardware_concurrency()));
    for (const auto& job : jobs) {
        EXPECT_TRUE(job->IsCompleted());
    }
}

}  // namespace
