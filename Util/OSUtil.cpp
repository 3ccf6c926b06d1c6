/*
 * Gathers path, output-naming, hashing, process and drive helpers built on Platform,
 * std::filesystem and Qt. Path texts are split and joined on Platform::PathSeparator.
 * GetUniqueOutputPath tries names from OutputCandidate in turn until one is neither on disk nor
 * claimed by the caller's isTaken.
 */
#include "Util/OSUtil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <thread>

#include "Util/CpuLoadMeter.h"
#include "Util/Platform.h"
#include "Util/StringUtil.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

QString ToQt(const std::string& path) { return QString::fromUtf8(path.c_str(), path.size()); }

std::string BeforeLast(const std::string& text, const std::string& mark) {
    const auto position = text.rfind(mark);
    return position == std::string::npos ? text : text.substr(0, position);
}

std::string Md5Hex(QCryptographicHash& hash) {
    return hash.result().toHex().toUpper().toStdString();
}

}  // namespace

std::string OSUtil::GetAppDirPath() { return Platform::ExecutableDir(); }

std::string OSUtil::JoinPath(const std::string& folder, const std::string& name) {
    const std::string& separator = Platform::PathSeparator();
    std::string path = folder + separator + name;
    // Only the first doubled separator collapses: "a/" and "b" give "a/b", but "a//" and "b" give
    // "a//b".
    StringUtil::ReplaceFirst(path, separator + separator, separator);
    return path;
}

bool OSUtil::IsPlainPath(const std::string& path) {
    // The length 3 makes the text hold the NUL byte, which the plain char* constructor would stop
    // at.
    return path.find_first_of(std::string("\0\n\r", 3)) == std::string::npos;
}

// Byte-exact: a name that is not UTF-8 must not be taken for its look-alike.
bool OSUtil::FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(Platform::FsPath(path), error);
}

bool OSUtil::RemoveFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = Platform::FsPath(path);
    // symlink_status lets a link to a folder be removed as a link, while a real folder is refused;
    // failure comes back as false.
    return !std::filesystem::is_directory(std::filesystem::symlink_status(file, error)) &&
           std::filesystem::remove(file, error);
}

bool OSUtil::MakePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path folder = Platform::FsPath(path);
    std::filesystem::create_directories(folder, error);
    // Success is judged by the folder existing afterwards, so a path that was already a folder
    // returns true.
    return std::filesystem::is_directory(folder, error);
}

std::string OSUtil::GetFileName(const std::string& path) {
    const auto position = path.rfind(Platform::PathSeparator());
    return position == std::string::npos ? path : path.substr(position + 1);
}

// "clip.tar.gz" gives "clip.tar"; a name without "." is returned whole.
std::string OSUtil::GetFileNameWithoutExt(const std::string& name) { return BeforeLast(name, "."); }

std::string OSUtil::GetParentDir(const std::string& path) {
    return BeforeLast(path, Platform::PathSeparator());
}

std::string OSUtil::AddOutputSuffix(const std::string& name) {
    const auto position = name.rfind('.');
    if (position == std::string::npos) {
        return name + "_output";
    }
    // Inserts before the last dot: "a.b.mp4" gives "a.b_output.mp4".
    return name.substr(0, position) + "_output" + name.substr(position);
}

std::string OSUtil::GetUniqueOutputPath(const std::string& outputDir,
                                        const std::string& inputFileName) {
    return GetUniqueOutputPath(outputDir, inputFileName, [](const std::string&) { return false; });
}

std::string OSUtil::GetUniqueOutputPath(const std::string& outputDir,
                                        const std::string& inputFileName,
                                        const std::function<bool(const std::string&)>& isTaken) {
    std::string candidate = OutputCandidate(outputDir, inputFileName, 1);
    // Tries n from 1 to 9998; once n 9998 is reached the loop ends and that candidate is returned
    // without being tested.
    for (int n = 2; n <= 9998 && (FileExists(candidate) || isTaken(candidate)); ++n) {
        candidate = OutputCandidate(outputDir, inputFileName, n);
    }
    return candidate;
}

std::string OSUtil::OutputCandidate(const std::string& outputDir, const std::string& inputFileName,
                                    int n) {
    // n of 1 or less gives "_output.mp4"; n 3 gives "_output_3.mp4".
    const std::string suffix =
        n <= 1 ? std::string("_output.mp4") : "_output_" + std::to_string(n) + ".mp4";
    // The output's name is text, whatever bytes the input's name holds.
    std::string base = StringUtil::ToValidUtf8(GetFileNameWithoutExt(inputFileName));
    // File systems allow 255 bytes a name; the names made beside the output (".<id>.part")
    // need a few more. Cut on a character boundary, never inside a UTF-8 sequence.
    const std::size_t room = kLongestOutputName - suffix.size();
    if (base.size() > room) {
        std::size_t cut = room;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a lead byte;
        // base[cut] exists because base is longer than room.
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        base.resize(cut);
    }
    return JoinPath(outputDir, base + suffix);
}

