#include "Util/SingleInstanceMark.h"

#ifdef Q_OS_WIN

#include <QSystemSemaphore>

SingleInstanceMark::SingleInstanceMark() : mark_("TranzioObject") {}

SingleInstanceMark::~SingleInstanceMark() = default;

bool SingleInstanceMark::Claim() {
    if (mark_.isAttached()) {
        return true;
    }
    // Serialises the look between instances started at the same moment.
    QSystemSemaphore startupLock("Tranzio", 1, QSystemSemaphore::Open);
    const bool locked = startupLock.acquire();
    const bool claimed = mark_.create(1, QSharedMemory::ReadWrite);
    if (locked) {
        startupLock.release();
    }
    return claimed;
}

#else

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

void Warn(const char* what, const std::string& path, int error) {
    qWarning("No single-instance mark (%s %s: %s); another window may start beside this one.",
             what, path.c_str(), std::strerror(error));
}

// The user's own folder for the mark, made 0700 when missing. Opened without following a
// link, and refused unless it is a folder of this user: the temporary folder is shared,
// and another user may have taken the name first. -1 (errno set) when refused.
int OpenPrivateFolder(const std::string& path, uid_t user) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    // Ours but open to others (made by hand, or under an old umask): narrowed first.
    if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool IsOwnRegularFile(int fd, uid_t user) {
    struct stat info = {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == user;
}

// The lock file inside the folder; close-on-exec, so that no child (the encoder) can keep
// the mark alive after the window died. Anything else under the name (a link, a file of
// another owner, left while the folder was open to others) is removed once and the file
// made anew. -1 (errno set) when that fails.
int OpenLockFile(int folder, const std::string& name, uid_t user) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd =
            ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && IsOwnRegularFile(fd, user)) {
            return fd;
        }
        const int error = fd >= 0 ? EPERM : errno;
        if (fd >= 0) {
            ::close(fd);
        }
        // ELOOP: a link under the name; EPERM: not our regular file.
        if ((error != ELOOP && error != EPERM) || ::unlinkat(folder, name.c_str(), 0) != 0) {
            errno = error;
            return -1;
        }
    }
    errno = EPERM;
    return -1;
}

}  // namespace

SingleInstanceMark::SingleInstanceMark() = default;

SingleInstanceMark::~SingleInstanceMark() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing drops the lock
    }
}

bool SingleInstanceMark::Claim() {
    if (fd_ >= 0) {
        return true;
    }
    const uid_t user = ::geteuid();
    const std::string id = std::to_string(user);
    const std::string folderPath =
        QFile::encodeName(QDir::tempPath()).toStdString() + "/Tranzio-" + id;
    const int folder = OpenPrivateFolder(folderPath, user);
    if (folder < 0) {
        Warn("folder", folderPath, errno);
        return true;
    }
    const std::string name = "TranzioObject-" + id;
    const int fd = OpenLockFile(folder, name, user);
    const int openError = errno;
    ::close(folder);
    if (fd < 0) {
        Warn("file", folderPath + "/" + name, openError);
        return true;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        fd_ = fd;
        return true;
    }
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
        return false;  // held by a live instance of this user
    }
    Warn("lock", folderPath + "/" + name, error);
    return true;
}

#endif
