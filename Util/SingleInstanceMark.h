#pragma once

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSharedMemory>
#endif

// Marks the one running instance of the program of each user. Other users' instances never
// count.
//
// Windows: a one-byte shared-memory segment; its name lives in the user's session and the
// system frees it with the last handle.
// Elsewhere: an flock()ed file "TranzioObject-<uid>" in the folder "Tranzio-<uid>" of the
// temporary folder, made 0700 and owned by the user. The system drops the lock when the
// process dies, however it dies, so a killed instance never leaves a mark behind (unlike
// System V objects, whose keys a recreated key file can collide with).
class SingleInstanceMark final {
public:
    SingleInstanceMark();
    ~SingleInstanceMark();
    Q_DISABLE_COPY_MOVE(SingleInstanceMark)

    // True when this process now holds the mark, until the object goes; false when another
    // instance of the same user holds it. Also true (with a warning) when no mark can be
    // made at all, e.g. another user squats the folder's name: better a second window than
    // none.
    bool Claim();

private:
#ifdef Q_OS_WIN
    QSharedMemory mark_;
#else
    int fd_ = -1;
#endif
};
