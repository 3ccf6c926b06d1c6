/*
 * Runs a program with standard output and standard error merged, and keeps everything read so far
 * in output_. Output, WaitForOutput and WaitForExit therefore all search the same accumulated
 * text. The destructor kills a process that is still running and waits for it.
 */
#include "support/ChildProcess.h"

#include <QElapsedTimer>
#include <signal.h>

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
    process_.waitForStarted(10000);
}

ChildProcess::~ChildProcess() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(10000);
    }
}

QString ChildProcess::Output() {
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
}

bool ChildProcess::WaitForOutput(const QString& text, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!Output().contains(text)) {
        // After a timeout or the program's exit, it checks once more, since the last output may
        // have come with the exit.
        if (timer.elapsed() > timeoutMs || process_.state() == QProcess::NotRunning) {
            return Output().contains(text);
        }
        process_.waitForReadyRead(50);
    }
    return true;
}

qint64 ChildProcess::Pid() const { return process_.processId(); }

void ChildProcess::Signal(int signal) {
    if (Pid() > 0) {
        ::kill(static_cast<pid_t>(Pid()), signal);
    }
}

bool ChildProcess::WaitForExit(int timeoutMs) {
    const bool finished = process_.waitForFinished(timeoutMs);
    // Reads what is left after the end, so Output holds everything; true also when the process had
    // already ended.
    Output();
    return finished || process_.state() == QProcess::NotRunning;
}

bool ChildProcess::Running() const { return process_.state() == QProcess::Running; }
