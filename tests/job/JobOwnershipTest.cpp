// Jobs shared by several processes through the job folder: who owns a job, what the others
// may still do with it, and what is left of a job whose owner died. The other process is a
// real one (tranzio_test_helper own-job), killed with SIGKILL.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>

#include "Util/OSUtil.h"
#include "job/JobFile.h"
#include "job/JobManager.h"
#include "job/OutputReservation.h"
#include "support/ChildProcess.h"
#include "support/ConsoleCapture.h"
#include "support/FileBytes.h"
#include "support/JobFixtures.h"
#include "support/TestEnvironment.h"

namespace {


// "completed stopped deleted" as the job file holds them now, e.g. "--D".
std::string FlagsOnDisk(const std::string& jobFile) {
    // Loads the file through a record of its own, so it shows what is on disk rather than any
    // record in memory; a file that is gone or fails to load gives "no job file".
    JobFile onDisk;
    if (!onDisk.Load(jobFile)) {
        return "no job file";
    }
    return std::string(onDisk.GetIsCompleted() ? "C" : "-") + (onDisk.GetIsStopped() ? "S" : "-") +
           (onDisk.GetIsDeleted() ? "D" : "-");
}

// The same three letters from a record's in-memory flags, to set beside FlagsOnDisk.
std::string FlagsInMemory(const JobFile& record) {
    return std::string(record.GetIsCompleted() ? "C" : "-") + (record.GetIsStopped() ? "S" : "-") +
           (record.GetIsDeleted() ? "D" : "-");
}

// Each test has its own temporary output folder and an emptied job folder; the captured console
// collects the job code's messages.
class JobOwnershipTest : public ::testing::Test {
protected:
    void SetUp() override { JobFixtures::ClearJobFolder(); }

    std::string Output(const std::string& name) const {
        return OSUtil::JoinPath(out.path().toStdString(), name);
    }

    // Another process that owns the job of jobFile until it is killed; publishes state when
    // given.
    static std::unique_ptr<ChildProcess> StartOwner(const std::string& jobFile,
                                                    const std::string& state = std::string()) {
        // The helper gets "own-job" and the job file, plus the state to publish only when one is
        // given; tests wait for its HELPER-OWNS line before checking ownership.
        QStringList arguments{"own-job", QString::fromStdString(jobFile)};
        if (!state.empty()) {
            arguments << QString::fromStdString(state);
        }
        return std::make_unique<ChildProcess>(TestEnvironment::BuiltProgram("tranzio_test_helper"),
                                              arguments);
    }

    static void Kill(ChildProcess& owner) {
        // SIGKILL leaves the helper no chance to clean up, so the job is left as a dead owner
        // would leave it; waiting for exit lets the test go on only once the process is gone.
        owner.Signal(SIGKILL);
        ASSERT_TRUE(owner.WaitForExit());
    }

