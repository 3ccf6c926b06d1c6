/*
 * Tests TxtUtil's text files. WriteAll puts a UTF-8 byte order mark first and replaces the file
 * without leaving other files behind. ReadAll drops that mark only when it is present and stops at
 * the first NUL, and CreateLineFile cuts a file down to a single newline. The raw helpers read and
 * write bytes directly, so the tests can see and plant exact content.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Util/TxtUtil.h"

namespace {

// Reads the file's exact bytes, mark included, without going through TxtUtil.
QByteArray RawBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void WriteRaw(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

class TxtUtilTest : public ::testing::Test {
protected:
    // Builds a path inside the fixture's temporary folder, which is removed together with the
    // fixture.
    std::string Path(const char* name) const { return (folder.path() + "/" + name).toStdString(); }
    QTemporaryDir folder;
};

TEST_F(TxtUtilTest, WriteThenReadGivesTheSameText) {
    const std::string path = Path("a.txt");
    // Mixed LF and CRLF line ends check that no line-end conversion happens in either direction.
    const std::string text = "{\n    \"键\": \"值\"\r\n}";
    ASSERT_TRUE(TxtUtil::WriteAll(path, text));
    EXPECT_EQ(RawBytes(path), QByteArray("\xEF\xBB\xBF") + QByteArray::fromStdString(text));
    EXPECT_EQ(TxtUtil::ReadAll(path), text);
}

TEST_F(TxtUtilTest, WriteReplacesTheWholeFileAndLeavesNoTemporaryFiles) {
    const std::string path = Path("b.txt");
    TxtUtil::WriteAll(path, std::string(5000, 'x'));
    TxtUtil::WriteAll(path, "short");
    EXPECT_EQ(TxtUtil::ReadAll(path), "short");
    // Only b.txt may remain, so any temporary file used while writing must be gone.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"b.txt"});
}

TEST_F(TxtUtilTest, TextStopsAtTheFirstNul) {
    const std::string path = Path("nul.txt");
    // Both writing and reading cut the text at the NUL: ab\0cd is stored as ab, and xy\0z reads
    // back as xy.
    TxtUtil::WriteAll(path, std::string("ab\0cd", 5));
    EXPECT_EQ(RawBytes(path), QByteArray("\xEF\xBB\xBF" "ab"));
    WriteRaw(path, QByteArray("\xEF\xBB\xBF" "xy\0z", 7));
    EXPECT_EQ(TxtUtil::ReadAll(path), "xy");
}

TEST_F(TxtUtilTest, ReadDropsTheByteOrderMarkOnlyWhenThere) {
    const std::string path = Path("nobom.txt");
    WriteRaw(path, "{\"a\": \"b\"}");
    EXPECT_EQ(TxtUtil::ReadAll(path), "{\"a\": \"b\"}");
    WriteRaw(path, "ab");
    EXPECT_EQ(TxtUtil::ReadAll(path), "ab");
    WriteRaw(path, "\xEF\xBB\xBF");
    // A file holding only the mark reads as empty, the same as a missing file.
    EXPECT_EQ(TxtUtil::ReadAll(path), "");
    EXPECT_EQ(TxtUtil::ReadAll(Path("missing.txt")), "");
}

TEST_F(TxtUtilTest, UnwritableFolderIsReportedByResultOnly) {
    // WriteAll reports failure through its result only, while CreateLineFile prints a message to
    // standard output instead.
    EXPECT_FALSE(TxtUtil::WriteAll(Path("no/such/folder/x.txt"), "x"));
    testing::internal::CaptureStdout();
    TxtUtil::CreateLineFile(Path("no/such/folder/y.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Open file failed:" + Path("no/such/folder/y.txt") + "\n");
}

TEST_F(TxtUtilTest, LineFileHoldsOneLineBreak) {
    const std::string path = Path("line.txt");
    WriteRaw(path, "old content");
    TxtUtil::CreateLineFile(path);
    EXPECT_EQ(RawBytes(path), QByteArray("\n"));
}

}  // namespace
