/*
 * Tests VideoFiles in three areas. It checks case-insensitive recognition of video endings and the
 * name patterns offered to file dialogs. It also checks listing the videos of a folder or of its
 * whole tree by name, without following folder links.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "Util/VideoFiles.h"

namespace {

namespace fs = std::filesystem;

TEST(VideoFilesExtension, AnyCaseOfAKnownEnding) {
    // Only the final ending counts. x.tar.mkv is a video. x.mp4.part, a folder named v.mp4, a bare
    // mp4 and .mp4x are not.
    const struct {
        const char* path;
        bool video;
    } cases[] = {
        {"/v/a.mp4", true},       {"/v/A.MP4", true},  {"/v/clip.Mts", true},
        {"/v/x.webm", true},      {"/v/x.m2t", true},  {"/v/x.mxf", true},
        {"/v/x.VOB", true},       {"/v/x.ogv", true},  {"/v/x.tar.mkv", true},
        {"/v/notes.txt", false},  {"/v/mp4", false},   {"/v.mp4/readme", false},
        {"/v/x.mp4.part", false}, {"/v/.mp4x", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VideoFiles::HasVideoExtension(c.path), c.video) << c.path;
    }
    const std::string patterns = VideoFiles::NamePatterns();
    // Each pattern is searched with its trailing space where it has one, so it must appear as a
    // whole entry. Both lower and upper case must be present.
    for (const char* pattern : {"*.avi ", "*.webm ", "*.mts ", "*.MTS ", "*.OGV"}) {
        EXPECT_NE(patterns.find(pattern), std::string::npos) << pattern;
    }
}

TEST(VideoFilesList, TheFolderOrItsTreeByName) {
    QTemporaryDir temp;
    const fs::path root = temp.path().toStdString();
    for (const char* name : {"b.mp4", "A.MKV", "notes.txt", "sub/c.webm", "sub/deep/d.mts",
                             "sub/e.doc", "folder.mp4/f.avi"}) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << "x";
    }
    // If List followed this link to sub, c.webm and d.mts would be listed a second time.
    fs::create_directory_symlink(root / "sub", root / "link");
    const auto under = [&root](std::vector<std::string> names) {
        for (std::string& name : names) {
            name = (root / name).string();
        }
        return names;
    };
    // Without subfolders only the two top-level videos are listed, so notes.txt and the folder
    // named folder.mp4 are skipped.
    EXPECT_EQ(VideoFiles::List(root.string(), false), under({"A.MKV", "b.mp4"}));
    // A link to a folder is not followed: its files are listed once, where they are.
    EXPECT_EQ(VideoFiles::List(root.string(), true),
              under({"A.MKV", "b.mp4", "folder.mp4/f.avi", "sub/c.webm", "sub/deep/d.mts"}));
    EXPECT_TRUE(VideoFiles::HasSubfolders(root.string()));
    EXPECT_FALSE(VideoFiles::HasSubfolders((root / "sub/deep").string()));
    // A missing folder gives an empty list and no subfolders, rather than an error.
    EXPECT_TRUE(VideoFiles::List((root / "missing").string(), true).empty());
    EXPECT_FALSE(VideoFiles::HasSubfolders((root / "missing").string()));
}

}  // namespace