std::string OSUtil::CreateUuidString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

void OSUtil::KillProcessByPid(int pid) {
    const std::string command = Platform::KillProcess(pid);
    std::cout << "cmd:" << command << std::endl;
}

void OSUtil::ShutdownMachineNow() {
    std::cout << "OSUtil::ShutdownMachineNow, shutdown machien now!" << std::endl;
    Platform::PowerOff();
}

std::string OSUtil::FileSizeFriendly(std::int64_t bytes) {
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    // Counts under 1024 bytes, negative ones included, stay exact; otherwise the first unit under
    // which bytes stays below 1024 is used, so 1536 is written in KB, as 1.5 through Truncate2.
    if (bytes < 1024) {
        return std::to_string(bytes) + "B";
    }
    double divisor = 1024.0;
    for (const char* unit : kUnits) {
        if (static_cast<double>(bytes) < divisor * 1024.0) {
            return StringUtil::Truncate2(static_cast<double>(bytes) / divisor) + unit;
        }
        divisor *= 1024.0;
    }
    // At 1024 TB and above no unit fits and the result is empty.
    std::cout << "Error,FileSizeFriendly,file_size big than 1024TB, not supported now"
              << std::endl;
    return "";
}

int OSUtil::GetCpuUsagePercent(int intervalMs) {
    Platform::CpuTimes before;
    Platform::CpuTimes after;
    // The sleep sits between the two samples, so the call always blocks for intervalMs, even when
    // the first read already failed.
    const bool readBefore = Platform::ReadCpuTimes(before);
    SleepMs(intervalMs);
    if (!readBefore || !Platform::ReadCpuTimes(after)) {
        return INT_MIN;  // counts as no load
    }
    return CpuLoadMeter::Between(before, after);
}

void OSUtil::SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string OSUtil::GetFileMd5(const std::string& path) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(ToQt(path));
    if (file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened is hashed as empty input rather than reported as an error.
        hash.addData(&file);
    }
    return Md5Hex(hash);
}

std::string OSUtil::GetStringMd5(const std::string& text) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(text.data(), static_cast<int>(text.size()));
    return Md5Hex(hash);
}

#ifdef _WIN32
std::vector<char> OSUtil::getAllDriverLetters() {
    char buffer[261] = {};
    const DWORD result = GetLogicalDriveStringsA(260, buffer);
    // A result over 260 is the buffer size the call would need, so too many drives is thrown as a
    // std::string, like a failed call.
    if (result == 0 || result > 260) {
        throw std::string(
            "OSUtil::getAllDriverLetters(), call GetLogicalDriveStrings failed, dwResult:" +
            std::to_string(result));
    }
    std::vector<char> letters;
    // The buffer holds NUL-terminated "C:\" roots ending in a double NUL; keeping only uppercase
    // letters leaves one letter per root.
    for (int i = 0; i < 260 && !(buffer[i] == '\0' && buffer[i + 1] == '\0'); ++i) {
        if (buffer[i] >= 'A' && buffer[i] <= 'Z') {
            letters.push_back(buffer[i]);
        }
    }
    return letters;
}

std::int64_t OSUtil::getDriveFreeSpace(const std::string& driveRoot) {
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(driveRoot.c_str(), &available, nullptr, nullptr)) {
        throw std::string("OSUtil::getDriveFreeSpace(), call GetDiskFreeSpaceEx failed!");
    }
    // The value is the space available to the calling user, which quotas can make smaller than the
    // disk's free space.
    return static_cast<std::int64_t>(available.QuadPart);
}

std::string OSUtil::GetMaxFreeFixedDrive() {
    std::string best;
    std::int64_t bestFree = 0;
    for (const char letter : getAllDriverLetters()) {
        const std::string root = std::string(1, letter) + ":";
        // Only fixed drives are compared; a strictly larger free space is needed to win, so ties
        // keep the earlier letter, "" comes back when none has free space, and a failed query
        // throws out of the loop.
        if (GetDriveTypeA(root.c_str()) != DRIVE_FIXED) {
            continue;
        }
        const std::int64_t free = getDriveFreeSpace(root);
        if (free > bestFree) {
            bestFree = free;
            best = root;
        }
    }
    return best;
}
#endif
