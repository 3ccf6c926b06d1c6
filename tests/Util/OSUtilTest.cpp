/*
 * Covers OSUtil's path and file helpers, output-name generation, size text, MD5 digests, UUIDs,
 * CPU load sampling, process killing, machine shutdown and the app folder. Paths are built with
 * Platform::PathSeparator so the expected strings match the platform. Several helpers report
 * through standard output, which the tests capture and compare exactly. Shutdown is checked both
 * through an injected action and through a script named by an environment variable.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <climits>
#include <thread>
#include <regex>
#include <set>
#include <signal.h>

#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "Util/Platform.h"
#include "support/TestEnvironment.h"

namespace {

const std::string& Sep() { return Platform::PathSeparator(); }

// Joins pieces with the separator. A leading empty piece yields a leading separator, so P({"",
// "out"}) is an absolute path such as /out.
std::string P(std::initializer_list<std::string> pieces) {
    std::string path;
    for (const std::string& piece : pieces) {
        path += (path.empty() ? "" : Sep()) + piece;
    }
    return path;
}

// Opening for writing creates an empty file, and the QFile closes it when it goes out of scope.
void Touch(const std::string& path) {
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
}

TEST(OSUtilPaths, JoinCollapsesOnlyTheFirstDoubledSeparator) {
    EXPECT_EQ(OSUtil::JoinPath(P({"", "out"}), "x.mp4"), P({"", "out", "x.mp4"}));
    EXPECT_EQ(OSUtil::JoinPath(P({"", "out"}) + Sep(), "x.mp4"), P({"", "out", "x.mp4"}));
    // Of three separators in a row only the first pair is collapsed.
    EXPECT_EQ(OSUtil::JoinPath(P({"", "out"}) + Sep() + Sep(), "x.mp4"),
              P({"", "out"}) + Sep() + Sep() + "x.mp4");
}

TEST(OSUtilPaths, SplittingAtTheLastSeparator) {
    const std::string path = P({"", "a", "b.mkv"});
    EXPECT_EQ(OSUtil::GetFileName(path), "b.mkv");
    EXPECT_EQ(OSUtil::GetFileName("b.mkv"), "b.mkv");
    EXPECT_EQ(OSUtil::GetParentDir(path), P({"", "a"}));
    // With no separator there is no parent, and the input comes back unchanged.
    EXPECT_EQ(OSUtil::GetParentDir("b.mkv"), "b.mkv");
    EXPECT_EQ(OSUtil::GetFileNameWithoutExt("a.b.mkv"), "a.b");
    EXPECT_EQ(OSUtil::GetFileNameWithoutExt("noext"), "noext");
    EXPECT_EQ(OSUtil::AddOutputSuffix("clip.avi"), "clip_output.avi");
    EXPECT_EQ(OSUtil::AddOutputSuffix("noext"), "noext_output");
}

TEST(OSUtilFiles, ExistsRemoveAndMakePath) {
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();
    const std::string nested = OSUtil::JoinPath(root, P({"x", "y", "中文"}));
    EXPECT_FALSE(OSUtil::FileExists(nested));
    EXPECT_TRUE(OSUtil::MakePath(nested));
    EXPECT_TRUE(OSUtil::FileExists(nested));  // a folder counts
    EXPECT_TRUE(OSUtil::MakePath(nested));    // already there

    const std::string file = OSUtil::JoinPath(nested, "f.txt");
    Touch(file);
    EXPECT_TRUE(OSUtil::FileExists(file));
    EXPECT_TRUE(OSUtil::RemoveFile(file));
    EXPECT_FALSE(OSUtil::FileExists(file));
    EXPECT_FALSE(OSUtil::RemoveFile(file));
}

TEST(OSUtilFiles, UniqueOutputPathTakesTheFirstFreeName) {
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    // Output names always end in .mp4, whatever the input extension, and the first free candidate
    // is taken: base_output, then base_output_2, then base_output_3. movie.avi reaches _3 because
    // the check is on the output name, which movie.mkv already used twice. other.mp4 starts again
    // at the plain name.
    EXPECT_EQ(OSUtil::GetUniqueOutputPath(dir, "movie.mkv"),
              OSUtil::JoinPath(dir, "movie_output.mp4"));
    Touch(OSUtil::JoinPath(dir, "movie_output.mp4"));
    EXPECT_EQ(OSUtil::GetUniqueOutputPath(dir, "movie.mkv"),
              OSUtil::JoinPath(dir, "movie_output_2.mp4"));
    Touch(OSUtil::JoinPath(dir, "movie_output_2.mp4"));
    EXPECT_EQ(OSUtil::GetUniqueOutputPath(dir, "movie.avi"),
              OSUtil::JoinPath(dir, "movie_output_3.mp4"));
    EXPECT_EQ(OSUtil::GetUniqueOutputPath(dir, "other.mp4"),
              OSUtil::JoinPath(dir, "other_output.mp4"));
}

TEST(OSUtilFiles, UniqueOutputPathGivesTheLastCandidateWhenAllAreTaken) {
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    Touch(OSUtil::JoinPath(dir, "m_output.mp4"));
    // Fills base_output and _2 through _9998, so every candidate is taken. The call then hands
    // back the last one, m_output_9998.mp4, even though it exists.
    for (int n = 2; n <= 9998; ++n) {
        Touch(OSUtil::JoinPath(dir, "m_output_" + std::to_string(n) + ".mp4"));
    }
    EXPECT_EQ(OSUtil::GetUniqueOutputPath(dir, "m.mov"), OSUtil::JoinPath(dir, "m_output_9998.mp4"));
}

TEST(OSUtilFiles, LongNamesAreShortenedOnACharacterBoundary) {
    // 250 bytes of name: "中" is three bytes, so a cut at a fixed byte count would split one.
    std::string base;
    // 82 copies of the three-byte character give 246 bytes; with .mkv the name is 250 bytes.
    while (base.size() < 246) {
        base += "中";
    }
    // n = 1, 2 and 9998 give suffixes of different lengths (_output, _output_2, _output_9998), so
    // the cut must adapt to each. The UTF-8 round trip through QString only returns the same bytes
    // when no character was split. What remains before _output must be a prefix of the original
    // base.
    for (const int n : {1, 2, 9998}) {
        const std::string name = OSUtil::GetFileName(OSUtil::OutputCandidate("/out", base + ".mkv", n));
        EXPECT_LE(name.size(), OSUtil::kLongestOutputName);
        EXPECT_TRUE(QString::fromStdString(name).toStdString() == name) << "valid UTF-8";
        EXPECT_TRUE(StringUtil::StartsWith(base, name.substr(0, name.find("_output"))));
    }
    // Short names are left whole.
    EXPECT_EQ(OSUtil::OutputCandidate("/out", "short.mkv", 2), "/out/short_output_2.mp4");
}

struct SizeCase {
    std::int64_t bytes;
    std::string text;
};

class OSUtilFileSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OSUtilFileSize, FriendlyText) {
    EXPECT_EQ(OSUtil::FileSizeFriendly(GetParam().bytes), GetParam().text);
}

// Sizes below 1024 print as bytes. Larger ones divide by 1024 per unit and keep two decimals cut,
// not rounded: 1048575 / 1024 = 1023.999... shows as 1023.99KB rather than 1024.00KB, and 1536
// gives 1.50KB. TB is the largest unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, OSUtilFileSize,
    ::testing::Values(SizeCase{0, "0B"}, SizeCase{512, "512B"}, SizeCase{1023, "1023B"},
                      SizeCase{1024, "1.00KB"}, SizeCase{1536, "1.50KB"},
                      SizeCase{1048575, "1023.99KB"}, SizeCase{1048576, "1.00MB"},
                      SizeCase{5LL << 30, "5.00GB"}, SizeCase{(1LL << 40) - 1, "1023.99GB"},
                      SizeCase{1LL << 40, "1.00TB"}, SizeCase{(1LL << 50) - 1, "1023.99TB"}));

TEST(OSUtilFileSize, TooLargeIsAnErrorLine) {
    testing::internal::CaptureStdout();
    // At 1 << 50 bytes, which is 1024 TB, the result is empty and the only output is this error
    // line.
    EXPECT_EQ(OSUtil::FileSizeFriendly(1LL << 50), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error,FileSizeFriendly,file_size big than 1024TB, not supported now\n");
}

TEST(OSUtilDigest, Md5OfStringsAndFiles) {
    EXPECT_EQ(OSUtil::GetStringMd5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(OSUtil::GetStringMd5("abc"), "900150983CD24FB0D6963F7D28E17F72");

    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/blob.bin";
    std::string content;
    for (int i = 0; i < 3000; ++i) {
        content.push_back(static_cast<char>(i * 7));  // crosses block borders, holds NULs
    }
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write(content.data(), static_cast<qint64>(content.size()));
    file.close();
    EXPECT_EQ(OSUtil::GetFileMd5(path), OSUtil::GetStringMd5(content));
    // A missing file is expected to give the same digest text as the empty string above.
    EXPECT_EQ(OSUtil::GetFileMd5(path + ".missing"), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(OSUtilUuid, LowerCaseWithoutBracesAndUnique) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = OSUtil::CreateUuidString();
        // Lowercase hex in 8-4-4-4-12 groups with no braces; the set then shows all 100 ids are
        // different.
        EXPECT_TRUE(std::regex_match(
            id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
            << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(OSUtilCpu, LoadFollowsABusyCore) {
    const int idleLoad = OSUtil::GetCpuUsagePercent(200);
    EXPECT_GE(idleLoad, 0);
    EXPECT_LE(idleLoad, 100);

    std::atomic<bool> spin{true};
    std::thread busy([&spin] {
        while (spin.load(std::memory_order_relaxed)) {
        }
    });
    const int busyLoad = OSUtil::GetCpuUsagePercent(300);
    spin = false;
    busy.join();
    // One of at most a few cores fully busy shows clearly.
    EXPECT_GE(busyLoad, 100 / std::max(1u, std::thread::hardware_concurrency()) / 2);
    EXPECT_LE(busyLoad, 100);
}

TEST(OSUtilProcess, KillEndsTheNamedProcessOnly) {
    QProcess child;
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted());
    const int pid = static_cast<int>(child.processId());

    testing::internal::CaptureStdout();
    // KillProcessByPid prints the command it runs. The child must then end within 5000 ms with
    // CrashExit, as a process killed by a signal does.
    OSUtil::KillProcessByPid(pid);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "cmd:kill -9 " + std::to_string(pid) + "\n");
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

TEST(OSUtilShutdown, RunsTheInjectedActionOnce) {
    int calls = 0;
    Platform::SetPowerOffAction([&calls] { ++calls; });
    testing::internal::CaptureStdout();
    OSUtil::ShutdownMachineNow();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "OSUtil::ShutdownMachineNow, shutdown machien now!\n");
    EXPECT_EQ(calls, 1);
    // The action is cleared so later shutdown calls do not reach this lambda, whose captured
    // counter will no longer exist.
    Platform::SetPowerOffAction(nullptr);
}

TEST(OSUtilShutdown, EnvironmentStandInReplacesTheRealCommand) {
    const QString marker = TestEnvironment::Folder() + "/poweroff-called";
    const QString script = TestEnvironment::Folder() + "/fake-poweroff.sh";
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script appends one line "called" to the marker each time it runs.
    file.write(("#!/bin/sh\necho called >> '" + marker + "'\n").toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QByteArray previous = qgetenv("TRANZIO_POWEROFF_COMMAND");
    qputenv("TRANZIO_POWEROFF_COMMAND", script.toUtf8());
    testing::internal::CaptureStdout();
    OSUtil::ShutdownMachineNow();
    testing::internal::GetCapturedStdout();
    // The previous value is put back so later tests see the environment unchanged.
    qputenv("TRANZIO_POWEROFF_COMMAND", previous);

    QFile called(marker);
    ASSERT_TRUE(called.open(QIODevice::ReadOnly));
    // Exactly one line means the command named by the variable ran once.
    EXPECT_EQ(called.readAll(), QByteArray("called\n"));
}

TEST(OSUtilApp, AppDirIsTheFolderOfTheTestProgram) {
    const std::string dir = OSUtil::GetAppDirPath();
    EXPECT_TRUE(OSUtil::FileExists(OSUtil::JoinPath(dir, "OSUtilTest")));
    // The returned folder has no trailing separator.
    EXPECT_NE(dir.back(), Sep().back());
}

}  // namespace
