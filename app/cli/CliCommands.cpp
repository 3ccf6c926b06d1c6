/*
 * Implements the probe, levels and command subcommands of tranzio-cli, plus the shared refusal
 * check and the usage text. Each subcommand parses its words through ExpectCount, which accepts no
 * value options and only the flags it is given, and which demands an exact number of positional
 * words. The subcommand then prints its result on standard output, reports problems on standard
 * error, and returns an ExitCode. Command keeps standard output for its final line by running the
 * check and the generation under StdoutToStderr.
 */
#include "app/cli/CliCommands.h"

#include <algorithm>
#include <iostream>

#include "Util/InputFile.h"
#include "Util/MediaInfo.h"
#include "Util/SimpleJson.h"
#include "Util/StringUtil.h"
#include "app/cli/CliArguments.h"
#include "transcode/FFmpegCmdGenerator.h"
#include "transcode/InputCheck.h"

namespace Cli {
namespace {

// Sends standard output to standard error while it lives, so that the engine's console
// lines cannot mix with a result that scripts read from standard output.
class StdoutToStderr final {
public:
    // The constructor points cout at cerr's buffer and saves the old one, and the destructor
    // restores it. Copying is forbidden, so the saved buffer is restored exactly once, including
    // on the early return in Command.
    StdoutToStderr() : saved_(std::cout.rdbuf(std::cerr.rdbuf())) {}
    ~StdoutToStderr() { std::cout.rdbuf(saved_); }
    StdoutToStderr(const StdoutToStderr&) = delete;
    StdoutToStderr& operator=(const StdoutToStderr&) = delete;

private:
    std::streambuf* saved_;
};

// Parses words that take no options but the given flags, and checks their count.
bool ExpectCount(const std::vector<std::string>& words, Arguments& parsed, std::size_t count,
                 const char* what, const std::set<std::string>& flags = {}) {
    // With no value options, any option word other than the given flags is a usage error.
    if (!ParseArguments(words, {}, parsed, flags)) {
        return false;
    }
    const std::vector<std::string>& args = parsed.positional;
    if (args.size() == count) {
        return true;
    }
    // Example: "levels" with no file prints "missing FILE", and with two files prints "too many
    // arguments; expected FILE".
    UsageError(std::string(args.size() < count ? "missing " : "too many arguments; expected ") +
               what);
    return false;
}

}  // namespace

// The checks run in order: the input file, then the media facts, then the offered levels. The
// levels are computed only when the media facts raise no refusal.
std::string RefusalFor(const std::string& input, const std::string& quality) {
    const std::string problem = InputFileProblem(input);
    if (!problem.empty()) {
        return problem;
    }
    const std::string refusal = RefusalOf(MediaInfo::GetMediaInfo(input));
    const std::vector<std::string> levels =
        refusal.empty() ? FFmpegCmdGenerator::GetQualitys(input) : std::vector<std::string>{};
    if (!refusal.empty() || levels.empty()) {
        // A file with no refusal text but no offered levels gets the fixed text.
        return refusal.empty() ? "仅支持4k(包含4k)以下文件!" : refusal;
    }
    if (std::find(levels.begin(), levels.end(), quality) == levels.end()) {
        // The quality must equal an offered level exactly; for offered levels "60" to "95" and
        // quality "100", the message ends "(60 to 95)".
        return "quality " + quality + " is not offered for this file (" + levels.front() +
               " to " + levels.back() + ")";
    }
    return "";
}

std::string Usage() {
    return "Usage: tranzio-cli COMMAND [ARGUMENTS]\n"
           "\n"
           "Commands:\n"
           "  probe FILE                     print the media facts of FILE as one JSON object\n"
           "  levels FILE                    print the quality levels offered for FILE, one per\n"
           "                                 line; exit 2 when FILE cannot be converted\n"
           "  command INPUT OUTPUT QUALITY [--shell]\n"
           "                                 print the encoder command for one conversion as\n"
           "                                 the log shows it, or quoted for a POSIX shell\n"
           "  convert FILE... [--quality Q] [--output-dir DIR]\n"
           "                                 convert files to MP4 (default quality 95, default\n"
           "                                 folder the one chosen in Tranzio); Ctrl-C stops\n"
           "                                 the jobs, which Tranzio can start again later\n"
           "\n"
           "Options:\n"
           "  -h, --help                     show this help and exit\n"
           "  --                             end of options; later words are file names\n"
           "\n"
           "Exit codes: 0 success, 1 a conversion failed (even when files were also\n"
           "refused), 2 refused input, 64 wrong arguments, 130 stopped by Ctrl-C.\n";
}

int UsageError(const std::string& message) {
    std::cerr << "tranzio-cli: " << message << "\n"
              << "Try 'tranzio-cli --help' for more information." << std::endl;
    // Returning kUsage lets a caller return the result directly, as Convert does for a missing
    // FILE.
    return kUsage;
}

int Probe(const std::vector<std::string>& words) {
    Arguments args;
    if (!ExpectCount(words, args, 1, "FILE")) {
        return kUsage;
    }
    const std::string& file = args.positional[0];
    // Only the file check applies here, so a file that convert would refuse for its media can
    // still be probed.
    const std::string problem = InputFileProblem(file);
    if (!problem.empty()) {
        // The name is escaped because it comes from the command line and may hold control
        // characters.
        std::cerr << "tranzio-cli: " << StringUtil::EscapeControls(file) << ": " << problem
                  << std::endl;
        return kRefused;
    }
    SimpleJson json;
    for (const auto& [key, value] : MediaInfo::GetMediaInfo(file)) {
        json.Set(key, value);
    }
    std::cout << json.ToPrettyString() << std::endl;
    return kOk;
}

int Levels(const std::vector<std::string>& words) {
    Arguments args;
    if (!ExpectCount(words, args, 1, "FILE")) {
        return kUsage;
    }
    // The file is not checked first: an unreadable file or one with no levels prints nothing and
    // exits with kRefused.
    const std::vector<std::string> levels = FFmpegCmdGenerator::GetQualitys(args.positional[0]);
    for (const std::string& level : levels) {
        std::cout << level << "\n";
    }
    std::cout.flush();
    return levels.empty() ? kRefused : kOk;
}

int Command(const std::vector<std::string>& words) {
    Arguments args;
    if (!ExpectCount(words, args, 3, "INPUT OUTPUT QUALITY", {"--shell"})) {
        return kUsage;
    }
    const std::vector<std::string>& files = args.positional;
    std::string command;
    {
        StdoutToStderr redirect;
        // Only a plan the engine would run is printed.
        const std::string refusal = RefusalFor(files[0], files[2]);
        if (!refusal.empty()) {
            std::cerr << "tranzio-cli: " << StringUtil::EscapeControls(files[0]) << ": " << refusal
                      << std::endl;
            return kRefused;
        }
        // --shell prints the generated command quoted for a shell; otherwise the plain command
        // text is printed with its control characters escaped.
        command = args.flags.count("--shell") != 0
                      ? FFmpegCmdGenerator::GenerateCommand(files[0], files[1], files[2]).ShellText()
                      : StringUtil::EscapeControls(
                            FFmpegCmdGenerator::Generate(files[0], files[1], files[2]));
    }
    std::cout << command << std::endl;
    return kOk;
}


}  // namespace Cli
