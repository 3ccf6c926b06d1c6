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

// Why the input cannot be converted at the quality (not a readable file, refused by the
// add-file checks, or a quality not offered for it); "" when it can.
std::string RefusalFor(const std::string& input, const std::string& quality);

std::string Usage();
// Prints "tranzio-cli: <message>" and a hint to standard error; returns kUsage.
int UsageError(const std::string& message);

}  // namespace Cli
