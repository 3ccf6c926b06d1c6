// The job manager's lists, progress JSON and output naming, without running the encoder.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Util/OSUtil.h"
#include "Util/TxtUtil.h"
#include "job/JobManager.h"
#include "support/ConsoleCapture.h"
#include "support/JobFixtures.h"

namespace {

using JobPtr = JobManager::JobPtr;

// Each test gets an empty job folder and a fresh manager; the captured console keeps the manager's
// messages and lets tests compare them.
class JobManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        JobFixtures::ClearJobFolder();
    }

    // A job listed as running, with made-up encoder output.
    JobPtr Listed(const std::vector<std::string>& encoderLines = {}) {
        // AddLoadedJob makes the record known; adding it to the running list by hand gets it
        // reported without starting an encoder, and each line is parsed as if the encoder had
        // printed it.
        JobPtr job = manager.AddLoadedJob(JobFixtures::NewRecord("/in/x.mkv", "/out/x.mp4"));
        manager.AccessRunningJobs("add", job);
        for (const std::string& line : encoderLines) {
            job->HandleOutputLine(line);
        }
        return job;
    }

    ConsoleCapture console;
    JobManager manager;
};

TEST_F(JobManagerTest, AccessFunctionsGetAddAndRemoveByJobId) {
    const JobPtr a = manager.AddLoadedJob(JobFixtures::NewRecord("/in/a", "/out/a"));
    const JobPtr b = manager.AddLoadedJob(JobFixtures::NewRecord("/in/b", "/out/b"));
    // "get" returns jobs in the order they were added; GetJob finds by ID and gives nullptr for an
    // unknown one.
    EXPECT_EQ(manager.AccessAllJobs("get"), (JobManager::JobList{a, b}));
    EXPECT_EQ(manager.GetJob(b->GetJobID()), b);
    EXPECT_EQ(manager.GetJob("no-such-id"), nullptr);

    manager.AccessAllJobs("remove", a);
    manager.AccessAllJobs("remove", a);  // absent: nothing happens
    EXPECT_EQ(manager.AccessAllJobs("get"), JobManager::JobList{b});
    // An unknown operation returns an empty list and leaves the list as it was.
    EXPECT_TRUE(manager.AccessAllJobs("shuffle", b).empty());
    EXPECT_EQ(manager.AccessAllJobs("get"), JobManager::JobList{b});
}

TEST_F(JobManagerTest, ProgressOfARunningJob) {
    // 90 s of input, a third done, at twice real time: 60 s of input left take 30 s.
    const JobPtr job = Listed({"  Duration: 00:01:30.00, start: 0.000000, bitrate: 1205 kb/s",
                               "frame=  750 fps= 50 q=28.0 size=    1024kB time=00:00:30.00 "
                               "bitrate= 838.9kbits/s speed=2.00x"});
    // Each member is "seconds left|fraction done" with six decimals: (90 - 30) / 2.00 = 30 s left
    // and 30 / 90 = 0.333333 done.
    EXPECT_EQ(manager.GetJobsProgress(), "{\"" + job->GetJobID() + "\":\"30.000000|0.333333\"}");
    EXPECT_EQ(manager.GetRunningListCount(), 1);
}

TEST_F(JobManagerTest, ProgressAndTimeLeftOfTheWorkedExample) {
    const JobPtr job = Listed({"  Duration: 00:01:23.45, start: 0.000000, bitrate: 1205 kb/s",
                               "frame=  250 fps= 50 q=28.0 size=    1024kB time=00:00:10.00 "
                               "bitrate= 838.9kbits/s speed=2.00x"});
    // 10 / 83.45 = 0.11983 done and (83.45 - 10) / 2.00 = 36.725 s left; the position is the last
    // time= reading.
    EXPECT_NEAR(job->GetProgress(), 0.1198, 0.0001);
    EXPECT_NEAR(job->GetEstimateLeftTime(), 36.725, 1e-9);
    EXPECT_DOUBLE_EQ(job->GetPosition(), 10.0);
    // Unparsable readings leave the numbers as they were.
    job->HandleOutputLine("frame=  260 fps= 50 q=28.0 size=N/A time=N/A bitrate=N/A speed=N/A");
    job->HandleOutputLine("  Duration: N/A, start: 0.000000, bitrate: N/A");
    EXPECT_NEAR(job->GetEstimateLeftTime(), 36.725, 1e-9);
}

