/*
 * Wraps one QProcess whose standard output and error are merged into one channel. Start launches
 * the command, ReadStdout pulls chunks into a LineSplitter and returns one line per call, and the
 * finished slot records the exit code and status. Completion is also set when a read fails, so the
 * read loop ends either way, and ReadRest then collects the tail for diagnostics.
 */
#include "Util/QtCmdRunner.h"

#include <algorithm>
#include <deque>
#include <iostream>

#include "Util/ToolProcess.h"

namespace Util {
namespace {
const int kWaitMs = 30000;
const std::size_t kRestLinesKept = 12;
const int kChunkSize = 16 * 1024;
}  // namespace

QtCmdRunner::QtCmdRunner(CommandLine command)
    : command_(std::move(command)), process_(std::make_unique<ToolProcess>()) {
    // Merging keeps error lines and progress reports in a single stream, in the order the tool
    // wrote them.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_.get(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &QtCmdRunner::slot_onCmdProcess_finished);
}

QtCmdRunner::~QtCmdRunner() {
    // Closing kills a tool that is still running.
    process_->close();
}

void QtCmdRunner::Start() {
    process_->start(command_.Program(), command_.Arguments(), QIODevice::ReadWrite);
    process_->waitForStarted(kWaitMs);
}

bool QtCmdRunner::IsCompleted() const { return isCompleted_.load(); }

int QtCmdRunner::GetProcessId() const { return static_cast<int>(process_->processId()); }

int QtCmdRunner::GetExitCode() const { return exitCode_; }

bool QtCmdRunner::ExitedNormally() const { return exitedNormally_; }

void QtCmdRunner::slot_onCmdProcess_finished() {
    isCompleted_.store(true);
    exitCode_ = process_->exitCode();
    exitedNormally_ = process_->exitStatus() == QProcess::NormalExit;
    std::cout << "slot_onCmdProcess_finished." << std::endl;
}

std::string QtCmdRunner::ReadStdout() {
    // The loop runs until a whole line is buffered or the tool is done. An empty read waits up to
    // 30 s for data, and the finished slot can run inside that wait.
    while (!isCompleted_.load() && !lines_.HasLine()) {
        char buffer[kChunkSize];
        const qint64 count = process_->read(buffer, kChunkSize);
        if (count < 0) {
            isCompleted_.store(true);
            std::cout << " QtCmdRunner::ReadStdout, this->isCompleted = true" << std::endl;
            break;
        }
        if (count == 0) {
            process_->waitForReadyRead(kWaitMs);
            continue;
        }
        // A NUL ends what this read brought.
        const char* const begin = buffer;
        const char* const end = buffer + count;
        // Only the bytes before the first NUL are fed; the rest of the chunk is dropped.
        lines_.Feed(buffer, static_cast<std::size_t>(std::find(begin, end, '\0') - begin));
    }
    // A partial line is handed out only once the tool has completed; until then the loop keeps
    // reading.
    return lines_.HasLine() ? lines_.TakeLine() + "\n" : lines_.TakeRest();
}

void QtCmdRunner::Kill() { process_->kill(); }

std::string QtCmdRunner::ReadRest() {
    const QByteArray tail = process_->readAll();
    lines_.Feed(tail.constData(), static_cast<std::size_t>(tail.size()));
    // Diagnostics need the last lines only; the output before them went through ReadStdout.
    std::deque<std::string> last;
    while (lines_.HasLine()) {
        last.push_back(lines_.TakeLine());
        if (last.size() > kRestLinesKept) {
            last.pop_front();
        }
    }
    std::string rest;
    for (const std::string& line : last) {
        rest += line + "\n";
    }
    return rest + lines_.TakeRest();
}

}  // namespace Util
