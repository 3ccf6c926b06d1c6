// Output names of new jobs: free across the files on disk and the job files of every process
// sharing the workspace, held by a placeholder from the moment the job is made.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Util/OSUtil.h"
#include "Util/Workspace.h"
#include "job/JobFile.h"
#include "job/OutputReservation.h"
#include "support/ChildProcess.h"
#include "support/ConsoleCapture.h"
#include "support/FileBytes.h"
#include "support/JobFixtures.h"
#include "support/TestEnvironment.h"

namespace {


// Each test starts after JobFixtures::ClearJobFolder has run, writes its outputs into its own
// temporary folder `out`, and keeps console output in `console` instead of the test log.
class OutputReservationTest : public ::testing::Test {
protected:
    void SetUp() override { JobFixtures::ClearJobFolder(); }

    // Joins a bare file name onto the temporary output folder, so expected names and the names the
    // code returns are compared in the same form.
    std::string Path(const std::string& name) const {
        return OSUtil::JoinPath(out.path().toStdString(), name);
    }
    std::string Dir() const { return out.path().toStdString(); }
    // Counts only plain files (QDir::Files) in the output folder; the tests use it to show that a
    // refused job leaves no placeholder behind.
    int FilesInDir() const {
        return static_cast<int>(QDir(out.path()).entryList(QDir::Files).size());
    }

    QTemporaryDir out;
    ConsoleCapture console;
};

// One naming scenario: files already on disk with their contents, outputs claimed only by other
// job records, an optional preferred name, and the name the new job must get.
struct NameCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> onDisk;  // file name, bytes
    std::vector<std::string> namedByJobs;  // outputs of other jobs, not on disk unless listed
    std::string preferred;                 // "" for none
    std::string expected;
};

// Lets gtest show a case by its name in failure messages instead of dumping its vectors.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class OutputName : public OutputReservationTest, public ::testing::WithParamInterface<NameCase> {};

// Propose and CreateJob must agree on the name. The new job must own it, a one-line-break
// placeholder must sit at that path, and the reloaded job file must keep input, output and
// quality. The name must be listed among all jobs' outputs, and every other file on disk must be
// left unchanged.
TEST_P(OutputName, IsTheFirstFreeOneAndIsHeldByTheNewJob) {
    const NameCase& c = GetParam();
    for (const auto& [name, bytes] : c.onDisk) {
        WriteBytes(Path(name), bytes);
    }
    // These records name an output without writing it, so a name can be taken by a job alone, with
    // nothing on disk.
    for (const std::string& name : c.namedByJobs) {
        JobFixtures::NewRecord("/in/clip.mkv", Path(name));
    }
    // Propose takes no preferred name, so it is only compared in cases that have none.
    if (c.preferred.empty()) {
        EXPECT_EQ(OutputReservation::Propose(Dir(), "/in/clip.mkv"), Path(c.expected));
    }

    // "90" is the quality, read back from the job file below; an empty preferred name is passed as
    // "" rather than Path(""), which would name the folder itself.
    OutputReservation::Result result = OutputReservation::CreateJob(
        "/in/clip.mkv", Dir(), "90", c.preferred.empty() ? "" : Path(c.preferred));
    ASSERT_TRUE(result.record) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.record->GetOutputFile(), Path(c.expected));
    EXPECT_TRUE(result.record->IsOwnedHere());
    EXPECT_EQ(ReadBytes(Path(c.expected)), "\n");
    const auto onDisk = JobFixtures::Reload(*result.record);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->GetOutputFile(), Path(c.expected));
    EXPECT_EQ(onDisk->GetInputFile(), "/in/clip.mkv");
    EXPECT_EQ(onDisk->GetQuality(), "90");
    EXPECT_EQ(OutputReservation::OutputsOfAllJobs().count(Path(c.expected)), 1u);
    for (const auto& [name, bytes] : c.onDisk) {
        if (name != c.expected) {
            EXPECT_EQ(ReadBytes(Path(name)), bytes) << name << " is left alone";
        }
    }
}

