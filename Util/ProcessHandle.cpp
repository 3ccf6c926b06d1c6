/*
 * Holds a handle bound to one process, taken in the constructor and released in the destructor: a
 * process handle with terminate rights on Windows and a pidfd on Linux. Kill signals through that
 * handle rather than the raw id, so a reused id cannot reach another process.
 */
#include "Util/ProcessHandle.h"

#include <iostream>

#include "Util/LogUtil.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

ProcessHandle::ProcessHandle(int pid) : pid_(pid) {
    if (pid <= 0) {
        return;
    }
#ifdef _WIN32
    handle_ = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
#else
    // pidfd_open fails when the kernel lacks it or the process is gone. fd_ then stays negative,
    // and Kill only prints.
    fd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd_ < 0) {
        LogUtil::Info("Error,ProcessHandle, no process handle for pid " + std::to_string(pid) +
                      ", a stop waits for the process's next output");
    }
#endif
}

ProcessHandle::~ProcessHandle() {
#ifdef _WIN32
    if (handle_ != nullptr) {
        CloseHandle(handle_);
    }
#else
    if (fd_ >= 0) {
        ::close(fd_);
    }
#endif
}

void ProcessHandle::Kill() {
#ifdef _WIN32
    // The command line is printed even when no handle could be opened.
    std::cout << "cmd:TASKKILL /PID " << pid_ << " /F" << std::endl;
    if (handle_ != nullptr) {
        TerminateProcess(handle_, 1);
    }
#else
    std::cout << "cmd:kill -9 " << pid_ << std::endl;
    if (fd_ >= 0) {
        ::syscall(SYS_pidfd_send_signal, fd_, SIGKILL, nullptr, 0);
    }
#endif
}
