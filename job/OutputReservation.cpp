/*
 * Chooses and reserves an output name for each new job, and derives the side paths its encoder
 * writes to. CreateJob takes the workspace lock, collects the outputs that job files name, asks
 * FirstFree for a candidate, claims it by creating a placeholder exclusively (or adopting a
 * leftover one) and only then saves the job file. If that save fails, CreateJob removes the
 * placeholder again. Propose runs the same search without the lock or any claim, so its answer can
 * differ from what CreateJob later picks. IsPlaceholder is the one test shared by the search, the
 * claim and the cleanup.
 */
#include "job/OutputReservation.h"

#include <QFileInfo>
#include <filesystem>
#include <fstream>

#include "Util/FileLock.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "Util/Workspace.h"
#include "job/JobFile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The highest numbered candidate FirstFree tries; past it, every name counts as taken.
const int kLastSuffix = 9998;

// Exclusive creation: fails when anything exists at path, whoever made it.
bool CreatePlaceholderExclusively(const std::string& path) {
#ifdef _WIN32
    QFile file(QString::fromStdString(path));
    if (file.exists() || !file.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
        return false;
    }
    return file.write("\n", 1) == 1;
#else
    // O_EXCL makes the existence test and the creation one step, so two processes racing for one
    // name cannot both succeed; O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, "\n", 1) == 1;
    ::close(fd);
    // A file without its line break fails IsPlaceholder and would occupy the name for good, so it
    // is removed.
    if (!written) {
        ::unlink(path.c_str());
    }
    return written;
#endif
}

std::string ReservationLockPath() {
    // Kept in the job files directory, so every process that uses this workspace locks the same
    // file.
    return OSUtil::JoinPath(Workspace::JobFilesDir(), "outputs.lock");
}

// The file a path leads to (through links, "..", doubled separators); "" when none exists.
std::string Canonical(const std::string& path) {
    std::error_code error;
    const std::string canonical = std::filesystem::canonical(Platform::FsPath(path), error).string();
    return error ? "" : canonical;
}

// The first name for the input, from preferred on, that no job names and no file occupies;
// a placeholder that no job names (under any spelling of its path) is left over from a job
// that is gone and counts as free. "" when every name is taken.
std::string FirstFree(const std::string& outputDir, const std::string& inputFile,
                      const std::set<std::string>& taken, const std::string& preferred) {
    std::set<std::string> takenFiles;
    for (const std::string& path : taken) {
        // Canonical yields "" for names with no file, so takenFiles holds the real files behind
        // the taken names; a leftover placeholder that a job names under another spelling, such as
        // with a doubled separator, still counts as taken.
        takenFiles.insert(Canonical(path));
    }
    const auto isFree = [&taken, &takenFiles](const std::string& path) {
        return taken.count(path) == 0 &&
               (!OSUtil::FileExists(path) || (OutputReservation::IsPlaceholder(path) &&
                                              takenFiles.count(Canonical(path)) == 0));
    };
    if (!preferred.empty() && isFree(preferred)) {
        return preferred;
    }
    const std::string name = OSUtil::GetFileName(inputFile);
    // Candidates are numbered from 1; OutputCandidate builds each one from the directory, the
    // input's file name and n.
    for (int n = 1; n <= kLastSuffix; ++n) {
        const std::string candidate = OSUtil::OutputCandidate(outputDir, name, n);
        if (isFree(candidate)) {
            return candidate;
        }
    }
    return "";
}

}  // namespace

std::set<std::string> OutputReservation::OutputsOfAllJobs() {
    std::set<std::string> outputs;
    for (const std::string& path : JobFile::ListJobFiles()) {
        JobFile record;
        if (record.Load(path)) {
            outputs.insert(record.GetOutputFile());
        }
    }
    return outputs;
}

