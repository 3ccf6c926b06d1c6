#pragma once

#include <string>

// A hold on one child process that stays tied to that process: once the process has ended
// and been reaped, Kill does nothing, even if the system has given its id to another
// process meanwhile. Open it while the child cannot have been reaped yet (right after start,
// on the thread that owns the child).
class ProcessHandle final {
public:
    explicit ProcessHandle(int pid);
    ~ProcessHandle();
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    int Pid() const { return pid_; }
    // Forced termination (not of the process's children). Prints "cmd:" and the command it
    // stands for, as OSUtil::KillProcessByPid does.
    void Kill();

private:
    int pid_;
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
