#pragma once

#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Polls the condition every 20 ms; false once the timeout has passed without it.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}
