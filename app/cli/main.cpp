// tranzio-cli: the conversion engine without a window.
#include <QCoreApplication>
#include <iostream>
#include <map>

#include "Util/LogUtil.h"
#include "app/cli/CliCommands.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    LogUtil::EchoToStderr(false);

    std::vector<std::string> words;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (word == "-h" || word == "--help")) {
            std::cout << Cli::Usage();
            return Cli::kOk;
        } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
            return Cli::UsageError("unknown option '" + word + "'");
        } else {
            words.push_back(word);
        }
    }
    if (words.empty()) {
        return Cli::UsageError("missing command");
    }

    static const std::map<std::string, int (*)(const std::vector<std::string>&)> commands = {
        {"probe", &Cli::Probe},
        {"levels", &Cli::Levels},
        {"command", &Cli::Command},
    };
    const auto command = commands.find(words.front());
    if (command == commands.end()) {
        return Cli::UsageError("unknown command '" + words.front() + "'");
    }
    return command->second({words.begin() + 1, words.end()});
}
