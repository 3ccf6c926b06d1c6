#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// File-system and operating-system helpers. Paths are UTF-8 with the native separator
// (Platform::PathSeparator); only that separator counts when splitting paths.
class OSUtil final {
public:
    static constexpr std::size_t kLongestOutputName = 240;

    // Paths and files.
    static std::string GetAppDirPath();
    // folder + separator + name, then the first doubled separator collapsed once.
    static std::string JoinPath(const std::string& folder, const std::string& name);
    // False for a path holding a NUL or a line break: a NUL cuts it short for every tool
    // (another file is written), a line break forges lines in logs and reports. Such paths
    // are refused wherever they are read or made.
    static bool IsPlainPath(const std::string& path);
    static bool FileExists(const std::string& path);
    static bool RemoveFile(const std::string& path);
    static bool MakePath(const std::string& path);

    // Path splitting and output naming.
    static std::string GetFileName(const std::string& path);
    static std::string GetFileNameWithoutExt(const std::string& name);
    static std::string GetParentDir(const std::string& path);
    static std::string AddOutputSuffix(const std::string& name);
    // First free "<base>_output.mp4", "<base>_output_2.mp4", ... up to _9998.
    static std::string GetUniqueOutputPath(const std::string& outputDir,
                                           const std::string& inputFileName);
    // The same, also passing over the names for which isTaken is true.
    static std::string GetUniqueOutputPath(const std::string& outputDir,
                                           const std::string& inputFileName,
                                           const std::function<bool(const std::string&)>& isTaken);
    // The n-th output name for the input: "<base>_output.mp4" for 1, "<base>_output_<n>.mp4"
    // from 2 on; a long base is shortened so that the name stays within kLongestOutputName
    // bytes.
    static std::string OutputCandidate(const std::string& outputDir,
                                       const std::string& inputFileName, int n);

    static std::string CreateUuidString();
    static void KillProcessByPid(int pid);
    static void ShutdownMachineNow();
    // "512B", "1.50KB", ... "TB"; "" (with an error line) from 1024 TB on.
    static std::string FileSizeFriendly(std::int64_t bytes);
    // Machine-wide load over the interval, rounded up; INT32_MIN when no time elapsed.
    static int GetCpuUsagePercent(int intervalMs);
    static void SleepMs(int ms);
    static std::string GetFileMd5(const std::string& path);
    static std::string GetStringMd5(const std::string& text);

    // Machine identity and facts for the backend reports (Util/OSUtilMachine.cpp).
    static std::string GetEthernetMac();
    static std::string GetWirelessMac();
    // The Ethernet address, or the wireless one when that is empty.
    static std::string GetMacAddress();
    // Drops every ":" and "-" and reads the rest as a signed 64-bit hexadecimal number;
    // "0" for a text that is empty, not hexadecimal or out of that range.
    static std::string HexTextToDecimal(const std::string& text);
    static std::string GetOSName();
    static std::string GetCpuArch();

#ifdef _WIN32
    static std::vector<char> getAllDriverLetters();
    static std::int64_t getDriveFreeSpace(const std::string& driveRoot);
    static std::string GetMaxFreeFixedDrive();
#endif
};
