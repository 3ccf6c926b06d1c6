#include "Util/CmdUtil.h"

#include <QProcess>
#include <QRegularExpression>

#include "Util/ToolProcess.h"

std::vector<std::string> CmdUtil::GetStdoutLineList(const CommandLine& command) {
    ToolProcess process;
    process.start(command.Program(), command.Arguments(), QIODevice::ReadWrite);
    process.waitForStarted(30000);
    process.waitForFinished(30000);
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