TEST_F(JobManagerTest, UnknownNumbersAndQueuedJobs) {
    // With no encoder output both numbers are reported as -1; a queued job reports the queued
    // text, unchanged, in both places.
    const JobPtr unknown = Listed();
    const JobPtr queued = Listed();
    queued->SetQueued(true);
    const auto progress = JobManager::ParseJobsProgress(manager.GetJobsProgress());
    EXPECT_EQ(progress.at(unknown->GetJobID()),
              std::make_pair(std::string("-1.000000"), std::string("-1.000000")));
    EXPECT_EQ(progress.at(queued->GetJobID()),
              std::make_pair(std::string("排队中"), std::string("排队中")));
}

TEST_F(JobManagerTest, CompletedJobIsReportedOnceThenLeavesTheList) {
    const JobPtr done = Listed({"  Duration: 00:00:10.00, start: 0.000000, bitrate: 1 kb/s"});
    const JobPtr other = Listed();
    // A completed job appears once with fraction 1.000000, then drops from the running list while
    // staying known to the manager; the other job is still reported.
    done->SetCompleted(true);
    const auto first = JobManager::ParseJobsProgress(manager.GetJobsProgress());
    EXPECT_EQ(first.at(done->GetJobID()).second, "1.000000");
    const auto second = JobManager::ParseJobsProgress(manager.GetJobsProgress());
    EXPECT_EQ(second.count(done->GetJobID()), 0u);
    EXPECT_EQ(second.count(other->GetJobID()), 1u);
    EXPECT_EQ(manager.GetJob(done->GetJobID()), done) << "it stays known";
}

// The encoder's last progress time can pass the duration it printed while the output is still
// to be checked: only completion reports a job done.
struct EndOfRunCase {
    const char* time;
    const char* reported;
};

class JobManagerEndOfRun : public JobManagerTest,
                           public ::testing::WithParamInterface<EndOfRunCase> {};

TEST_P(JobManagerEndOfRun, IsNeverReportedDoneBeforeItCompleted) {
    const JobPtr job = Listed({"  Duration: 00:00:02.00, start: 0.000000, bitrate: 1 kb/s",
                               std::string("frame=  50 fps= 50 q=28.0 size=  1024kB time=") +
                                   GetParam().time + " bitrate= 838.9kbits/s speed=1.00x"});
    // With a 2 s duration at 1.00x, a reading at 1 s gives 1 s left and half done. At or past 2 s
    // the report holds at 0.01 s left and 0.9999 done, so the job never reads as finished while it
    // is still running.
    EXPECT_EQ(manager.GetJobsProgress(),
              "{\"" + job->GetJobID() + "\":\"" + GetParam().reported + "\"}");
    EXPECT_EQ(manager.GetRunningListCount(), 1) << "still running";
    // Only completion gives 0 s left and 1.000000, and the same report removes the job from the
    // running list.
    job->SetCompleted(true);
    EXPECT_EQ(manager.GetJobsProgress(), "{\"" + job->GetJobID() + "\":\"0.000000|1.000000\"}");
    EXPECT_EQ(manager.GetRunningListCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Times, JobManagerEndOfRun,
                         ::testing::Values(EndOfRunCase{"00:00:01.00", "1.000000|0.500000"},
                                           EndOfRunCase{"00:00:02.00", "0.010000|0.999900"},
                                           EndOfRunCase{"00:00:02.02", "0.010000|0.999900"}));

// Five jobs, one added to the running list a second time: the JSON lists each ID once, sorted by
// ID, each with unknown numbers.
TEST_F(JobManagerTest, MembersStandInJobIdOrderAndAppearOnce) {
    std::vector<std::string> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(Listed()->GetJobID());
    }
    manager.AccessRunningJobs("add", manager.GetJob(ids[2]));  // listed twice
    std::sort(ids.begin(), ids.end());
    std::string expected = "{";
    for (const std::string& id : ids) {
        // A comma goes before every member but the first, which sees only the opening brace.
        expected += (expected.size() > 1 ? ",\"" : "\"") + id + "\":\"-1.000000|-1.000000\"";
    }
    EXPECT_EQ(manager.GetJobsProgress(), expected + "}");
}

