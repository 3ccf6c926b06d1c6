#include "Util/QtCmdRunner.h"

#include <iostream>

#include "Util/StringUtil.h"
#include "Util/ToolProcess.h"

namespace Util {
namespace {
const int kWaitMs = 30000;
const int kChunkSize = 2048;
}  // namespace

QtCmdRunner::QtCmdRunner(CommandLine command)
    : command_(std::move(command)), process_(std::make_unique<ToolProcess>()) {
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
    while (!isCompleted_.load() && pending_.find('\n') == std::string::npos) {
        char buffer[kChunkSize] = {};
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
        std::string chunk(buffer, static_cast<std::size_t>(count));
        chunk = chunk.substr(0, chunk.find('\0'));
        StringUtil::ReplaceAll(chunk, "\r\n", "\n");
        StringUtil::ReplaceAll(chunk, "\r", "\n");
        pending_ += chunk;
    }
    const auto end = pending_.find('\n');
    std::string line;
    if (end == std::string::npos) {
        line.swap(pending_);
    } else {
        line = pending_.substr(0, end + 1);
        pending_.erase(0, end + 1);
    }
    return line;
}

void QtCmdRunner::Kill() { process_->kill(); }

std::string QtCmdRunner::ReadRest() {
    std::string rest;
    rest.swap(pending_);
    rest += process_->readAll().toStdString();
    return rest;
}

}  // namespace Util
