// tranzio-cli: the conversion engine without a window.
#include <QCoreApplication>
#include <algorithm>
#include <iostream>
#include <map>

#include "Util/LogUtil.h"
#include "app/cli/CliCommands.h"

// Only the words after the program name are looked at, and the whole dispatch runs before any
// event loop is started.
int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    LogUtil::EchoToStderr(false);

    const std::vector<std::string> words(argv + 1, argv + argc);
    // Help is looked for only before a "--", so in "convert -- -h" the -h stays with the command
    // rather than printing usage; with no "--" the whole list is searched.
    const auto optionsEnd = std::find(words.begin(), words.end(), "--");
    if (std::find_if(words.begin(), optionsEnd, [](const std::string& word) {
            return word == "-h" || word == "--help";
        }) != optionsEnd) {
        std::cout << Cli::Usage();
        return Cli::kOk;
    }
    if (words.empty()) {
        return Cli::UsageError("missing command");
    }
    // A one-character word such as a lone "-" is not taken as an option; it falls through to the
    // command lookup and is reported as an unknown command.
    if (words.front().size() > 1 && words.front()[0] == '-') {
        return Cli::UsageError("unknown option '" + words.front() + "'");
    }

    static const std::map<std::string, int (*)(const std::vector<std::string>&)> commands = {
        {"probe", &Cli::Probe},
        {"levels", &Cli::Levels},
        {"command", &Cli::Command},
        {"convert", &Cli::Convert},
    };
    const auto command = commands.find(words.front());
    if (command == commands.end()) {
        return Cli::UsageError("unknown command '" + words.front() + "'");
    }
    // The command gets every word after its name, a later "--" included.
    return command->second({words.begin() + 1, words.end()});
}
