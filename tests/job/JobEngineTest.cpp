// The job engine with the real encoder on clips made at test time.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>
#include <thread>
#include <sys/mount.h>
#include <sys/stat.h>

#include "Util/FFprobeUtil.h"
#include "Util/MediaInfo.h"
#include "Util/OSUtil.h"
#include "Util/TxtUtil.h"
#include "job/JobManager.h"
#include "job/OutputReservation.h"
#include "support/ConsoleCapture.h"
#include "support/JobFixtures.h"
#include "support/MediaFactory.h"
#include "support/Waiting.h"

namespace {

using JobPtr = JobManager::JobPtr;

// Two-minute bound shared by every WaitFor below, so a stuck encoder fails the test instead of
// hanging it.
const int kConversionTimeoutMs = 120000;

// Counts a job as ended only once it is not running and is completed or stopped. Failed jobs also
// report stopped, as ExpectFailed checks, so success, stop and failure all end the wait.
bool Finished(const JobPtr& job) {
    return !job->IsRunning() && (job->IsCompleted() || job->IsStopped());
}

// Each test gets its own JobManager writing into a fresh temporary folder. Members are destroyed
// in reverse order: manager first, then the folder, then console.
class JobEngineTest : public ::testing::Test {
protected:
    // Starts from an empty job folder, so the reload test's count of four covers only the current
    // test's job files.
    void SetUp() override {
        JobFixtures::ClearJobFolder();
    }
    void TearDown() override {
        // Stops whatever a test left running, such as long.mp4 jobs never waited for, before the
        // temporary folder is removed. The "get" argument asks AccessRunningJobs for the current
        // list.
        for (const JobPtr& job : manager.AccessRunningJobs("get")) {
            manager.StopJob(job->GetJobID());
        }
    }
    // Maps a bare name to a path inside the temporary folder, where every output and placeholder
    // checked below sits.
    std::string Output(const std::string& name) const {
        return (out.path() + "/" + QString::fromStdString(name)).toStdString();
    }
    // Adds a job through the manager, as the add-file flow does.
    JobPtr Add(const std::string& media, const std::string& output, const std::string& quality = "95") {
        // Going through AddJob means the job starts at once when nothing runs, or queues behind a
        // running job.
        return manager.AddJob(JobFixtures::NewRecord(MediaFactory::Make(media), Output(output), quality));
    }

