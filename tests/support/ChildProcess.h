#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A program started by a test, with helpers to wait for a line of its output and to end it
// with a signal.
class ChildProcess final {
public:
    ChildProcess(const QString& program, const QStringList& arguments);
    ~ChildProcess();

    // Waits until the merged output holds the text; false after the timeout.
    bool WaitForOutput(const QString& text, int timeoutMs = 10000);
    QString Output();
    qint64 Pid() const;
    void Signal(int signal);
    // Waits for the end; false after the timeout.
    bool WaitForExit(int timeoutMs = 10000);
    bool Running() const;

private:
    QProcess process_;
    QByteArray output_;
};
