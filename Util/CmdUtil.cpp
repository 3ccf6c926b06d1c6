#include "Util/CmdUtil.h"

#include <QElapsedTimer>
#include <QProcess>

#include "Util/LineSplitter.h"
#include "Util/LogUtil.h"
#include "Util/ToolProcess.h"

namespace {
const int kWaitMs = 30000;
const int kStepMs = 50;

// Ends the tool and waits for it, so that no process outlives the call.
void End(QProcess& process) {
    process.kill();
    process.waitForFinished(kWaitMs);
}

}  // namespace

std::vector<std::string> CmdUtil::GetStdoutLineList(const CommandLine& command,
                                                     const std::atomic<bool>* cancel) {
    ToolProcess process;
    process.start(command.Program(), command.Arguments(), QIODevice::ReadWrite);
    process.waitForStarted(kWaitMs);
    LineSplitter splitter;
    std::size_t total = 0;
    bool ended = false;  // the report ends at its first NUL
    const auto take = [&] {
        const QByteArray chunk = process.readAllStandardOutput();
        total += static_cast<std::size_t>(chunk.size());
        const int nul = chunk.indexOf('\0');
        if (!ended) {
            splitter.Feed(chunk.constData(), static_cast<std::size_t>(nul < 0 ? chunk.size() : nul));
        }
        ended = ended || nul >= 0;
    };
    // Read as it comes, in short steps: a cancel is followed at once, and a tool that
    // writes without end is stopped at the limit instead of filling the memory.
    QElapsedTimer waited;
    waited.start();
    while (process.state() != QProcess::NotRunning) {
        if (cancel != nullptr && *cancel) {
            End(process);
            return {};
        }
        if (waited.elapsed() >= kWaitMs) {
            LogUtil::Info("CmdUtil::GetStdoutLineList, no end after " + std::to_string(kWaitMs) +
                          " ms, the tool was ended: " + command.Text());
            End(process);
            break;
        }
        process.waitForReadyRead(kStepMs);
        take();
        if (total > kLongestOutput) {
            LogUtil::Info("CmdUtil::GetStdoutLineList, the output passed " +
                          std::to_string(kLongestOutput) + " bytes, the tool was ended: " +
                          command.Text());
            End(process);
            return {};
        }
    }
    take();
    std::vector<std::string> lines;
    const auto keep = [&lines](std::string line) {
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
    };
    while (splitter.HasLine()) {
        keep(splitter.TakeLine());
    }
    keep(splitter.TakeRest());
    return lines;
}
