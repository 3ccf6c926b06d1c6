#pragma once

#include <string>
#include <vector>

// The subcommands of tranzio-cli. Each takes its arguments (after the subcommand word) and
// returns the process exit code.
namespace Cli {

enum ExitCode {
    kOk = 0,
    kFailed = 1,
    kRefused = 2,
    kUsage = 64,
    kInterrupted = 130,
};

int Probe(const std::vector<std::string>& args);
int Levels(const std::vector<std::string>& args);
int Command(const std::vector<std::string>& args);
int Convert(const std::vector<std::string>& args);

std::string Usage();
// Prints "tranzio-cli: <message>" and a hint to standard error; returns kUsage.
int UsageError(const std::string& message);

}  // namespace Cli
