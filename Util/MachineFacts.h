#pragma once

#include <string>

// The processor facts of the start-up report, as decimal texts for the counts. Asked of the
// system at every call; "" for a fact the system does not tell.
std::string GetCpuName();
std::string GetCpuCoreCount();
std::string GetCpuLogicalCoreCount();

struct CpuFacts {
    std::string name;          // "model name" of the first processor
    std::string cores;         // distinct (physical id, core id) pairs
    std::string logicalCores;  // "processor" entries
};

// Reads the text of /proc/cpuinfo. Without core ids (some virtual machines and ARM
// kernels) every logical processor counts as a core.
CpuFacts ParseCpuInfo(const std::string& text);

#ifdef _WIN32
// Runs one "wmic" query and returns its value without the column heading.
std::string WmicQuery(const std::string& command);
#endif
