/*
 * Gathers the processor name and core counts for the start-up report. On Windows it runs wmic
 * queries and strips the column heading; elsewhere it reads /proc/cpuinfo again on each call and
 * parses it with ParseCpuInfo. The parser walks "key: value" lines, counting "processor" entries
 * as logical cores and distinct (physical id, core id) pairs as cores.
 */
#include "Util/MachineFacts.h"

#include <QFile>
#include <set>
#include <utility>

#include "Util/StringUtil.h"

#ifdef _WIN32
#include <QProcess>
#endif

namespace {

// /proc/cpuinfo of a machine with thousands of processors stays far below this.
const qint64 kMaxCpuInfoBytes = 16 << 20;

// "key\t: value" → key and value, both trimmed; false for a line without ":".
bool SplitField(const std::string& line, std::string& key, std::string& value) {
    // Splits at the first colon only, so a value that itself holds ":" stays whole.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    key = line.substr(0, colon);
    StringUtil::TrimWhiteSpace(key);
    value = line.substr(colon + 1);
    StringUtil::TrimWhiteSpace(value);
    return true;
}

#ifndef _WIN32
CpuFacts ReadCpuInfo() {
    QFile file("/proc/cpuinfo");
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // At most kMaxCpuInfoBytes are read; a longer text is parsed as far as it was read.
    return ParseCpuInfo(file.read(kMaxCpuInfoBytes).toStdString());
}
#endif

}  // namespace

CpuFacts ParseCpuInfo(const std::string& text) {
    CpuFacts facts;
    int processors = 0;
    std::set<std::pair<std::string, std::string>> cores;
    std::string physicalId;
    std::string coreId;
    bool hasCoreId = false;
    // Closes one processor's block: its pair enters the set only if a core id was seen, so
    // hyperthreads sharing a core collapse into one pair; hasCoreId alone decides, since coreId is
    // not cleared.
    const auto endProcessor = [&] {
        if (hasCoreId) {
            cores.emplace(physicalId, coreId);
        }
        physicalId.clear();
        hasCoreId = false;
    };
    for (const std::string& line : StringUtil::Split(text, '\n')) {
        std::string key;
        std::string value;
        if (!SplitField(line, key, value)) {
            continue;
        }
        if (key == "processor") {
            endProcessor();
            ++processors;
        } else if (key == "model name" && facts.name.empty()) {
            facts.name = value;
        } else if (key == "physical id") {
            physicalId = value;
        } else if (key == "core id") {
            coreId = value;
            hasCoreId = true;
        }
    }
    endProcessor();
    if (processors > 0) {
        facts.logicalCores = std::to_string(processors);
        // Example: 8 processor entries with physical id 0 and core ids 0 to 3 give logicalCores
        // "8" and cores "4"; with no core ids, cores falls back to "8".
        facts.cores = std::to_string(cores.empty() ? processors : static_cast<int>(cores.size()));
    }
    return facts;
}

#ifdef _WIN32

std::string WmicQuery(const std::string& command) {
    QProcess process;
    process.start(QString::fromStdString(command));
    // Waits with no time limit; the heading removed below is the command's last word, for "wmic
    // cpu get Name" the word "Name".
    process.waitForFinished(-1);
    QString output = QString::fromLocal8Bit(process.readAllStandardOutput().constData());
    const std::vector<std::string> words = StringUtil::Split(command, ' ');
    const QString heading = QString::fromStdString(words.empty() ? "" : words.back());
    output.remove(heading, Qt::CaseInsensitive);
    output.remove('\r');
    output.remove('\n');
    process.close();
    return output.simplified().toStdString();
}

std::string GetCpuName() { return WmicQuery("wmic cpu get Name"); }
std::string GetCpuCoreCount() { return WmicQuery("wmic cpu get NumberOfCores"); }
std::string GetCpuLogicalCoreCount() { return WmicQuery("wmic cpu get NumberOfLogicalProcessors"); }

#else

std::string GetCpuName() { return ReadCpuInfo().name; }
std::string GetCpuCoreCount() { return ReadCpuInfo().cores; }
std::string GetCpuLogicalCoreCount() { return ReadCpuInfo().logicalCores; }

#endif
