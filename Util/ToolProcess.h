#pragma once

#include <QProcess>

// A QProcess for the external tools that cannot outlive this program: the tool starts with
// a default signal mask, in a process group of its own (a Ctrl-C at the terminal reaches
// this program, which decides how its jobs end), and is killed by the system when the
// thread that started it ends, however this program ends.
class ToolProcess final : public QProcess {
public:
    explicit ToolProcess(QObject* parent = nullptr);

protected:
    void setupChildProcess() override;

private:
    long parentPid_;
};
