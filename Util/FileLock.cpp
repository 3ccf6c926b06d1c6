/*
 * Holds an advisory lock on a file through a handle that is opened lazily on the first acquire:
 * flock on POSIX, LockFileEx on Windows. The lock lives exactly as long as the handle, so Unlock
 * and the destructor release it by closing. While locked, the holder can replace the file's text,
 * and ReadText returns at most its first 4096 bytes.
 */
#include "Util/FileLock.h"

#ifdef _WIN32
#include <windows.h>

#include <QString>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

FileLock::FileLock(std::string path, bool create) : path_(std::move(path)), create_(create) {}

FileLock::~FileLock() { Unlock(); }

bool FileLock::IsLocked() const { return locked_; }

bool FileLock::TryLock(bool exclusive) { return Acquire(exclusive, false); }

bool FileLock::Lock() { return Acquire(true, true); }

#ifdef _WIN32

bool FileLock::Open() {
    const std::wstring wide = QString::fromStdString(path_).toStdWString();
    handle_ = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          create_ ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        handle_ = nullptr;
    }
    return handle_ != nullptr;
}

bool FileLock::Acquire(bool exclusive, bool wait) {
    // Acquiring again while already locked returns true without another call, so a shared lock is
    // never upgraded to exclusive.
    if (locked_) {
        return true;
    }
    if (handle_ == nullptr && !Open()) {
        return false;
    }
    OVERLAPPED whole = {};
    const DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) |
                        (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    // Both length halves at MAXDWORD cover the whole file. Without LOCKFILE_FAIL_IMMEDIATELY the
    // call blocks until the lock is granted.
    locked_ = LockFileEx(handle_, flags, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    if (!locked_) {
        // A failed attempt closes the handle, so the next attempt opens the file afresh.
        Unlock();
    }
    return locked_;
}

void FileLock::Unlock() {
    if (handle_ != nullptr) {
        CloseHandle(handle_);  // closing releases the lock
        handle_ = nullptr;
    }
    locked_ = false;
}

// On Windows the path is taken to still name the locked file whenever the lock is held.
bool FileLock::StillAtPath() const { return locked_; }

bool FileLock::WriteText(const std::string& text) {
    if (!locked_) {
        return false;
    }
    DWORD written = 0;
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    return WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size() && SetEndOfFile(handle_);
}

std::string FileLock::ReadText() const {
    std::string text(4096, '\0');
    DWORD read = 0;
    SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    if (handle_ == nullptr ||
        !ReadFile(handle_, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) {
        return "";
    }
    text.resize(read);
    return text;
}

#else

bool FileLock::Open() {
    // Close-on-exec: a child (the encoder) must never keep the lock alive.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | (create_ ? O_CREAT : 0), 0644);
    return fd_ >= 0;
}

bool FileLock::Acquire(bool exclusive, bool wait) {
    if (locked_) {
        return true;
    }
    if (fd_ < 0 && !Open()) {
        return false;
    }
    const int operation = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int result = 0;
    do {
        result = ::flock(fd_, operation);
    } while (result != 0 && errno == EINTR);
    locked_ = result == 0;
    if (!locked_) {
        Unlock();
    }
    return locked_;
}

void FileLock::Unlock() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing releases the lock
        fd_ = -1;
    }
    locked_ = false;
}

bool FileLock::StillAtPath() const {
    struct stat held = {};
    struct stat named = {};
    // Comparing device and inode tells whether the path was deleted or replaced since the lock was
    // taken. In that case the lock no longer guards what the path names.
    return locked_ && ::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool FileLock::WriteText(const std::string& text) {
    if (!locked_) {
        return false;
    }
    // Written first, cut to length after: a reader never finds the file empty meanwhile.
    return ::pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) &&
           ::ftruncate(fd_, static_cast<off_t>(text.size())) == 0;
}

std::string FileLock::ReadText() const {
    if (fd_ < 0) {
        return "";
    }
    std::string text(4096, '\0');
    const ssize_t count = ::pread(fd_, text.data(), text.size(), 0);
    // A read error gives a negative count and so an empty text, the same as an empty file.
    text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return text;
}

#endif
