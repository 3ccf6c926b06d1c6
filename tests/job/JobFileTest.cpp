/*
 * Checks the per-job record file in the workspace's job folder. It covers the exact text and byte
 * order mark a new record writes, and flag setters that rewrite the file and load back. It also
 * covers files that fail to load and are left alone, a file without the mark, writes that fail on
 * a full file system and are caught up later, and the order in which the folder is listed. Every
 * test starts from an emptied job folder through the fixture's SetUp. Records come from
 * JobFixtures::NewRecord, whose file can be read straight away.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <regex>
#include <sys/mount.h>

#include "Util/OSUtil.h"
#include "Util/SimpleJson.h"
#include "Util/TxtUtil.h"
#include "Util/Workspace.h"
#include "job/JobFile.h"
#include "support/JobFixtures.h"

namespace {

class JobFileTest : public ::testing::Test {
protected:
    void SetUp() override { JobFixtures::ClearJobFolder(); }
};

TEST_F(JobFileTest, NewFileHoldsTheTenMembersInOrder) {
    // Quotes and non-ASCII characters in the paths show how the text is escaped; only this test
    // passes a quality of its own.
    auto record = JobFixtures::NewRecord("/in/电影 \"1\".mkv", "/out/电影 \"1\"_output.mp4", "90");
    // The ID must be a lowercase hexadecimal UUID in 8-4-4-4-12 groups.
    EXPECT_TRUE(std::regex_match(record->GetJobID(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    // Eight digits, an underscore, then six digits.
    EXPECT_TRUE(std::regex_match(record->GetGeneratedTime(), std::regex(R"(\d{8}_\d{6})")));
    EXPECT_EQ(record->GetPath(),
              OSUtil::JoinPath(Workspace::JobFilesDir(), record->GetJobID() + ".jobfile"));
    // Members come in this fixed order with a four-space indent and no newline after the closing
    // brace. Quotes are escaped as \" while the non-ASCII characters stay raw UTF-8, and the three
    // flags are the strings "false", not JSON booleans.
    EXPECT_EQ(TxtUtil::ReadAll(record->GetPath()),
              "{\n"
              "    \"JobID\": \"" + record->GetJobID() + "\",\n"
              "    \"GeneratedTime\": \"" + record->GetGeneratedTime() + "\",\n"
              "    \"InputFile\": \"/in/电影 \\\"1\\\".mkv\",\n"
              "    \"OutputFile\": \"/out/电影 \\\"1\\\"_output.mp4\",\n"
              "    \"Quality\": \"90\",\n"
              "    \"OutputCodec\": \"h264\",\n"
              "    \"OutputFormat\": \"mp4\",\n"
              "    \"IsCompleted\": \"false\",\n"
              "    \"IsDeleted\": \"false\",\n"
              "    \"IsStopped\": \"false\"\n"
              "}");
    QFile raw(QString::fromStdString(record->GetPath()));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The file on disk starts with the UTF-8 byte order mark, so ReadAll must leave it out of the
    // text compared above, which begins at the brace.
    EXPECT_TRUE(raw.read(3) == QByteArray("\xEF\xBB\xBF"));
}

TEST_F(JobFileTest, FlagChangesAreWrittenAndLoadedBack) {
    auto record = JobFixtures::NewRecord("/in/a.mkv", "/out/a_output.mp4");
    record->SetIsStopped(true);
    const std::string once = TxtUtil::ReadAll(record->GetPath());
    // Setting a flag to the value it already has leaves the file byte for byte as it was.
    record->SetIsStopped(true);
    EXPECT_EQ(TxtUtil::ReadAll(record->GetPath()), once);
    record->SetIsDeleted(true);

    // Reload reads the record back from its path; the stopped and deleted flags set above must
    // come back, and completed must stay false.
    auto loaded = JobFixtures::Reload(*record);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetJobID(), record->GetJobID());
    EXPECT_EQ(loaded->GetInputFile(), "/in/a.mkv");
    EXPECT_EQ(loaded->GetOutputFile(), "/out/a_output.mp4");
    EXPECT_TRUE(loaded->GetIsStopped());
    EXPECT_TRUE(loaded->GetIsDeleted());
    EXPECT_FALSE(loaded->GetIsCompleted());
    EXPECT_EQ(loaded->GetPath(), record->GetPath());
}

// One way to spoil a valid job file: the first occurrence of from is replaced by to.
struct BadFileCase {
    const char* name;
    std::string from;  // replaced in a valid file ...
    std::string to;    // ... by this
};

class JobFileInvalid : public JobFileTest, public ::testing::WithParamInterface<BadFileCase> {};

// Load must refuse the spoiled file and leave its bytes as written, neither removed nor rewritten.
TEST_P(JobFileInvalid, IsSkippedAndLeftOnDisk) {
    auto record = JobFixtures::NewRecord("/in/a.mkv", "/out/a_output.mp4");
    std::string text = TxtUtil::ReadAll(record->GetPath());
    const auto at = text.find(GetParam().from);
    // Keeps a case from passing on a file that was never changed.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, GetParam().from.size(), GetParam().to);
    TxtUtil::WriteAll(record->GetPath(), text);

    JobFile loaded;
    EXPECT_FALSE(loaded.Load(record->GetPath()));
    EXPECT_EQ(TxtUtil::ReadAll(record->GetPath()), text);
}

// Records made without a quality hold "95", which the Quality cases rely on. A capitalised "True",
// a bare JSON false, a number, a missing member, a top-level array, a cut-off file, an escaped
// NUL, line break or carriage return in a path, and a 70 KiB input path are all refused. Each case
// name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobFileInvalid,
    ::testing::Values(BadFileCase{"CapitalisedFlag", "\"IsCompleted\": \"false\"", "\"IsCompleted\": \"True\""},
                      BadFileCase{"JsonBoolean", "\"IsStopped\": \"false\"", "\"IsStopped\": false"},
                      BadFileCase{"MissingMember", "    \"Quality\": \"95\",\n", ""},
                      BadFileCase{"NotJson", "{", "["},
                      BadFileCase{"Truncated", "\"IsStopped\": \"false\"\n}", "\"IsSto"},
                      BadFileCase{"NumberValue", "\"Quality\": \"95\"", "\"Quality\": 95"},
                      // A NUL cuts the path short for every tool: another file is written.
                      BadFileCase{"NulInOutput", "/out/a_output.mp4", "/out/precious.mp4\\u0000x"},
                      BadFileCase{"NulInInput", "/in/a.mkv", "/in/a.mkv\\u0000"},
                      BadFileCase{"LineBreakInInput", "/in/a.mkv", "/in/a\\n.mkv"},
                      BadFileCase{"ReturnInOutput", "/out/a_output.mp4", "/out/a\\r_output.mp4"},
                      // Valid, but far larger than any job file this program writes.
                      BadFileCase{"Oversized", "/in/a.mkv", "/in/" + std::string(70 * 1024, 'a')}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes the same text back raw through QFile, so the file has no byte order mark, to show the
// mark is optional on load.
TEST_F(JobFileTest, AFileWithoutTheByteOrderMarkLoads) {
    auto record = JobFixtures::NewRecord("/in/a.mkv", "/out/a_output.mp4");
    const std::string text = TxtUtil::ReadAll(record->GetPath());
    QFile file(QString::fromStdString(record->GetPath()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();

    JobFile loaded;
    ASSERT_TRUE(loaded.Load(record->GetPath()));
    EXPECT_EQ(loaded.GetJobID(), record->GetJobID());
    EXPECT_EQ(loaded.GetInputFile(), "/in/a.mkv");
}

// The job folder on a small file system that a test fills up and frees again.
class JobFileOnFullDisk : public JobFileTest {
protected:
    // Mounts a 64 KiB tmpfs over the emptied job folder so a test can fill it; without root the
    // mount fails and the test is skipped. mounted_ stops TearDown from unmounting what was never
    // mounted.
    void SetUp() override {
        JobFileTest::SetUp();
        folder_ = QByteArray::fromStdString(Workspace::JobFilesDir());
        if (::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        }
        mounted_ = true;
    }
    // A lazy unmount (MNT_DETACH) lets the folder go even while something still holds a file in it
    // open.
    void TearDown() override {
        if (mounted_) {
            ::umount2(folder_.constData(), MNT_DETACH);
        }
    }
    // Writes 4 KiB blocks until a write or flush falls short, so the next job file write finds no
    // space; the flush matters because QFile buffers writes.
    void Fill() {
        QFile filler(folder_ + "/filler");
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
        }
    }
    void Free() { QFile::remove(folder_ + "/filler"); }

    // The job folder as bytes, for the C mount calls and for the filler's name.
    QByteArray folder_;
    bool mounted_ = false;
};

// A setter that cannot write returns false and marks the record unsaved, yet the file keeps its
// earlier text; the next successful write carries every pending change.
TEST_F(JobFileOnFullDisk, AFailedWriteKeepsTheFileAndIsMadeGoodLater) {
    auto record = JobFixtures::NewRecord("/in/a.mkv", "/out/a_output.mp4");
    const std::string before = TxtUtil::ReadAll(record->GetPath());
    Fill();
    EXPECT_FALSE(record->SetIsStopped(true));
    EXPECT_TRUE(record->IsUnsaved());
    EXPECT_EQ(TxtUtil::ReadAll(record->GetPath()), before) << "the old file stays whole";

    Free();
    // The next change writes what the failed one missed as well.
    EXPECT_TRUE(record->SetIsDeleted(true));
    EXPECT_FALSE(record->IsUnsaved());
    auto onDisk = JobFixtures::Reload(*record);
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(onDisk->GetIsStopped());
    EXPECT_TRUE(onDisk->GetIsDeleted());

    // And without another change, at exit.
    Fill();
    // This setter fails too; SaveIfUnsaved then writes the pending fail reason without any further
    // change.
    EXPECT_FALSE(record->SetFailReason("the output lasts 1 s of 4 s"));
    Free();
    EXPECT_TRUE(record->SaveIfUnsaved());
    onDisk = JobFixtures::Reload(*record);
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->GetFailReason(), "the output lasts 1 s of 4 s");
}

// ListJobFiles orders by modification time, oldest first, whatever the ID-based names, and lists
// only .jobfile files.
TEST_F(JobFileTest, ListsOldestWrittenFirstWhateverTheNames) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(JobFixtures::NewRecord("/in/" + std::to_string(i), "/out/x")->GetPath());
    }
    // Written 30, 20 and 10 minutes ago, in the reverse order of creation.
    for (int i = 0; i < 3; ++i) {
        QFile file(QString::fromStdString(paths[i]));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // -600 * (i + 1) seconds puts paths[0] at 10 minutes ago and paths[2] at 30, so paths[2]
        // is oldest; setFileTime acts on an open file, hence the ReadWrite open.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-600 * (i + 1)),
                                     QFileDevice::FileModificationTime));
    }
    // A file without the .jobfile ending, which must not be listed.
    TxtUtil::WriteAll(OSUtil::JoinPath(Workspace::JobFilesDir(), "notes.txt"), "not a job");
    EXPECT_EQ(JobFile::ListJobFiles(), (std::vector<std::string>{paths[2], paths[1], paths[0]}));
}

}  // namespace
