// A program the tests start and then kill or crash on purpose.
//   log-and-wait            logs one line, prints "HELPER-WAITING", waits to be killed
//   log-forever             prints "HELPER-LOGGING", then logs without pause
//   rewrite-settings PATH   prints "writing", then rewrites the settings file PATH forever
#include <iostream>
#include <string>
#include <thread>

#include "Util/LogUtil.h"
#include "Util/UserSettings.h"
#include "support/SettingsValues.h"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "log-and-wait") {
        LogUtil::Info("helper ready");
        std::cout << "HELPER-WAITING" << std::endl;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (mode == "log-forever") {
        std::cout << "HELPER-LOGGING" << std::endl;
        for (unsigned line = 0;; ++line) {
            LogUtil::Info("line " + std::to_string(line) + std::string(2000, 'x'));
        }
    }
    if (mode == "rewrite-settings" && argc > 2) {
        UserSettings settings(argv[2]);
        std::cout << "writing" << std::endl;
        for (unsigned round = 0;; ++round) {
            settings.SetOutputDir(SettingsValues::Alternating(round));
        }
    }
    std::cerr << "usage: tranzio_test_helper log-and-wait | log-forever | rewrite-settings PATH" << std::endl;
    return 2;
}
