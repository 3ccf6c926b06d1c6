// A file is replaced whole or not at all: on a disk with no room left the old file stays
// exactly as it was and nothing else appears beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Util/AtomicFile.h"
#include "support/FileBytes.h"

namespace {

// Every name in folder, hidden ones included.
QStringList Names(const std::string& folder) {
    return QDir(QString::fromStdString(folder))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

// Bytes of every value (NUL included) in an order that shows a shifted or partial write.
std::string Pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed)) % 256);
    }
    return bytes;
}

mode_t PermissionsOf(const std::string& path) {
    struct stat info = {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

const std::string kOldBytes = Pattern(5000, 7);

TEST(AtomicFile, ReplacesTheWholeFileKeepingItsPermissions) {
    QTemporaryDir temp;
    const std::string folder = temp.path().toStdString();
    const std::string existing = folder + "/settings.json";
    WriteBytes(existing, kOldBytes);
    ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);

    const std::string shorter = Pattern(300, 1);
    ASSERT_TRUE(WriteFileAtomically(existing, shorter));
    EXPECT_EQ(ReadBytes(existing), shorter);
    EXPECT_EQ(PermissionsOf(existing), 0640u);

    const std::string fresh = folder + "/new.json";
    const std::string longer = Pattern(30000, 2);
    ASSERT_TRUE(WriteFileAtomically(fresh, longer));
    EXPECT_EQ(ReadBytes(fresh), longer);

    EXPECT_EQ(Names(folder), (QStringList{"new.json", "settings.json"}));
}

struct FullDiskCase {
    const char* name;
    bool existing;          // the target holds kOldBytes before the write
    std::size_t size;       // bytes written
    std::size_t roomLeft;   // free bytes on the disk at the write, fewer than size
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

// A 64 KB tmpfs mounted for the test (root only; skipped elsewhere), unmounted by a guard.
class AtomicFileOnAFullDisk : public ::testing::TestWithParam<FullDiskCase> {
protected:
    void SetUp() override {
        QDir().mkpath(QString::fromStdString(disk.folder));
        if (::mount("tmpfs", disk.folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        }
        disk.mounted = true;
    }

    // Fills the disk with one file, then frees roomLeft bytes of it (whole pages).
    void Fill(std::size_t roomLeft) const {
        const std::string filler = disk.folder + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        struct stat info = {};
        ::fstat(fd, &info);
        const off_t whole = info.st_size / 4096 * 4096;
        ASSERT_GE(whole, static_cast<off_t>(roomLeft));
        ::ftruncate(fd, whole - static_cast<off_t>(roomLeft));
        ::close(fd);
    }

    std::size_t FreeBytes() const {
        struct statvfs info = {};
        ::statvfs(disk.folder.c_str(), &info);
        return static_cast<std::size_t>(info.f_bavail) * info.f_frsize;
    }

    QTemporaryDir temp;
    struct Mount {
        std::string folder;
        bool mounted = false;
        ~Mount() {
            if (mounted) {
                ::umount2(folder.c_str(), MNT_DETACH);
            }
        }
    } disk{temp.path().toStdString() + "/disk"};  // unmounted before temp goes
};

TEST_P(AtomicFileOnAFullDisk, FailsAndLeavesTheFolderAsItWas) {
    const FullDiskCase& c = GetParam();
    const std::string target = disk.folder + "/settings.json";
    if (c.existing) {
        WriteBytes(target, kOldBytes);
        ASSERT_EQ(ReadBytes(target), kOldBytes);
    }
    Fill(c.roomLeft);
    ASSERT_GE(FreeBytes(), c.roomLeft);
    ASSERT_LT(FreeBytes(), c.size) << "the disk has room for the whole write";
    const QStringList before = Names(disk.folder);

    EXPECT_FALSE(WriteFileAtomically(target, Pattern(c.size, 3)));
    if (c.existing) {
        EXPECT_EQ(ReadBytes(target), kOldBytes);
    } else {
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
    }
    // No temporary file left behind, nothing new.
    EXPECT_EQ(Names(disk.folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicFileOnAFullDisk,
    ::testing::Values(FullDiskCase{"NewFileSmall", false, 300, 0},
                      FullDiskCase{"NewFileLarge", false, 30000, 0},
                      FullDiskCase{"ExistingFileSmall", true, 300, 0},
                      FullDiskCase{"ExistingFileLarge", true, 30000, 0},
                      // Room for the first pages only: the write stops part way.
                      FullDiskCase{"NewFileLargeWithSomeRoom", false, 30000, 8192},
                      FullDiskCase{"ExistingFileLargeWithSomeRoom", true, 30000, 8192}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
