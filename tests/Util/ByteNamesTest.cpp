/*
 * Tests ByteNames with file names containing bytes that are not valid UTF-8. ForTool must return a
 * UTF-8 path that reaches the same file and keeps its ending, and it makes a link when needed.
 * FromShown must map a displayed name, where such bytes show as U+FFFD, back to the real byte
 * path, or report that the name is ambiguous. Each test works in its own folder, named after the
 * test, which is emptied before and after the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Util/ByteNames.h"
#include "Util/StringUtil.h"
#include "support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

const std::string kLookAlike = "\xEF\xBF\xBD";  // U+FFFD, how "\xff" shows as text

class ByteNamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test name keeps cases from seeing each other's files. remove_all clears
        // anything left by an earlier run that stopped early.
        folder_ = TestEnvironment::Folder().toStdString() + "/" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    // QTemporaryDir cannot remove names that are not UTF-8.
    void TearDown() override { fs::remove_all(folder_); }

    // The name's bytes go to the file system unchanged. The content is a marker showing which file
    // a path actually reaches.
    std::string Make(const std::string& name, const std::string& content) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Reads the whole file as bytes; a path that cannot be opened gives "".
    static std::string Content(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    std::string folder_;
};

TEST_F(ByteNamesTest, ToolsGetTextThatLeadsToTheSameFile) {
    const std::string plain = Make("plain 中文.mp4", "plain");
    EXPECT_EQ(ByteNames::ForTool(plain), plain);

    const std::string bytes = Make("holiday\xff.mp4", "bytes");
    // A file named the way the bad byte is displayed. A ForTool that merely replaced the byte
    // would read "look-alike" here instead of "bytes".
    Make("holiday" + kLookAlike + ".mp4", "look-alike");
    const std::string forTool = ByteNames::ForTool(bytes);
    EXPECT_TRUE(StringUtil::IsValidUtf8(forTool));
    EXPECT_TRUE(forTool.size() > 4 && forTool.compare(forTool.size() - 4, 4, ".mp4") == 0)
        << "the ending picks the format";
    EXPECT_EQ(Content(forTool), "bytes");
    // Asking again must give the same path, not make a second link.
    EXPECT_EQ(ByteNames::ForTool(bytes), forTool) << "one link per file";

    // A link removed meanwhile (or never made) is made again at the next use.
    fs::remove(forTool);
    EXPECT_EQ(Content(ByteNames::ForTool(bytes)), "bytes");
}

// A bad byte in a folder name, and a relative path read against the current folder, must also lead
// to the right file.
TEST_F(ByteNamesTest, RelativeNamesAndNamesInFoldersThatAreNotUtf8) {
    const std::string folder = folder_ + "/dir\xfe";
    fs::create_directories(folder);
    std::ofstream(folder + "/clip\xff.mkv", std::ios::binary) << "in folder";
    EXPECT_EQ(Content(ByteNames::ForTool(folder + "/clip\xff.mkv")), "in folder");

    const fs::path before = fs::current_path();
    fs::current_path(folder);
    EXPECT_EQ(Content(ByteNames::ForTool("clip\xff.mkv")), "in folder");
    // The current folder is process-wide, so it is restored for the tests that follow.
    fs::current_path(before);
}

TEST_F(ByteNamesTest, ShownNamesFindTheirFileOrSayTheyAreAmbiguous) {
    const std::string bytes = Make("only\xff.mp4", "bytes");
    const std::string shown = folder_ + "/only" + kLookAlike + ".mp4";
    // Only one file matches the displayed name here, so it resolves to the real byte name.
    ByteNames::Resolved resolved = ByteNames::FromShown(shown);
    EXPECT_FALSE(resolved.ambiguous);
    EXPECT_EQ(resolved.path, bytes);

    // The same through a folder whose name is not UTF-8 either.
    fs::create_directories(folder_ + "/d\xfe");
    const std::string deep = Make("d\xfe/x\xff.mp4", "deep");
    resolved = ByteNames::FromShown(folder_ + "/d" + kLookAlike + "/x" + kLookAlike + ".mp4");
    EXPECT_EQ(resolved.path, deep);

    // Two names that show alike: neither may be taken for the other.
    Make("twin\xff.mp4", "bytes");
    Make("twin" + kLookAlike + ".mp4", "look-alike");
    // Both "twin" files match the displayed name, so FromShown must refuse to choose and report
    // ambiguous instead.
    resolved = ByteNames::FromShown(folder_ + "/twin" + kLookAlike + ".mp4");
    EXPECT_TRUE(resolved.ambiguous);

    // Plain names, and names that match nothing, stay as they are.
    EXPECT_EQ(ByteNames::FromShown(folder_ + "/plain.mp4").path, folder_ + "/plain.mp4");
    const std::string nothing = folder_ + "/none" + kLookAlike + ".mp4";
    // A displayed name that matches no file comes back unchanged and is not flagged as ambiguous.
    EXPECT_EQ(ByteNames::FromShown(nothing).path, nothing);
    EXPECT_FALSE(ByteNames::FromShown(nothing).ambiguous);
}

}  // namespace