// Names come from the input's stem: clip_output.mp4, then clip_output_2.mp4, _3 and so on. In
// GapsAreFilled the disk holds the first and _3, and jobs name _2 and _5, so _4 is the first free
// one. A lone "\n" file no job names is reused, but empty, "x" and "\n\n" files count as taken. A
// preferred name is kept only if free; otherwise the stem's series is used, and in PreferredOnDisk
// that gives _2.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputName,
    ::testing::Values(
        NameCase{"Free", {}, {}, "", "clip_output.mp4"},
        NameCase{"OnDisk", {{"clip_output.mp4", "video"}}, {}, "", "clip_output_2.mp4"},
        NameCase{"NamedOnlyByAnotherJob", {}, {"clip_output.mp4"}, "", "clip_output_2.mp4"},
        NameCase{"GapsAreFilled",
                 {{"clip_output.mp4", "video"}, {"clip_output_3.mp4", "video"}},
                 {"clip_output_2.mp4", "clip_output_5.mp4"}, "", "clip_output_4.mp4"},
        NameCase{"OrphanPlaceholderIsReused", {{"clip_output.mp4", "\n"}}, {}, "", "clip_output.mp4"},
        NameCase{"PlaceholderOfAJobIsNot", {{"clip_output.mp4", "\n"}}, {"clip_output.mp4"}, "",
                 "clip_output_2.mp4"},
        NameCase{"OneOtherByteIsNoPlaceholder", {{"clip_output.mp4", "x"}}, {}, "", "clip_output_2.mp4"},
        NameCase{"TwoLineBreaksAreNoPlaceholder", {{"clip_output.mp4", "\n\n"}}, {}, "",
                 "clip_output_2.mp4"},
        NameCase{"EmptyFileIsNoPlaceholder", {{"clip_output.mp4", ""}}, {}, "", "clip_output_2.mp4"},
        NameCase{"FreePreferredIsKept", {}, {}, "mine.mp4", "mine.mp4"},
        NameCase{"PreferredOnDisk", {{"mine.mp4", "video"}, {"clip_output.mp4", "video"}}, {},
                 "mine.mp4", "clip_output_2.mp4"},
        NameCase{"PreferredNamedByAnotherJob", {}, {"mine.mp4"}, "mine.mp4", "clip_output.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

// The other job's record names the output through a link, yet the real path's placeholder must
// still count as that job's, so clip_output_2.mp4 is chosen. The link name carries the process id
// so that runs at the same time do not collide.
TEST_F(OutputReservationTest, APlaceholderNamedThroughALinkedFolderStaysTaken) {
    // Another job reserved the name through a link to the same folder.
    const std::string link = QDir::tempPath().toStdString() + "/linked-" +
                             std::to_string(::getpid());
    ASSERT_EQ(::symlink(Dir().c_str(), link.c_str()), 0);
    WriteBytes(Path("clip_output.mp4"), "\n");
    JobFixtures::NewRecord("/in/clip.mkv", link + "/clip_output.mp4");

    OutputReservation::Result result = OutputReservation::CreateJob("/in/clip.mkv", Dir(), "90");
    ::unlink(link.c_str());
    ASSERT_TRUE(result.record) << result.error;
    EXPECT_EQ(result.record->GetOutputFile(), Path("clip_output_2.mp4"));
}

// The stem's series holds 9998 names, clip_output.mp4 and _2 to _9998. With 9997 of them on disk
// (1 plus 9996), the first job takes _9998 and the folder holds 9998 files. The next job from the
// same stem is refused, with an error, no new file and no extra job file.
TEST_F(OutputReservationTest, RefusedOnceTheLastNameIsTaken) {
    WriteBytes(Path("clip_output.mp4"), "video");
    for (int n = 2; n <= 9997; ++n) {
        // The temporary ofstream creates an empty file, and an empty file is no placeholder, so
        // each of these names stays taken.
        std::ofstream(Path("clip_output_" + std::to_string(n) + ".mp4"));
    }
    OutputReservation::Result last = OutputReservation::CreateJob("/in/clip.mkv", Dir(), "95");
    ASSERT_TRUE(last.record) << last.error;
    EXPECT_EQ(last.record->GetOutputFile(), Path("clip_output_9998.mp4"));
    ASSERT_EQ(FilesInDir(), 9998);

    // A different extension with the same stem draws from the same series of names, so it finds
    // none free.
    const OutputReservation::Result refused = OutputReservation::CreateJob("/in/clip.avi", Dir(), "95");
    EXPECT_FALSE(refused.record);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_EQ(JobFile::ListJobFiles(), std::vector<std::string>{last.record->GetPath()});
    EXPECT_EQ(FilesInDir(), 9998);

    // Only the names made from the input are used up.
    const OutputReservation::Result preferred =
        OutputReservation::CreateJob("/in/clip.mkv", Dir(), "95", Path("mine.mp4"));
    // A preferred name outside the numbered series is still granted once that series is used up.
    ASSERT_TRUE(preferred.record) << preferred.error;
    EXPECT_EQ(preferred.record->GetOutputFile(), Path("mine.mp4"));
}

// `block` returns "" when it has blocked the folder, or a reason that makes the test skip;
// `unblock` undoes what it did.
struct BlockedFolderCase {
    const char* name;
    // Stops new job files from being written in folder; "" or why it cannot be done here.
    std::string (*block)(const std::string& folder);
    void (*unblock)(const std::string& folder);
};

void PrintTo(const BlockedFolderCase& c, std::ostream* os) { *os << c.name; }

// Sets mode 0555 and then checks write access. If the user can still write (as root can), it
// restores 0755 and returns a reason, so the case is skipped with the folder left writable.
std::string MakeReadOnly(const std::string& folder) {
    ::chmod(folder.c_str(), 0555);
    if (::access(folder.c_str(), W_OK) == 0) {
        ::chmod(folder.c_str(), 0755);
        return "this user writes in read-only folders (root)";
    }
    return "";
}

// Restores 0755 whatever the mode was before MakeReadOnly.
void MakeWritable(const std::string& folder) { ::chmod(folder.c_str(), 0755); }

// A full file system still makes empty files (the lock files), but no job file.
std::string MountFullTmpfs(const std::string& folder) {
    // Mounts a 64 KiB tmpfs over the job folder, then writes 256 KiB of filler, which cannot fit,
    // so the file system ends up full.
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
        return "cannot mount a small tmpfs here (needs root)";
    }
    std::ofstream(OSUtil::JoinPath(folder, "filler"), std::ios::binary)
        << std::string(256 * 1024, 'x');
    return "";
}

// MNT_DETACH detaches the mount even while something still has the folder open.
void Unmount(const std::string& folder) { ::umount2(folder.c_str(), MNT_DETACH); }

class BlockedJobFolder : public OutputReservationTest,
                         public ::testing::WithParamInterface<BlockedFolderCase> {};

// The first job is made before blocking, so the folder already holds a job. Under the block, a new
// job must be refused with an error, no clip_output placeholder may be left, and the first job's
// placeholder must still be a single line break.
TEST_P(BlockedJobFolder, RefusesTheJobAndGivesItsNameBack) {
    // A workspace that has had jobs before.
    const OutputReservation::Result first = OutputReservation::CreateJob("/in/first.mkv", Dir(), "95");
    ASSERT_TRUE(first.record) << first.error;
    const std::string folder = Workspace::JobFilesDir();
    const std::string skip = GetParam().block(folder);
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    // Its destructor calls unblock on every way out of the test body from here on. It is made only
    // after the skip check, because a case that returns a reason has blocked nothing.
    const struct Unblock {
        const BlockedFolderCase& c;
        std::string folder;
        ~Unblock() { c.unblock(folder); }
    } unblock{GetParam(), folder};

    const OutputReservation::Result refused = OutputReservation::CreateJob("/in/clip.mkv", Dir(), "95");
    EXPECT_FALSE(refused.record);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_FALSE(OSUtil::FileExists(Path("clip_output.mp4")));
    EXPECT_FALSE(OSUtil::FileExists(Path("clip_output_2.mp4")));
    // Nothing of the refused job is left in the job folder.
    for (const QString& entry : QDir(QString::fromStdString(folder)).entryList(QDir::Files)) {
        // Any job-file entry left in the folder must start with the first job's id, so nothing of
        // the refused job remains.
        if (entry.contains(".jobfile")) {
            EXPECT_TRUE(entry.startsWith(QString::fromStdString(first.record->GetJobID())))
                << entry.toStdString();
        }
    }
    EXPECT_EQ(ReadBytes(Path("first_output.mp4")), "\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockedJobFolder,
                         ::testing::Values(BlockedFolderCase{"ReadOnly", MakeReadOnly, MakeWritable},
                                           BlockedFolderCase{"Full", MountFullTmpfs, Unmount}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two helper processes each reserve 40 names for the same input in the same folder. Together they
// must report 80 names, all different, each a placeholder. Those 80 must be exactly the outputs of
// all jobs, with 80 job files.
TEST_F(OutputReservationTest, TwoProcessesReservingTogetherNeverShareAName) {
    const int count = 40;
    const QStringList arguments{"reserve", out.path(), "/in/clip.mkv", QString::number(count)};
    const QString helper = TestEnvironment::BuiltProgram("tranzio_test_helper");
    ChildProcess one(helper, arguments);
    ChildProcess two(helper, arguments);
    ASSERT_TRUE(one.WaitForOutput("HELPER-READY")) << one.Output().toStdString();
    ASSERT_TRUE(two.WaitForOutput("HELPER-READY")) << two.Output().toStdString();
    // The "go" file is written only after both helpers report ready, so neither starts reserving
    // before the other is waiting.
    WriteBytes(Path("go"), "");
    // Reserving may take up to 120000 ms (two minutes) per helper.
    ASSERT_TRUE(one.WaitForOutput("HELPER-DONE", 120000)) << one.Output().toStdString();
    ASSERT_TRUE(two.WaitForOutput("HELPER-DONE", 120000)) << two.Output().toStdString();

    std::vector<std::string> outputs;
    for (ChildProcess* contender : {&one, &two}) {
        const QString text = contender->Output();
        EXPECT_FALSE(text.contains("REFUSED")) << text.toStdString();
        for (const QString& line : text.split('\n')) {
            if (line.startsWith("RESERVED ")) {
                // mid(9) skips the nine characters of "RESERVED ".
                outputs.push_back(line.mid(9).trimmed().toStdString());
            }
        }
    }
    const std::set<std::string> distinct(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs.size(), 2u * count);
    EXPECT_EQ(distinct.size(), outputs.size()) << "a name was given twice";
    for (const std::string& output : distinct) {
        EXPECT_TRUE(OutputReservation::IsPlaceholder(output)) << output;
    }
    EXPECT_EQ(OutputReservation::OutputsOfAllJobs(), distinct);
    EXPECT_EQ(JobFile::ListJobFiles().size(), 2u * count);
}

}  // namespace