TEST_F(JobManagerTest, ParsingTheProgressText) {
    // A value with a bar splits into its two parts, and a string without one gives an empty second
    // part. A non-string value is dropped, and text that is not JSON gives an empty map.
    const auto parsed = JobManager::ParseJobsProgress(
        R"({"b":"12.500000|0.250000","a":"排队中|排队中","c":"half","d":5})");
    EXPECT_EQ(parsed.at("a"), std::make_pair(std::string("排队中"), std::string("排队中")));
    EXPECT_EQ(parsed.at("b"), std::make_pair(std::string("12.500000"), std::string("0.250000")));
    EXPECT_EQ(parsed.at("c"), std::make_pair(std::string("half"), std::string()));
    EXPECT_EQ(parsed.count("d"), 0u);
    EXPECT_TRUE(JobManager::ParseJobsProgress("not json").empty());
}

TEST_F(JobManagerTest, UnknownIdsAreReportedAndIgnored) {
    // RunJob and StopJob each print one error line for an unknown ID, while TotalDelete prints
    // nothing.
    manager.RunJob("nope");
    manager.StopJob("nope");
    manager.TotalDelete("nope", true);
    EXPECT_EQ(console.Text(),
              "Error,JobManager::RunJob,not find job in alljobs for jobID:nope\n"
              "Error,JobManager::StopJob,not find job in alljobs for jobID:nope\n");
}

TEST_F(JobManagerTest, NewOutputNamesAvoidFilesAndListedJobs) {
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    // The name is the input's stem plus _output with an .mp4 ending, whatever the input's ending.
    EXPECT_EQ(manager.GetUniqueOutputPath(dir, "clip.mkv"), OSUtil::JoinPath(dir, "clip_output.mp4"));
    // The same file added again before the first encoder has written anything.
    manager.AddLoadedJob(JobFixtures::NewRecord("/in/clip.mkv", OSUtil::JoinPath(dir, "clip_output.mp4")));
    // A listed job's output counts as taken even though no file exists there yet, so _2 follows.
    EXPECT_EQ(manager.GetUniqueOutputPath(dir, "clip.mkv"), OSUtil::JoinPath(dir, "clip_output_2.mp4"));
    TxtUtil::CreateLineFile(OSUtil::JoinPath(dir, "clip_output_2.mp4"));
    // The existing file now holds _2 as well, so _3; clip.avi shares the stem of clip.mkv and
    // competes for the same names.
    EXPECT_EQ(manager.GetUniqueOutputPath(dir, "clip.avi"), OSUtil::JoinPath(dir, "clip_output_3.mp4"));
}

TEST_F(JobManagerTest, LoadingSkipsBrokenFilesAndKeepsThem) {
    const std::string good = JobFixtures::NewRecord("/in/a", "/out/a")->GetPath();
    const std::string bad = JobFixtures::NewRecord("/in/b", "/out/b")->GetPath();
    // Overwrites the second record with text that fails to load; LoadJobFiles returns only the
    // good one and leaves the bad file on disk.
    TxtUtil::WriteAll(bad, "{\"JobID\": \"x\"}");
    const JobManager::JobList loaded = manager.LoadJobFiles();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->GetRecord()->GetPath(), good);
    EXPECT_TRUE(OSUtil::FileExists(bad));
}

}  // namespace
