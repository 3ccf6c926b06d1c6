#pragma once

#include <QtGlobal>

// Asks the system to keep the machine and the display awake while the object lives.
// Best effort: where the system offers no way, one log line says so.
class KeepAwake final {
public:
    KeepAwake();
    ~KeepAwake();
    Q_DISABLE_COPY_MOVE(KeepAwake)

private:
    quint32 cookie_ = 0;
    bool active_ = false;
};
