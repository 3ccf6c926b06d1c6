#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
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

// Runs the application's event loop, as a program does after building its window: true
// when something quits it before the timeout.
inline bool EventLoopEnds(int timeoutMs) {
    bool timedOut = false;
    QTimer::singleShot(timeoutMs, [&timedOut] {
        timedOut = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return !timedOut;
}
