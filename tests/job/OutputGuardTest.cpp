// Job files that name someone else's file as their output: such a job fails before any
// encoder starts, and removing it for good leaves that file as it was. A job's own output
// still goes with it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>

#include "Util/OSUtil.h"
#include "job/JobManager.h"
#include "job/OutputGuard.h"
#include "support/ConsoleCapture.h"
#include "support/FileBytes.h"
#include "support/JobFixtures.h"
#include "support/MediaFactory.h"
#include "support/Waiting.h"

namespace {

namespace fs = std::filesystem;
using JobPtr = JobManager::JobPtr;

const int kConversionTimeoutMs = 120000;
// A refused run waits for nothing: far less than converting the clip would take.
const int kRefusalTimeoutMs = 10000;

bool Finished(const JobPtr& job) {
    return !job->IsRunning() && (job->IsCompleted() || job->IsStopped());
}

// Everything under folder as it is now, by relative path: kind, inode, link target, size
// and a hash of the bytes. A file replaced by a rename, a link turned into a file, a
// removed folder or a rewritten file all show.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat info = {};
        ::lstat(path.c_str(), &info);
        std::string state = "inode " + std::to_string(info.st_ino) + ", ";
        if (entry.is_symlink()) {
            state += "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            state += "folder";
        } else {
            const std::string bytes = ReadBytes(path);
            state += "file of " + std::to_string(bytes.size()) + " bytes, hash " +
                     std::to_string(std::hash<std::string>()(bytes));
        }
        entries[path.substr(folder.size())] = state;
    }
    return entries;
}

// The files of one case, in a folder of their own.
struct Scene {
    std::string folder;

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    // A clip of its own under name.
    std::string Clip(const std::string& name) const {
        const std::string copy = MediaFactory::CopyAs("av.mp4", "guard-" + name);
        fs::rename(copy, Path(name));
        return Path(name);
    }
    std::string Text(const std::string& name, const std::string& bytes) const {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }
    std::string Symlink(const std::string& name, const std::string& target) const {
        fs::create_symlink(target, Path(name));
        return Path(name);
    }
    // Another job of the workspace, which nobody runs here.
    void OtherJob(const std::string& input, const std::string& output) const {
        JobFixtures::NewRecord(input, output);
    }
};

class OutputGuardTest : public ::testing::Test {
protected:
    void SetUp() override { JobFixtures::ClearJobFolder(); }
    void TearDown() override {
        for (const JobPtr& job : manager.AccessRunningJobs("get")) {
            manager.StopJob(job->GetJobID());
        }
    }

    // Waits for the job's run to end; the highest encoder process id seen meanwhile (-1
    // when none was ever started).
    static int EncoderSeenUntilTheEnd(const JobPtr& job, int timeoutMs) {
        int seen = job->GetProcessId();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!Finished(job) && std::chrono::steady_clock::now() < deadline) {
            seen = std::max(seen, job->GetProcessId());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(Finished(job)) << "the run did not end";
        return std::max(seen, job->GetProcessId());
    }

    ConsoleCapture console;  // declared first: outlives the jobs' worker threads' output
    QTemporaryDir temp;
    const Scene scene{temp.path().toStdString()};
    JobManager manager;
};

struct HostileCase {
    const char* name;
    // Makes the files (and other jobs) of the case; the hostile job's input and output.
    std::pair<std::string, std::string> (*make)(const Scene&);
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const HostileCase kHostileCases[] = {
    {"OwnInput",
     [](const Scene& s) {
         const std::string input = s.Clip("in.mp4");
         return std::make_pair(input, input);
     }},
    {"OwnInputThroughDot",
     [](const Scene& s) { return std::make_pair(s.Clip("in.mp4"), s.Path("./in.mp4")); }},
    {"OwnInputThroughDotDot",
     [](const Scene& s) {
         fs::create_directory(s.Path("sub"));
         return std::make_pair(s.Clip("in.mp4"), s.Path("sub/../in.mp4"));
     }},
    {"SymlinkToOwnInput",
     [](const Scene& s) {
         const std::string input = s.Clip("in.mp4");
         return std::make_pair(input, s.Symlink("link.mp4", input));
     }},
    {"HardLinkToOwnInput",
     [](const Scene& s) {
         const std::string input = s.Clip("in.mp4");
         fs::create_hard_link(input, s.Path("hard.mp4"));
         return std::make_pair(input, s.Path("hard.mp4"));
     }},
    {"UnrelatedTextFile",
     [](const Scene& s) {
         return std::make_pair(s.Clip("in.mp4"), s.Text("notes.txt", "call the bank\n"));
     }},
    {"SymlinkToAnUnrelatedClip",
     [](const Scene& s) {
         return std::make_pair(s.Clip("in.mp4"), s.Symlink("x.mp4", s.Clip("holiday.mp4")));
     }},
    {"EmptyFolder",
     [](const Scene& s) {
         fs::create_directory(s.Path("d.mp4"));
         return std::make_pair(s.Clip("in.mp4"), s.Path("d.mp4"));
     }},
    {"InputOfAnotherJob",
     [](const Scene& s) {
         const std::string other = s.Clip("other.mp4");
         s.OtherJob(other, s.Path("other_output.mp4"));
         return std::make_pair(s.Clip("in.mp4"), other);
     }},
    {"NameThatIsNotUtf8BesideItsLookAlike",
     [](const Scene& s) {
         // Read as text, "\xff" turns into U+FFFD and names the clip beside it.
         s.Clip("holiday\xef\xbf\xbd.mp4");
         return std::make_pair(s.Clip("in.mp4"), s.Path("holiday\xff.mp4"));
     }},
    {"OutputOfAnotherJobSpelledOtherwise",
     [](const Scene& s) {
         s.OtherJob(s.Clip("other.mp4"), s.Clip("other_output.mp4"));
         return std::make_pair(s.Clip("in.mp4"), s.Path("./other_output.mp4"));
     }},
};

class HostileOutput : public OutputGuardTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileOutput, FailsTheJobBeforeAnEncoderStarts) {
    const auto [input, output] = GetParam().make(scene);
    const auto before = Snapshot(scene.folder);
    const JobPtr job = manager.AddJob(JobFixtures::NewRecord(input, output));

