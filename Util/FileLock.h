#pragma once

#include <string>

// An advisory lock on one file, held through an open descriptor of this process: the
// system drops it when the descriptor closes or the process dies, however it dies. Two
// FileLock objects conflict even inside one process. Not thread-safe; callers guard it.
class FileLock final {
public:
    // create: the file is made when missing (else a missing file cannot be locked).
    explicit FileLock(std::string path, bool create = true);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock without waiting; false when another holder has it or the file cannot
    // be opened. A shared lock lets other shared holders in.
    bool TryLock(bool exclusive = true);
    // Takes the exclusive lock, waiting for it; false when the file cannot be opened.
    bool Lock();
    void Unlock();
    bool IsLocked() const;
    // While locked: the path still names the locked file (nobody removed or replaced it).
    bool StillAtPath() const;
    // While locked: replaces the file's content / reads it back.
    bool WriteText(const std::string& text);
    std::string ReadText() const;
    const std::string& Path() const { return path_; }

private:
    bool Open();
    bool Acquire(bool exclusive, bool wait);

    std::string path_;
    bool create_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
    bool locked_ = false;
};
