/*
 * Checks that MediaInfo::GetMediaInfo keeps one FFprobeUtil record per path string in a cache
 * shared by all callers. A file probed once keeps its record after removal, and a file replaced by
 * different content is probed again. Failed probes are stored too, and eight threads reading two
 * paths get matching records.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <thread>

#include "Util/FFprobeUtil.h"
#include "Util/MediaInfo.h"
#include "support/MediaFactory.h"

namespace {

TEST(MediaInfoTest, EachPathIsProbedOnce) {
    const std::string path = MediaFactory::CopyAs("av.mp4", "cached.mp4");
    const MediaInfoRecord first = MediaInfo::GetMediaInfo(path);
    EXPECT_EQ(first.at("HasVideo"), "true");
    // Once probed, the record no longer depends on the file.
    QFile::remove(QString::fromStdString(path));
    EXPECT_EQ(MediaInfo::GetMediaInfo(path), first);
    // Probing directly now finds nothing, which shows the previous call was served from the cache.
    EXPECT_EQ(FFprobeUtil::GetMediaInfo(path).at("HasVideo"), "false");
}

TEST(MediaInfoTest, AFileReplacedSinceItWasProbedIsProbedAgain) {
    const std::string path = MediaFactory::CopyAs("av.mp4", "replaced.mp4");
    // The first clip's duration starts with 0.5. After the swap the record must show the longer
    // clip, starting with 4, not the cached value.
    EXPECT_EQ(MediaInfo::GetMediaInfo(path).at("OverallDuration").substr(0, 3), "0.5");
    // Another clip now has the name: a longer one.
    QFile::remove(QString::fromStdString(path));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(MediaFactory::Make("faststart.mp4")),
                            QString::fromStdString(path)));
    EXPECT_EQ(MediaInfo::GetMediaInfo(path).at("OverallDuration").substr(0, 1), "4");
}

TEST(MediaInfoTest, MissesAreCachedToo) {
    const std::string path = "/no/such/clip.mp4";
    EXPECT_EQ(MediaInfo::GetMediaInfo(path).at("IsMediaFile"), "false");
    // The cache is read directly, so its mutex is held as any other caller would hold it.
    std::lock_guard<std::mutex> lock(MediaInfo::CacheMutex());
    EXPECT_EQ(MediaInfo::Cache().count(path), 1u);
}

TEST(MediaInfoTest, PathsAreComparedByteForByte) {
    const std::string path = MediaFactory::Make("av.mp4");
    EXPECT_EQ(MediaInfo::GetMediaInfo(path).at("MediaFileName"), path);
    const std::string sameFileOtherText = "/" + path;  // "//..." names the same file
    // The cache key is the text itself, so the second spelling gets its own entry and keeps its
    // own MediaFileName.
    EXPECT_EQ(MediaInfo::GetMediaInfo(sameFileOtherText).at("MediaFileName"), sameFileOtherText);
}

TEST(MediaInfoTest, ManyThreadsShareTheCache) {
    const std::string a = MediaFactory::Make("av.mp4");
    const std::string b = MediaFactory::Make("audio.m4a");
    std::vector<std::thread> threads;
    std::vector<MediaInfoRecord> records(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] { records[i] = MediaInfo::GetMediaInfo(i % 2 ? a : b); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < 8; ++i) {
        // Odd threads asked for a and even ones for b, so each record must equal the one from
        // thread 1 or thread 0.
        EXPECT_EQ(records[i], records[i % 2]);
        EXPECT_EQ(records[i].at("MediaFileName"), i % 2 ? a : b);
    }
}

}  // namespace
