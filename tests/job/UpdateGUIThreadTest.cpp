#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>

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

}  // namespace