std::string OutputReservation::Propose(const std::string& outputDir,
                                       const std::string& inputFile) {
    // With every name taken, candidate 1 is still shown; CreateJob refuses in that state unless
    // names are freed meanwhile.
    const std::string free = FirstFree(outputDir, inputFile, OutputsOfAllJobs(), "");
    return free.empty() ? OSUtil::OutputCandidate(outputDir, OSUtil::GetFileName(inputFile), 1)
                        : free;
}

OutputReservation::Result OutputReservation::CreateJob(const std::string& inputFile,
                                                       const std::string& outputDir,
                                                       const std::string& quality,
                                                       const std::string& preferredOutput) {
    // Such a job could not be read back.
    if (!OSUtil::IsPlainPath(inputFile)) {
        return {nullptr, "文件名中有换行符, 请改名后再添加!"};
    }
    if (!OSUtil::IsPlainPath(outputDir)) {
        return {nullptr, "输出目录的名称中有换行符, 请更换输出目录!"};
    }
    // Locked before the job files are read, so the taken set, the placeholder and the new job file
    // cannot interleave with the same step in another process.
    FileLock reservation(ReservationLockPath());
    if (!reservation.Lock()) {
        return {nullptr, "无法打开任务目录: " + Workspace::JobFilesDir()};
    }
    std::set<std::string> taken = OutputsOfAllJobs();
    std::string output;
    // Repeats only when a candidate proved occupied; adding it to taken makes the next FirstFree
    // skip it, so each round tries a new name.
    while (output.empty()) {
        const std::string candidate = FirstFree(outputDir, inputFile, taken, preferredOutput);
        if (candidate.empty()) {
            return {nullptr, "输出目录中同名的输出文件太多, 请更换输出目录!"};
        }
        // A placeholder here is a leftover that no job names, since isFree checked this, so it is
        // adopted as it stands.
        if (IsPlaceholder(candidate) || CreatePlaceholderExclusively(candidate)) {
            output = candidate;
        } else if (!OSUtil::FileExists(candidate)) {
            return {nullptr, "无法在输出目录中创建文件: " + outputDir};
        } else {
            taken.insert(candidate);  // made by someone outside the workspace just now
        }
    }
    auto record = std::make_unique<JobFile>();
    if (!record->CreateOwned(inputFile, output, quality, "h264", "mp4")) {
        // The name is freed again, because no job file claims it.
        RemovePlaceholder(output);
        return {nullptr, "无法保存任务文件: " + record->GetPath()};
    }
    return {std::move(record), ""};
}

namespace {

std::string BesideOutput(const JobFile& record, const char* what) {
    const std::string& output = record.GetOutputFile();
    const std::string folder = OSUtil::GetParentDir(output);
    const std::string base = OSUtil::GetFileNameWithoutExt(OSUtil::GetFileName(output));
    // For example, output /out/clip.mp4 with a job ID starting abcdef12 gives
    // /out/clip.abcdef12.part.mp4; the ID prefix keeps apart jobs whose outputs share a base name.
    return OSUtil::JoinPath(folder, base + "." + record.GetJobID().substr(0, 8) + "." + what +
                                        ".mp4");
}

}  // namespace

std::string OutputReservation::PartialPath(const JobFile& record) {
    return BesideOutput(record, "part");
}

std::string OutputReservation::FailedPath(const JobFile& record) {
    return BesideOutput(record, "failed");
}

bool OutputReservation::IsPlaceholder(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    // Only a regular one-byte file qualifies; a real output is larger, so it is never mistaken for
    // a leftover.
    if (!info.isFile() || info.isSymLink() || info.size() != 1) {
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    return file.get() == '\n';
}

void OutputReservation::RemovePlaceholder(const std::string& path) {
    // Checked again just before deleting, so a file that has since received real content is kept.
    if (IsPlaceholder(path)) {
        OSUtil::RemoveFile(path);
        LogUtil::Info("OutputReservation, removed the placeholder:" + path);
    }
}
