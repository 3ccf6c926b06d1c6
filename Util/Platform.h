#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

// Everything that differs between Windows and Linux lives behind these functions, so that
// the rest of the core is the same on both systems.
namespace Platform {

// The native path separator of the core's UTF-8 paths: "\" on Windows, "/" elsewhere.
const std::string& PathSeparator();

// The path of a core path for the standard file-system library. The core's paths are
// UTF-8 on Windows and the file name's bytes elsewhere, which need not be UTF-8.
std::filesystem::path FsPath(const std::string& path);

// Suffix of executable files: ".exe" on Windows, empty elsewhere.
const std::string& ExecutableSuffix();

// Suffix of an installer of this program: ".exe" on Windows, ".run" elsewhere.
const std::string& InstallerSuffix();

// Lets the owner run the file (a downloaded installer); true on Windows, where the suffix
// decides.
bool MakeExecutable(const std::string& path);

// Folder of the running executable, native separators, UTF-8, no trailing separator.
std::string ExecutableDir();

// Per-user data folder of the program (not created here). Every executable of the program
// (window, command-line tool, tests) shares it.
std::string WorkspaceRoot();

// Default output folder for converted files (not created here).
std::string DefaultOutputDir();

// Which file a path leads to and its state: device, file number, size and change times.
// Differs when the file was replaced or changed; "" when there is no such file.
std::string FileIdentity(const std::string& path);

// Machine-wide processor times since boot, in the platform's units; total includes idle.
struct CpuTimes {
    std::uint64_t idle = 0;
    std::uint64_t total = 0;
};
bool ReadCpuTimes(CpuTimes& times);

// Forced termination of one process; returns the command text it stands for, for the log.
std::string KillProcess(int pid);

// Powers the machine off. Tests replace the action through SetPowerOffAction, end-to-end
// tests through the environment variable TRANZIO_POWEROFF_COMMAND (a program to run instead).
void PowerOff();
void SetPowerOffAction(std::function<void()> action);

}  // namespace Platform
