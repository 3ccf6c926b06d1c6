#pragma once

#include <QSharedMemory>
#include <QSystemSemaphore>

// Marks the one running instance of the program with a one-byte shared-memory segment. A
// system semaphore serialises the check between instances started at the same moment.
class SingleInstanceMark final {
public:
    SingleInstanceMark();
    ~SingleInstanceMark();
    Q_DISABLE_COPY_MOVE(SingleInstanceMark)

    // Takes the start-up lock and tries to create the mark; the lock stays taken until
    // ReleaseStartupLock. True when this process is now the running instance.
    bool Claim();
    void ReleaseStartupLock();

private:
    QSystemSemaphore startupLock_;
    QSharedMemory mark_;
    bool locked_ = false;
};
