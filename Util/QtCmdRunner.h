#pragma once

#include <QObject>
#include <QProcess>
#include <atomic>
#include <memory>
#include <string>

#include "Util/CommandLine.h"
#include "Util/LineSplitter.h"

namespace Util {

// Runs one tool and hands out its merged standard output and error line by line while it
// runs, as LineSplitter cuts them: a carriage return ends a line, so progress reports
// arrive as lines of their own.
// Single use, and used from one thread that runs no event loop: the finished signal
// arrives inside the waits of ReadStdout.
class QtCmdRunner final : public QObject {
    Q_OBJECT

public:
    explicit QtCmdRunner(CommandLine command);
    ~QtCmdRunner() override;

    // Starts the tool and waits up to 30 s for it to start.
    void Start();
    bool IsCompleted() const;
    // 0 until the tool has started (or when it could not be started).
    int GetProcessId() const;
    // -1 until the tool has finished.
    int GetExitCode() const;
    // True once the tool ended by itself, not by a signal or a failed start.
    bool ExitedNormally() const;
    // The next line with its "\n"; once completed, the rest without it (possibly "").
    std::string ReadStdout();
    // Once completed: the last lines of whatever output is left, for diagnostics.
    std::string ReadRest();
    // Ends the tool at once; only from the runner's own thread.
    void Kill();
    const CommandLine& Command() const { return command_; }

public slots:
    void slot_onCmdProcess_finished();

private:
    CommandLine command_;
    std::atomic<bool> isCompleted_{false};
    LineSplitter lines_;
    int exitCode_ = -1;
    bool exitedNormally_ = false;
    std::unique_ptr<QProcess> process_;
};

}  // namespace Util