    const auto expectRefused = [&] {
        EXPECT_EQ(EncoderSeenUntilTheEnd(job, kRefusalTimeoutMs), -1);
        EXPECT_TRUE(job->IsFailed());
        EXPECT_FALSE(job->IsCompleted());
        const auto onDisk = JobFixtures::Reload(*job->GetRecord());
        ASSERT_TRUE(onDisk);
        EXPECT_TRUE(onDisk->GetIsStopped());
        EXPECT_FALSE(onDisk->GetIsCompleted());
        // The guard's own words, not the encoder's.
        EXPECT_FALSE(onDisk->GetFailReason().empty());
        EXPECT_EQ(onDisk->GetFailReason(), OutputGuard::WhyNotWritable(*onDisk));
        EXPECT_EQ(Snapshot(scene.folder), before);
    };
    expectRefused();
    // Run again: the reason kept from the first run is cleared as the second starts, and
    // the second is refused as well.
    ASSERT_TRUE(manager.RunJob(job->GetJobID()));
    expectRefused();
}

TEST_P(HostileOutput, IsKeptWhenTheJobIsRemovedForGood) {
    const auto [input, output] = GetParam().make(scene);
    const auto before = Snapshot(scene.folder);
    // As loaded at start-up: a finished job whose file now names someone else's file.
    auto record = JobFixtures::NewRecord(input, output);
    record->SetIsCompleted(true);
    const JobPtr job = manager.AddLoadedJob(std::move(record));

    ASSERT_TRUE(job->SetDeleted(true));
    ASSERT_TRUE(manager.TotalDelete(job->GetJobID(), true));
    EXPECT_FALSE(OSUtil::FileExists(job->GetRecord()->GetPath()));
    EXPECT_EQ(manager.GetJob(job->GetJobID()), nullptr);
    EXPECT_EQ(Snapshot(scene.folder), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileOutput, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The job's own output goes with it: one it made (its ending in any case), or the
// placeholder it held while waiting.
struct OwnCase {
    const char* name;
    const char* output;
    bool placeholder;  // else the job runs and completes
};

void PrintTo(const OwnCase& c, std::ostream* os) { *os << c.name; }

class OwnOutput : public OutputGuardTest, public ::testing::WithParamInterface<OwnCase> {};

TEST_P(OwnOutput, IsRemovedWithTheJob) {
    const std::string input = scene.Clip("in.mp4");
    const std::string output = scene.Path(GetParam().output);
    JobPtr job;
    if (GetParam().placeholder) {
        // Deleted in an earlier session, its placeholder left behind. A copy of the job
        // names the same output: a placeholder holds no one's data and goes all the same.
        auto record = JobFixtures::NewRecord(input, output);
        scene.OtherJob(input, output);
        record->SetIsDeleted(true);
        WriteBytes(output, "\n");
        job = manager.AddLoadedJob(std::move(record));
        ASSERT_TRUE(job->IsDeleted());
    } else {
        job = manager.AddJob(JobFixtures::NewRecord(input, output));
        ASSERT_TRUE(WaitFor([&] { return Finished(job); }, kConversionTimeoutMs));
        ASSERT_TRUE(job->IsCompleted()) << job->GetFailReason();
        ASSERT_TRUE(job->SetDeleted(true));
    }
    ASSERT_TRUE(OSUtil::FileExists(output));

    ASSERT_TRUE(manager.TotalDelete(job->GetJobID(), true));
    EXPECT_FALSE(OSUtil::FileExists(output));
    EXPECT_FALSE(OSUtil::FileExists(job->GetRecord()->GetPath()));
    // Only the input is left.
    const auto left = Snapshot(scene.folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->first, "/in.mp4");
}

INSTANTIATE_TEST_SUITE_P(Cases, OwnOutput,
                         ::testing::Values(OwnCase{"Completed", "own.mp4", false},
                                           OwnCase{"CompletedWithUpperCaseEnding", "OWN.MP4", false},
                                           OwnCase{"Placeholder", "waiting.mp4", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
