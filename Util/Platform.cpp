/*
 * Gathers the pieces that differ between platforms behind Platform's free functions: separators
 * and suffixes, the executable, workspace and output folders, processor time counters, file
 * identity, process killing and power-off. Each function picks its body at compile time through
 * Q_OS_WIN, using Windows calls there and /proc and POSIX calls elsewhere. Power-off is the only
 * state the functions share: an action under a mutex, which SetPowerOffAction writes and PowerOff
 * reads, possibly from different threads.
 */
#include "Util/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>

#include "Util/OSUtil.h"
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#endif

namespace Platform {
namespace {

const char* const kAppFolderName = "Tranzio";
const char* const kOutputFolderName = "Tranzio输出";

// cleanPath drops doubled separators, "." and ".." parts and a trailing separator before the
// conversion, so "C:/a//b/" becomes "C:\a\b" on Windows.
std::string ToNative(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(path)).toStdString();
}

// Guards powerOffAction.
std::mutex powerOffMutex;
std::function<void()> powerOffAction;

// A non-empty environment variable takes precedence over the platform command. QProcess::execute
// blocks until the started program ends.
void RunPowerOffCommand() {
    const QByteArray stand_in = qgetenv("TRANZIO_POWEROFF_COMMAND");
    if (!stand_in.isEmpty()) {
        QProcess::execute(QString::fromLocal8Bit(stand_in), {});
        return;
    }
#ifdef Q_OS_WIN
    QProcess::execute("shutdown", {"-s", "-t", "0"});
#else
    QProcess::execute("systemctl", {"poweroff"});
#endif
}

}  // namespace

// Function-local statics are built once, on the first call, in a thread-safe way, and the returned
// reference stays valid for the life of the program.
const std::string& PathSeparator() {
#ifdef Q_OS_WIN
    static const std::string separator = "\\";
#else
    static const std::string separator = "/";
#endif
    return separator;
}

// On Windows, u8path reads the bytes as UTF-8, so non-ASCII names reach the wide-character file
// API intact. Elsewhere the bytes pass through unchanged.
std::filesystem::path FsPath(const std::string& path) {
#ifdef Q_OS_WIN
    return std::filesystem::u8path(path);
#else
    return std::filesystem::path(path);
#endif
}

const std::string& ExecutableSuffix() {
#ifdef Q_OS_WIN
    static const std::string suffix = ".exe";
#else
    static const std::string suffix;
#endif
    return suffix;
}

const std::string& InstallerSuffix() {
#ifdef Q_OS_WIN
    static const std::string suffix = ".exe";
#else
    static const std::string suffix = ".run";
#endif
    return suffix;
}

// On Linux this adds only the owner's execute bit to the current mode and leaves the other bits as
// they are. It returns false when stat or chmod fails.
bool MakeExecutable(const std::string& path) {
#ifdef Q_OS_WIN
    return QFileInfo::exists(QString::fromStdString(path));
#else
    struct stat state = {};
    return ::stat(path.c_str(), &state) == 0 && ::chmod(path.c_str(), state.st_mode | S_IXUSR) == 0;
#endif
}

std::string ExecutableDir() {
    // Qt can answer only once an application object exists. Before that, the path comes from the
    // module file name on Windows or from the /proc/self/exe link target on Linux.
    if (QCoreApplication::instance() != nullptr) {
        return ToNative(QCoreApplication::applicationDirPath());
    }
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return ToNative(QFileInfo(QString::fromWCharArray(buffer)).absolutePath());
#else
    return ToNative(QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath());
#endif
}

std::string WorkspaceRoot() {
    // The generic location plus a fixed name, so that every executable finds the same
    // workspace; on Windows this equals the application data location of Tranzio.exe.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return ToNative(base + "/" + kAppFolderName);
}

