#include "Util/CmdUtil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include "Util/ToolProcess.h"

namespace {
const int kWaitMs = 30000;
const int kStepMs = 50;
}  // namespace

std::vector<std::string> CmdUtil::GetStdoutLineList(const CommandLine& command,
                                                     const std::atomic<bool>* cancel) {
    ToolProcess process;
    process.start(command.Program(), command.Arguments(), QIODevice::ReadWrite);
    process.waitForStarted(kWaitMs);
    // In short steps, so that a cancel is followed at once.
    QElapsedTimer waited;
    waited.start();
    while (!process.waitForFinished(kStepMs) && process.state() != QProcess::NotRunning &&
           waited.elapsed() < kWaitMs) {
        if (cancel != nullptr && *cancel) {
            process.kill();
            process.waitForFinished(kWaitMs);
            return {};
        }
    }
    const QByteArray output = process.readAllStandardOutput();
    const QString text = QString::fromLocal8Bit(output.constData(), output.indexOf('\0') < 0
                                                                        ? output.size()
                                                                        : output.indexOf('\0'));
    std::vector<std::string> lines;
    for (const QString& line :
         text.split(QRegularExpression("[\r\n]"), Qt::SkipEmptyParts)) {
        lines.push_back(line.toStdString());
    }
    return lines;
}
