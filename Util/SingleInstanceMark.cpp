#include "Util/SingleInstanceMark.h"

SingleInstanceMark::SingleInstanceMark()
    : startupLock_("Tranzio", 1, QSystemSemaphore::Open), mark_("TranzioObject") {}

SingleInstanceMark::~SingleInstanceMark() { ReleaseStartupLock(); }

bool SingleInstanceMark::Claim() {
    locked_ = startupLock_.acquire();
    // A segment left behind by an instance that was killed has no attachments; attaching
    // and detaching once removes it, while a live instance's segment stays.
    if (mark_.attach()) {
        mark_.detach();
    }
    return mark_.create(1, QSharedMemory::ReadWrite);
}

void SingleInstanceMark::ReleaseStartupLock() {
    if (locked_) {
        startupLock_.release();
        locked_ = false;
    }
}
