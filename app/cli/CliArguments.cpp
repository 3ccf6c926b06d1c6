/*
 * Sorts each word, in one left-to-right pass, into the positional list, the flags or the value
 * options of the Arguments it fills. "--" makes every later word positional, and a word shorter
 * than two characters or not starting with '-', such as "-" alone, is positional too. A flag must
 * match the whole word, and a repeated value option keeps its last value.
 */
#include "app/cli/CliArguments.h"

#include "app/cli/CliCommands.h"

namespace Cli {

bool ParseArguments(const std::vector<std::string>& words,
                    const std::set<std::string>& valueOptions, Arguments& parsed,
                    const std::set<std::string>& flagOptions) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            parsed.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (flagOptions.count(word) != 0) {
            parsed.flags.insert(word);
            continue;
        }
        const auto equals = word.find('=');
        const std::string name = word.substr(0, equals);
        if (valueOptions.count(name) == 0) {
            UsageError("unknown option '" + name + "'");
            return false;
        }
        if (equals != std::string::npos) {
            parsed.options[name] = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            // The next word is taken even when it looks like an option: "--quality --shell" stores
            // "--shell" as the quality.
            parsed.options[name] = words[++i];
        } else {
            UsageError("option '" + name + "' needs a value");
            return false;
        }
    }
    return true;
}

}  // namespace Cli