std::string DefaultOutputDir() {
#ifdef Q_OS_WIN
    // The fixed drive with the most free space; the documents folder when none answers.
    QString base;
    // GetMaxFreeFixedDrive may throw a std::string. It is caught here so that base stays empty and
    // the fallback below applies.
    try {
        base = QString::fromStdString(OSUtil::GetMaxFreeFixedDrive()) + "/";
    } catch (const std::string&) {
    }
    // A size of at most one covers both failures. Base is empty after a throw, and an empty drive
    // string gives "" + "/", which is one character.
    if (base.size() <= 1) {
        base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
#else
    // Uses the user's Movies folder, or the home folder when Qt reports no Movies location.
    QString base = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (base.isEmpty()) {
        base = QDir::homePath();
    }
#endif
    return ToNative(base + "/" + QString::fromUtf8(kOutputFolderName));
}

// Both fields are cumulative counts since boot, so only the difference between two readings says
// how busy the machine was. Returns false when the counters cannot be read.
bool ReadCpuTimes(CpuTimes& times) {
#ifdef Q_OS_WIN
    FILETIME idle, kernel, user;
    if (!GetSystemTimes(&idle, &kernel, &user)) {
        return false;
    }
    // Full 64-bit counts, so that a wrapping low word cannot distort the load; kernel
    // time includes idle time.
    const auto count = [](const FILETIME& time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    times.idle = count(idle);
    times.total = count(kernel) + count(user);
    return true;
#else
    std::ifstream stat("/proc/stat");
    std::string line;
    // Only the aggregate line counts. The trailing space in "cpu " keeps per-core lines such as
    // "cpu0" from matching.
    if (!std::getline(stat, line) || line.compare(0, 4, "cpu ") != 0) {
        return false;
    }
    std::istringstream fields(line.substr(4));
    std::uint64_t value = 0;
    std::uint64_t total = 0;
    std::uint64_t idle = 0;
    // user nice system idle iowait irq softirq steal; guest times are already in user/nice.
    for (int index = 0; index < 8 && fields >> value; ++index) {
        total += value;
        if (index == 3 || index == 4) {
            idle += value;
        }
    }
    times.idle = idle;
    times.total = total;
    return true;
#endif
}

// Windows combines size, modification time, metadata change time and canonical path. Linux
// combines device, inode, size, and modification and change times in nanoseconds. Two equal
// strings mean that the path still leads to the same, unchanged file.
std::string FileIdentity(const std::string& path) {
#ifdef Q_OS_WIN
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) {
        return "";
    }
    return std::to_string(info.size()) + ":" +
           std::to_string(info.lastModified().toMSecsSinceEpoch()) + ":" +
           std::to_string(info.metadataChangeTime().toMSecsSinceEpoch()) + ":" +
           info.canonicalFilePath().toStdString();
#else
    struct stat state = {};
    if (::stat(path.c_str(), &state) != 0) {
        return "";
    }
    const auto time = [](const timespec& at) {
        return std::to_string(at.tv_sec) + "." + std::to_string(at.tv_nsec);
    };
    return std::to_string(state.st_dev) + ":" + std::to_string(state.st_ino) + ":" +
           std::to_string(state.st_size) + ":" + time(state.st_mtim) + ":" + time(state.st_ctim);
#endif
}

std::string KillProcess(int pid) {
#ifdef Q_OS_WIN
    // WinExec starts TASKKILL without waiting for it. The returned text is the same whether or not
    // the kill succeeds.
    const QString command = QString("TASKKILL /PID %1 /F").arg(pid);
    WinExec(command.toLocal8Bit().constData(), SW_HIDE);
    return command.toStdString();
#else
    // A pid of zero or less is skipped, because kill would then signal a whole process group. The
    // command text is still returned.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
    }
    return "kill -9 " + std::to_string(pid);
#endif
}

void PowerOff() {
    std::function<void()> action;
    {
        // The action is copied under the lock and called outside it. An action may then call
        // SetPowerOffAction without deadlocking, and a slow action does not block setters.
        std::lock_guard<std::mutex> lock(powerOffMutex);
        action = powerOffAction;
    }
    if (action) {
        action();
    } else {
        RunPowerOffCommand();
    }
}

void SetPowerOffAction(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(powerOffMutex);
    // Passing an empty function brings back the default command in RunPowerOffCommand.
    powerOffAction = std::move(action);
}

}  // namespace Platform
