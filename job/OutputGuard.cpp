#include "job/OutputGuard.h"

#include <QFileInfo>
#include <filesystem>

#include "Util/StringUtil.h"
#include "job/JobFile.h"
#include "job/OutputReservation.h"

namespace OutputGuard {
namespace {

// Two paths lead to one file (through "..", links, hard links).
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// Checks shared by writing and deleting; "" when the path can be the job's output.
std::string WhyNotOwnOutput(const JobFile& record, bool otherOutputs) {
    const std::string& output = record.GetOutputFile();
    // This program names every output in UTF-8; any other name was put there by hand and may
    // lead to a look-alike of the file it names.
    if (!StringUtil::IsValidUtf8(output)) {
        return "the output name is not UTF-8";
    }
    const QFileInfo info(QString::fromStdString(output));
    if (info.suffix().compare(QString::fromStdString(record.GetOutputFormat()),
                              Qt::CaseInsensitive) != 0) {
        return "the output is not a ." + record.GetOutputFormat() + " file";
    }
    if (info.isSymLink() || (info.exists() && !info.isFile())) {
        return "the output is not a regular file";
    }
    if (!info.exists()) {
        return "";
    }
    for (const std::string& path : JobFile::ListJobFiles()) {
        JobFile other;
        if (!other.Load(path)) {
            continue;
        }
        if (SameFile(output, other.GetInputFile())) {
            return other.GetJobID() == record.GetJobID() ? "the output is the job's own input"
                                                         : "the output is the input of a job";
        }
        if (otherOutputs && other.GetJobID() != record.GetJobID() &&
            SameFile(output, other.GetOutputFile())) {
            return "the output is the output of another job";
        }
    }
    return "";
}

}  // namespace

std::string WhyNotWritable(const JobFile& record) {
    // The input is checked even when no job file names it (a record not saved yet).
    if (SameFile(record.GetOutputFile(), record.GetInputFile())) {
        return "the output is the job's own input";
    }
    return WhyNotOwnOutput(record, true);
}

std::string WhyNotDeletable(const JobFile& record) {
    if (OutputReservation::IsPlaceholder(record.GetOutputFile())) {
        return "";
    }
    return WhyNotOwnOutput(record, true);
}

}  // namespace OutputGuard