    QTemporaryDir out;
    ConsoleCapture console;
};

TEST_F(JobOwnershipTest, WhileAnotherProcessOwnsAJobNothingHereTakesOrChangesIt) {
    const std::string output = Output("clip_output.mp4");
    // A single newline at the output path, which IsPlaceholder later recognises as a placeholder.
    WriteBytes(output, "\n");
    const std::string jobFile = JobFixtures::NewRecord("/in/missing-clip.mkv", output)->GetPath();
    {
        // The deleted flag is written before the owner starts, so file and record both hold "--D"
        // for the checks below.
        JobFile deleter;
        ASSERT_TRUE(deleter.Load(jobFile));
        ASSERT_TRUE(deleter.SetIsDeleted(true));
    }
    const auto owner = StartOwner(jobFile, "12.000000|0.500000");
    ASSERT_TRUE(owner->WaitForOutput("HELPER-OWNS")) << owner->Output().toStdString();
    const std::string before = ReadBytes(jobFile);

    JobFile record;
    ASSERT_TRUE(record.Load(jobFile));
    EXPECT_TRUE(record.IsOwnedElsewhere());
    EXPECT_FALSE(record.IsOwnedHere());
    // Acquire fails while the lock is held elsewhere and does not make this process an owner.
    EXPECT_FALSE(record.Acquire());
    EXPECT_FALSE(record.IsOwnedHere());
    EXPECT_EQ(JobFile::ReadPublishedState(jobFile), "12.000000|0.500000");

    // Each would change the file if it were written.
    const struct {
        const char* name;
        bool (JobFile::*set)(bool);
        bool value;
    } setters[] = {{"SetIsCompleted", &JobFile::SetIsCompleted, true},
                   {"SetIsDeleted", &JobFile::SetIsDeleted, false},
                   {"SetIsStopped", &JobFile::SetIsStopped, true}};
    for (const auto& setter : setters) {
        SCOPED_TRACE(setter.name);
        // Each setter returns false, and neither the file's bytes nor the record's flags change.
        EXPECT_FALSE((record.*setter.set)(setter.value));
        EXPECT_EQ(ReadBytes(jobFile), before);
        EXPECT_EQ(FlagsInMemory(record), "--D") << "the record is unchanged too";
    }
    EXPECT_FALSE(record.RecoverIfAbandoned()) << "a live owner has abandoned nothing";
    // RemoveFiles is refused as well while the owner lives.
    EXPECT_FALSE(record.RemoveFiles());

    // A manager holding a record of the owned job will not run or queue it and will not delete it,
    // so the job stays known.
    JobManager manager;
    auto loaded = std::make_unique<JobFile>();
    ASSERT_TRUE(loaded->Load(jobFile));
    const JobManager::JobPtr job = manager.AddLoadedJob(std::move(loaded));
    EXPECT_FALSE(manager.RunJob(job->GetJobID()));
    EXPECT_FALSE(job->IsRunning());
    EXPECT_FALSE(job->IsQueued());
    EXPECT_EQ(manager.GetRunningListCount(), 0);
    EXPECT_FALSE(manager.TotalDelete(job->GetJobID(), true));
    EXPECT_EQ(manager.GetJob(job->GetJobID()), job);

    // None of the refusals touched the job file, its lock file, the owner's published state or the
    // placeholder.
    EXPECT_EQ(ReadBytes(jobFile), before);
    EXPECT_TRUE(OSUtil::FileExists(record.GetLockPath()));
    EXPECT_EQ(JobFile::ReadPublishedState(jobFile), "12.000000|0.500000");
    EXPECT_TRUE(OutputReservation::IsPlaceholder(output));

    // The lock dies with its process: the same deletion now goes through.
    Kill(*owner);
    EXPECT_FALSE(record.IsOwnedElsewhere());
    // After the kill, TotalDelete removes the job file, its lock file and the placeholder output,
    // and forgets the job.
    EXPECT_TRUE(manager.TotalDelete(job->GetJobID(), true));
    EXPECT_FALSE(OSUtil::FileExists(jobFile));
    EXPECT_FALSE(OSUtil::FileExists(record.GetLockPath()));
    EXPECT_FALSE(OSUtil::FileExists(output));
    EXPECT_EQ(manager.GetJob(job->GetJobID()), nullptr);
}

// One way an owner can die with its job, and what recovery must leave behind.
struct RecoveryCase {
    const char* name;
    bool completed;         // on disk when the owner died
    std::string published;  // what the owner published before dying; "" for nothing
    std::string output;     // the bytes at the job's output
    bool changed;           // RecoverIfAbandoned reports a change ...
    std::string flags;      // ... and leaves these flags on disk
    // Whether the output is still there after recovery, holding the same bytes.
    bool outputKept;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class JobRecovery : public JobOwnershipTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(JobRecovery, AfterTheOwnerDies) {
    const RecoveryCase& c = GetParam();
    const std::string output = Output("clip_output.mp4");
    WriteBytes(output, c.output);
    const std::string jobFile = JobFixtures::NewRecord("/in/clip.mkv", output)->GetPath();
    // Completed is written through a separate record before the owner starts, as a finished owner
    // would have left it.
    if (c.completed) {
        JobFile completer;
        ASSERT_TRUE(completer.Load(jobFile));
        ASSERT_TRUE(completer.SetIsCompleted(true));
    }
    const auto owner = StartOwner(jobFile, c.published);
    ASSERT_TRUE(owner->WaitForOutput("HELPER-OWNS")) << owner->Output().toStdString();
    // The record is loaded while the owner holds the job and is checked after the owner dies.
    JobFile record;
    ASSERT_TRUE(record.Load(jobFile));
    Kill(*owner);
    EXPECT_FALSE(record.IsOwnedElsewhere());

    // The result and the flags must match the case both on disk and in the record's memory.
    EXPECT_EQ(record.RecoverIfAbandoned(), c.changed);
    EXPECT_EQ(FlagsOnDisk(jobFile), c.flags);
    EXPECT_EQ(FlagsInMemory(record), c.flags);
    EXPECT_EQ(OSUtil::FileExists(output), c.outputKept);
    if (c.outputKept) {
        EXPECT_EQ(ReadBytes(output), c.output);
    }
    // Recovered once: the lock is free and holds nothing, so a second look changes nothing.
    EXPECT_FALSE(record.IsOwnedHere());
    EXPECT_FALSE(record.IsOwnedElsewhere());
    // Recovery leaves no published state behind.
    EXPECT_EQ(JobFile::ReadPublishedState(jobFile), "");
    const std::string recovered = ReadBytes(jobFile);
    EXPECT_FALSE(record.RecoverIfAbandoned());
    EXPECT_EQ(ReadBytes(jobFile), recovered);
}

// A running or queued job whose owner died is marked stopped; its placeholder goes, but a partial
// output stays. A completed job keeps its flags and its output. With nothing published the flags
// stay clear and no change is reported, yet the placeholder is still removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobRecovery,
    ::testing::Values(
        RecoveryCase{"RunningWithAPlaceholder", false, "12.000000|0.500000", "\n", true, "-S-", false},
        RecoveryCase{"QueuedWithAPlaceholder", false, "排队中|排队中", "\n", true, "-S-", false},
        RecoveryCase{"RunningWithAPartialOutput", false, "3.000000|0.900000", "partial video", true,
                     "-S-", true},
        RecoveryCase{"Completed", true, "0.000000|1.000000", "finished video", false, "C--", true},
        // Owned but never started (nothing published): not stopped, yet nobody runs it.
        RecoveryCase{"NothingPublished", false, "", "\n", false, "---", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two records of one job set flags in turn. After each write the file holds what both have
// written, and so does the writer's memory, so a write takes up flags the other record wrote since
// it loaded. For example, the second record, loaded with "---", sets stopped after the first set
// deleted, and both file and memory read "-SD".
TEST_F(JobOwnershipTest, FlagWritesOfTwoRecordsOfOneJobKeepEachOther) {
    const std::string jobFile = JobFixtures::NewRecord("/in/a.mkv", Output("a_output.mp4"))->GetPath();
    JobFile first;
    JobFile second;
    ASSERT_TRUE(first.Load(jobFile));
    ASSERT_TRUE(second.Load(jobFile));
    const struct {
        JobFile* record;
        bool (JobFile::*set)(bool);
        bool value;
        const char* flags;  // on disk afterwards
    } steps[] = {{&first, &JobFile::SetIsDeleted, true, "--D"},
                 {&second, &JobFile::SetIsStopped, true, "-SD"},
                 {&first, &JobFile::SetIsCompleted, true, "CSD"},
                 {&second, &JobFile::SetIsDeleted, false, "CS-"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.flags);
        EXPECT_TRUE((step.record->*step.set)(step.value));
        EXPECT_EQ(FlagsOnDisk(jobFile), step.flags);
        EXPECT_EQ(FlagsInMemory(*step.record), step.flags);
    }
    // The first record still holds "CSD" from its own last write, so ReloadFlags picks up the
    // cleared deleted flag and returns true; a second call finds nothing new and returns false.
    EXPECT_TRUE(first.ReloadFlags());
    EXPECT_EQ(FlagsInMemory(first), "CS-");
    EXPECT_FALSE(first.ReloadFlags());
}

TEST_F(JobOwnershipTest, ARemovedJobFileStaysRemoved) {
    auto remover = JobFixtures::NewRecord("/in/a.mkv", Output("a_output.mp4"));
    const std::string jobFile = remover->GetPath();
    JobFile other;
    ASSERT_TRUE(other.Load(jobFile));
    ASSERT_TRUE(remover->RemoveFiles());
    ASSERT_FALSE(OSUtil::FileExists(jobFile));
    ASSERT_FALSE(OSUtil::FileExists(remover->GetLockPath()));

    // Both the record that removed the files and one loaded earlier must fail every flag write and
    // reload without bringing the job file back, and their memory stays "---" since no write took.
    for (JobFile* record : {&other, remover.get()}) {
        EXPECT_FALSE(record->SetIsStopped(true));
        EXPECT_FALSE(record->SetIsDeleted(true));
        EXPECT_FALSE(record->SetIsCompleted(true));
        EXPECT_FALSE(record->ReloadFlags());
        EXPECT_EQ(FlagsInMemory(*record), "---");
    }
    EXPECT_FALSE(OSUtil::FileExists(jobFile));
    EXPECT_FALSE(OSUtil::FileExists(other.GetLockPath()));
    EXPECT_TRUE(JobFile::ListJobFiles().empty());
}

}  // namespace