    ConsoleCapture console;  // declared first: outlives the jobs' worker threads' output
    // QTemporaryDir deletes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir out;
    JobManager manager;
};

// One clip and quality, with the expected output size and the expected AudioCodec field of the
// output's media info.
struct PlanCase {
    const char* media;
    const char* quality;
    const char* size;  // WxH
    const char* audio;
};

class JobCompletes : public JobEngineTest, public ::testing::WithParamInterface<PlanCase> {};

TEST_P(JobCompletes, WithThePlannedOutput) {
    const JobPtr job = Add(GetParam().media, "out.mp4", GetParam().quality);
    // ASSERT, not EXPECT: after a timeout, the checks below would read a half-written output.
    ASSERT_TRUE(WaitFor([&] { return Finished(job); }, kConversionTimeoutMs));
    ASSERT_TRUE(job->IsCompleted());
    EXPECT_FALSE(job->IsFailed());
    EXPECT_DOUBLE_EQ(job->GetProgress(), 1.0);
    // Reload reads the job file again, so completion must have been written out, not only set in
    // memory.
    EXPECT_TRUE(JobFixtures::Reload(*job->GetRecord())->GetIsCompleted());

    const MediaInfoRecord output = FFprobeUtil::GetMediaInfo(Output("out.mp4"));
    EXPECT_EQ(output.at("VideoCodec"), "h264");
    // Every source, including ntsc.mp4 and rotated.mp4, is expected at 640x360, 24 fps and
    // yuv420p.
    EXPECT_EQ(output.at("Width") + "x" + output.at("Height"), GetParam().size);
    EXPECT_EQ(output.at("VideoFramerate"), "24.000000");
    EXPECT_EQ(output.at("AudioCodec"), GetParam().audio);
    EXPECT_EQ(output.at("pix_fmt"), "yuv420p");

    // Reported once as done, then gone from the list.
    EXPECT_EQ(JobManager::ParseJobsProgress(manager.GetJobsProgress()).at(job->GetJobID()).second,
              "1.000000");
    // The progress query above is the one report of completion; after it the finished job must be
    // gone from the running list.
    EXPECT_EQ(manager.GetRunningListCount(), 0);
}

// The test name is the media name up to its first dot, e.g. rotated.mp4 gives the suffix rotated.
INSTANTIATE_TEST_SUITE_P(Clips, JobCompletes,
                         ::testing::Values(PlanCase{"av.mp4", "95", "640x360", "aac"},
                                           PlanCase{"ntsc.mp4", "90", "640x360", "Unknown"},
                                           PlanCase{"ten.mp4", "99", "640x360", "Unknown"},
                                           PlanCase{"rotated.mp4", "95", "640x360", "Unknown"}),
                         [](const auto& info) {
                             // For a name with no dot, find returns npos and substr keeps the
                             // whole name.
                             std::string name = info.param.media;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(JobEngineTest, StopWhileRunningEndsTheEncoderAndKeepsTheJobStopped) {
    const JobPtr job = Add("long.mp4", "long.mp4");
    // Waiting for 1% progress makes sure the encoder has started and has a process id before the
    // stop.
    ASSERT_TRUE(WaitFor([&] { return job->GetProgress() > 0.01; }, kConversionTimeoutMs));
    // The id is read before the stop so the process can be probed afterwards.
    const int encoder = job->GetProcessId();
    ASSERT_GT(encoder, 0);

    manager.StopJob(job->GetJobID());
    EXPECT_FALSE(job->IsRunning());
    EXPECT_TRUE(job->IsStopped());
    EXPECT_FALSE(job->IsCompleted());
    EXPECT_EQ(manager.GetRunningListCount(), 0);
    // kill with signal 0 sends nothing and only tests whether the process exists; nonzero means it
    // does not.
    EXPECT_NE(::kill(encoder, 0), 0) << "the encoder is gone";
    auto onDisk = JobFixtures::Reload(*job->GetRecord());
    EXPECT_TRUE(onDisk->GetIsStopped());
    EXPECT_FALSE(onDisk->GetIsCompleted());

    // Stopping again changes nothing.
    const std::string before = TxtUtil::ReadAll(job->GetRecord()->GetPath());
    // A second Stop on a stopped job must leave the job file byte for byte unchanged.
    job->Stop();
    EXPECT_EQ(TxtUtil::ReadAll(job->GetRecord()->GetPath()), before);
}

TEST_F(JobEngineTest, StopRightAfterTheStartDoesNotWaitForTheConversion) {
    // The length long.mp4 is taken to have; a stop must leave less than half of it converted.
    const double inputSeconds = 30;
    for (int round = 0; round < 5; ++round) {
        const JobPtr job = JobFixtures::NewJob(MediaFactory::Make("long.mp4"),
                                               Output("early" + std::to_string(round) + ".mp4"));
        job->GenerateCmd();
        job->Run();
        // Sleeps round * 20 ms, 0 to 80 ms across the five rounds, so stops land both before and
        // after the encoder starts.
        QThread::usleep(static_cast<unsigned long>(round * 20000));
        job->Stop();
        EXPECT_FALSE(job->IsRunning());
        EXPECT_TRUE(job->IsStopped());
        EXPECT_FALSE(job->IsCompleted());
        // The encoder was ended, not waited for: far less than the clip was converted.
        const MediaInfoRecord partial =
            FFprobeUtil::GetMediaInfo(Output("early" + std::to_string(round) + ".mp4"));
        // The partial output's length shows the encoder was ended rather than run to the end, e.g.
        // under 15 seconds of a 30-second clip.
        EXPECT_LT(std::atof(partial.at("OverallDuration").c_str()), inputSeconds / 2) << round;
    }
}

TEST_F(JobEngineTest, SecondJobWaitsWithAPlaceholderAndCanBeStopped) {
    const JobPtr first = Add("long.mp4", "first.mp4");
    const JobPtr second = Add("av.mp4", "second.mp4");
    // One running job holds the slot, so the second AddJob queues it instead of starting it.
    EXPECT_TRUE(first->IsRunning());
    EXPECT_TRUE(second->IsQueued());
    EXPECT_EQ(manager.GetQueueJobCount(), 1);
    QFile placeholder(QString::fromStdString(Output("second.mp4")));
    ASSERT_TRUE(placeholder.open(QIODevice::ReadOnly));
    // A queued job already holds its output name with a placeholder that contains a single
    // newline.
    EXPECT_EQ(placeholder.readAll(), QByteArray("\n"));
    // Queuing alone must not mark the job stopped in its file.
    EXPECT_FALSE(JobFixtures::Reload(*second->GetRecord())->GetIsStopped());
    // A queued job reports the same waiting text in both fields of its progress pair.
    EXPECT_EQ(JobManager::ParseJobsProgress(manager.GetJobsProgress()).at(second->GetJobID()),
              std::make_pair(std::string("排队中"), std::string("排队中")));

    // Stopping a queued job takes it out of the queue and leaves the running job untouched.
    manager.StopJob(second->GetJobID());
    EXPECT_EQ(manager.GetQueueJobCount(), 0);
    EXPECT_TRUE(second->IsStopped());
    EXPECT_TRUE(JobFixtures::Reload(*second->GetRecord())->GetIsStopped());
    EXPECT_TRUE(first->IsRunning());
}

TEST_F(JobEngineTest, QueuedJobsStartInTheOrderTheyWereAdded) {
    const JobPtr running = Add("long.mp4", "running.mp4");
    const JobPtr b = Add("av.mp4", "b.mp4");
    const JobPtr c = Add("av.mp4", "c.mp4");
    ASSERT_TRUE(b->IsQueued() && c->IsQueued());
    // Started by hand: b, added before c, must leave the queue first while c waits.
    manager.StartNextQueuedJob();
    EXPECT_FALSE(b->IsQueued());
    EXPECT_TRUE(c->IsQueued());
    ASSERT_TRUE(WaitFor([&] { return Finished(b); }, kConversionTimeoutMs));
    EXPECT_TRUE(b->IsCompleted());
    manager.StartNextQueuedJob();
    ASSERT_TRUE(WaitFor([&] { return Finished(c); }, kConversionTimeoutMs));
    EXPECT_TRUE(c->IsCompleted());
}

// A stopped job goes back to running through RunJob, with its stopped flag cleared both in memory
// and in its job file.
TEST_F(JobEngineTest, AJobStoppedOrFailedRunsAgain) {
    const JobPtr job = Add("long.mp4", "again.mp4");
    manager.StopJob(job->GetJobID());
    ASSERT_TRUE(job->IsStopped());
    manager.RunJob(job->GetJobID());
    EXPECT_TRUE(job->IsRunning());
    EXPECT_FALSE(job->IsStopped());
    const auto onDisk = JobFixtures::Reload(*job->GetRecord());
    ASSERT_TRUE(onDisk);
    EXPECT_FALSE(onDisk->GetIsStopped());
    // Ended here so the long conversion does not run on until TearDown.
    manager.StopJob(job->GetJobID());
}

TEST_F(JobEngineTest, AFinishedJobRunAgainWhileAnotherRunsWaitsInTheQueue) {
    const JobPtr done = Add("av.mp4", "done.mp4");
    ASSERT_TRUE(WaitFor([&] { return Finished(done); }, kConversionTimeoutMs));
    ASSERT_TRUE(done->IsCompleted());
    const JobPtr busy = Add("long.mp4", "busy.mp4");

    manager.RunJob(done->GetJobID());  // not yet reported by the publisher: still listed
    EXPECT_TRUE(done->IsQueued());
    EXPECT_FALSE(done->IsCompleted());
    // Reported as waiting, and kept in the list until it has run.
    EXPECT_EQ(JobManager::ParseJobsProgress(manager.GetJobsProgress()).at(done->GetJobID()).first,
              "排队中");
    // The running list still holds both jobs, busy and the requeued one, giving 2.
    EXPECT_EQ(manager.AccessRunningJobs("get").size(), 2u);
    // The queued rerun is started by hand rather than waiting for busy to end.
    manager.StartNextQueuedJob();
    ASSERT_TRUE(WaitFor([&] { return Finished(done); }, kConversionTimeoutMs));
    EXPECT_TRUE(done->IsCompleted());
}

TEST_F(JobEngineTest, ARunRightAfterTheLastOneEndedStaysRunning) {
    const JobPtr job = JobFixtures::NewJob(MediaFactory::Make("av.mp4"), Output("again.mp4"));
    for (int round = 0; round < 5; ++round) {
        job->Run();
        ASSERT_TRUE(WaitFor([&] { return job->IsCompleted(); }, kConversionTimeoutMs));
        job->Run();  // the previous worker may still be finishing
        QThread::msleep(50);
        // After 50 ms the new run must be running or already done. A stop or failure written by
        // the old worker's late finish fails this check.
        EXPECT_TRUE(job->IsRunning() || job->IsCompleted()) << "round " << round;
        ASSERT_TRUE(WaitFor([&] { return Finished(job); }, kConversionTimeoutMs));
    }
}

// Ten rounds race a stop on this thread against StartNextQueuedJob on another, with the stop
// delayed 0 to 2.7 ms.
TEST_F(JobEngineTest, AStopRacingTheStartOfAQueuedJobLeavesItStopped) {
    const JobPtr busy = Add("long.mp4", "busy.mp4");
    for (int round = 0; round < 10; ++round) {
        const JobPtr queued = Add("long.mp4", "queued" + std::to_string(round) + ".mp4");
        ASSERT_TRUE(queued->IsQueued());
        queued->GenerateCmd();
        // The lambda captures manager by reference; the join below ends the thread before the next
        // round.
        std::thread starter([&] { manager.StartNextQueuedJob(); });
        QThread::usleep(static_cast<unsigned long>(round * 300));
        manager.StopJob(queued->GetJobID());
        starter.join();
        // Whichever came first, the job ends stopped with no encoder left behind.
        EXPECT_TRUE(queued->IsStopped()) << "round " << round;
        EXPECT_FALSE(queued->IsRunning()) << "round " << round;
        // -1 means the job holds no encoder process, so nothing survived the race.
        EXPECT_EQ(queued->GetProcessId(), -1) << "round " << round;
    }
}

// Ways a conversion goes wrong; each must end failed, never completed.
class JobFails : public JobEngineTest {
protected:
    // Failed, with a reason that survives in the job file, and nothing broken under the
    // output's name.
    void ExpectFailed(const JobPtr& job, const std::string& reasonPart) {
        // A failure must also set stopped, in memory and in the job file. The reason must contain
        // reasonPart and fit on one line.
        ASSERT_TRUE(WaitFor([&] { return Finished(job); }, kConversionTimeoutMs));
        EXPECT_FALSE(job->IsCompleted());
        EXPECT_TRUE(job->IsFailed());
        EXPECT_TRUE(job->IsStopped());
        auto onDisk = JobFixtures::Reload(*job->GetRecord());
        ASSERT_TRUE(onDisk);
        EXPECT_FALSE(onDisk->GetIsCompleted());
        EXPECT_TRUE(onDisk->GetIsStopped());
        EXPECT_NE(onDisk->GetFailReason().find(reasonPart), std::string::npos)
            << onDisk->GetFailReason();
        EXPECT_EQ(onDisk->GetFailReason().find('\n'), std::string::npos) << "one line";
        // Nothing may sit under the output name afterwards, neither the placeholder nor a partial
        // file.
        EXPECT_FALSE(OSUtil::FileExists(job->GetRecord()->GetOutputFile()));
        // Reported once as failed, then gone from the list.
        EXPECT_EQ(JobManager::ParseJobsProgress(manager.GetJobsProgress()).at(job->GetJobID()),
                  std::make_pair(std::string("转码失败"), std::string("转码失败")));
        EXPECT_EQ(manager.GetRunningListCount(), 0);
    }

    // A copy of a made clip with its bytes from fraction on replaced or cut.
    std::string Damaged(const char* media, const char* name, double fraction, bool cut) {
        // Works on a copy, so the shared made clip stays intact for other tests.
        const std::string path = MediaFactory::CopyAs(media, name);
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        // The offset is a share of the size, e.g. 0.6 of a 100000-byte file is byte 60000.
        const qint64 at = static_cast<qint64>(file.size() * fraction);
        if (cut) {
            file.resize(at);
        } else {
            file.seek(at);
            // Overwrites from that offset to the end with one filler byte, keeping the file's
            // size.
            file.write(QByteArray(static_cast<int>(file.size() - at), '\x5a'));
        }
        return path;
    }
};

// The probe is what rejects this input; the check is on the reason text only.
TEST_F(JobFails, WhenTheInputIsCorrupt) {
    // The index of this file sits at its end: garbling the end leaves nothing to decode.
    const std::string input = Damaged("av.mp4", "corrupt.mp4", 0.6, false);
    // The probe already finds nothing to convert: no encoder starts.
    ExpectFailed(manager.AddJob(JobFixtures::NewRecord(input, Output("corrupt_output.mp4"))),
                 "the input cannot be converted");
}

TEST_F(JobFails, WhenTheInputIsTruncatedInTheMiddle) {
    // Index at the front: the encoder converts the first half and exits 0.
    const std::string input = Damaged("faststart.mp4", "truncated.mp4", 0.5, true);
    // Cutting at half keeps a valid front index, so the failure comes from checking the output's
    // length.
    const JobPtr job = manager.AddJob(JobFixtures::NewRecord(input, Output("truncated_output.mp4")));
    ExpectFailed(job, "the output lasts");
    EXPECT_TRUE(OSUtil::FileExists(OutputReservation::FailedPath(*job->GetRecord())))
        << "the partial output stays for inspection, under a name that says so";
    // Running it again clears both.
    manager.RunJob(job->GetJobID());
    ExpectFailed(job, "the output lasts");
    EXPECT_TRUE(OSUtil::FileExists(OutputReservation::FailedPath(*job->GetRecord())));
    // Marking the job deleted also removes the partial output kept under the failed name.
    job->SetDeleted(true);
    EXPECT_FALSE(OSUtil::FileExists(OutputReservation::FailedPath(*job->GetRecord())));
}

// Inputs that cannot be planned fail at once with the reason and start no encoder; none
// of them blocks the thread that runs the job (a pipe nobody writes to would block a probe).
TEST_F(JobFails, WhenTheInputCannotBePlanned) {
    // A named pipe in the temporary folder with no writer; it is removed with the folder.
    const std::string pipe = Output("pipe.mp4");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string text = MediaFactory::Make("text.txt");
    // Each input is paired with a part of its expected reason; the folder case passes the
    // temporary folder itself as the input.
    const struct {
        std::string input;
        const char* reason;
    } cases[] = {{pipe, ": is a pipe, not a file"},
                 {out.path().toStdString(), ": is a folder, not a file"},
                 {Output("gone.mp4"), "gone.mp4: no such file"},
                 {text, "the input cannot be converted: 非视频文件不支持!"}};
    for (const auto& c : cases) {
        const JobPtr job = manager.AddJob(JobFixtures::NewRecord(c.input, Output("planned.mp4")));
        ExpectFailed(job, c.reason);
        // A process id at or below 0 shows that no encoder was started.
        EXPECT_LE(job->GetProcessId(), 0);
    }
}

TEST_F(JobFails, WhenTheEncoderIsKilledFromOutside) {
    const JobPtr job = Add("long.mp4", "killed.mp4");
    // Waits only until an encoder process exists, then sends SIGKILL, which the process cannot
    // catch.
    ASSERT_TRUE(WaitFor([&] { return job->GetProcessId() > 0; }, kConversionTimeoutMs));
    ::kill(job->GetProcessId(), SIGKILL);
    ExpectFailed(job, "the encoder could not start or was killed");
}

TEST_F(JobFails, WhenTheDiskIsFull) {
    const QByteArray folder = out.path().toUtf8() + "/full";
    QDir().mkpath(QString::fromUtf8(folder));
    // Mounting a 64 KiB tmpfs needs privileges; without them the test is skipped, not failed.
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    }
    // Its destructor detaches the mount on every exit path, including a failed ASSERT inside
    // ExpectFailed. MNT_DETACH works even with files still open, and it runs before the fixture
    // removes the folder.
    const struct Unmount {
        QByteArray folder;
        ~Unmount() { ::umount2(folder.constData(), MNT_DETACH); }
    } unmount{folder};
    // The output goes into the small mount, so writing it runs out of space.
    const JobPtr job = manager.AddJob(
        JobFixtures::NewRecord(MediaFactory::Make("faststart.mp4"), folder.toStdString() + "/full.mp4"));
    ExpectFailed(job, "No space left on device");
}

TEST_F(JobEngineTest, ReloadingTheJobFolderGivesEveryJobBackInItsState) {
    const JobPtr completed = Add("av.mp4", "done.mp4");
    ASSERT_TRUE(WaitFor([&] { return Finished(completed); }, kConversionTimeoutMs));
    const JobPtr stopped = Add("long.mp4", "stopped.mp4");
    manager.StopJob(stopped->GetJobID());
    const JobPtr deleted = Add("av.mp4", "deleted.mp4");
    ASSERT_TRUE(WaitFor([&] { return Finished(deleted); }, kConversionTimeoutMs));
    deleted->SetDeleted(true);
    const JobPtr interrupted = Add("long.mp4", "interrupted.mp4");  // still running

    // A second manager reads the same job folder the first one wrote.
    JobManager reloaded;
    const JobManager::JobList jobs = reloaded.LoadJobFiles();
    // Exactly the four jobs of this test must load, so the folder must start empty.
    ASSERT_EQ(jobs.size(), 4u);
    // Loading starts nothing, not even the job still running in the first manager.
    EXPECT_EQ(reloaded.GetRunningListCount(), 0);
    const auto state = [&](const JobPtr& original) {
        const JobPtr job = reloaded.GetJob(original->GetJobID());
        // Joins the flag names in a fixed order, e.g. a completed job later marked deleted gives
        // completeddeleted.
        return std::string(job->IsCompleted() ? "completed" : "") + (job->IsStopped() ? "stopped" : "") +
               (job->IsDeleted() ? "deleted" : "");
    };
    EXPECT_EQ(state(completed), "completed");
    EXPECT_EQ(state(stopped), "stopped");
    EXPECT_EQ(state(deleted), "completeddeleted");
    // A job caught mid-run comes back with no flag set.
    EXPECT_EQ(state(interrupted), "");
}

TEST_F(JobEngineTest, TotalDeleteRemovesOnlyDeletedJobs) {
    const JobPtr job = Add("av.mp4", "gone.mp4");
    ASSERT_TRUE(WaitFor([&] { return Finished(job); }, kConversionTimeoutMs));
    const std::string jobFile = job->GetRecord()->GetPath();

    // Refused, because the job is not marked deleted; a message goes to the console and the job
    // file stays.
    manager.TotalDelete(job->GetJobID(), true);
    EXPECT_NE(console.Text().find("Only can TotalDelete deleted jobs!"), std::string::npos);
    EXPECT_TRUE(OSUtil::FileExists(jobFile));

    job->SetDeleted(true);
    // With false, the job file and the manager's entry go, but the output stays.
    manager.TotalDelete(job->GetJobID(), false);
    EXPECT_FALSE(OSUtil::FileExists(jobFile));
    EXPECT_TRUE(OSUtil::FileExists(Output("gone.mp4")));
    EXPECT_EQ(manager.GetJob(job->GetJobID()), nullptr);

    const JobPtr other = Add("av.mp4", "gone2.mp4");
    ASSERT_TRUE(WaitFor([&] { return Finished(other); }, kConversionTimeoutMs));
    other->SetDeleted(true);
    // With true, the output file is removed along with the job file.
    manager.TotalDelete(other->GetJobID(), true);
    EXPECT_FALSE(OSUtil::FileExists(Output("gone2.mp4")));
    EXPECT_FALSE(OSUtil::FileExists(other->GetRecord()->GetPath()));
}

}  // namespace
