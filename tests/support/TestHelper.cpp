// A program the tests start and then kill or crash on purpose.
//   log-and-wait            logs one line, prints "HELPER-WAITING", waits to be killed
//   log-forever             prints "HELPER-LOGGING", then logs without pause
//   rewrite-settings PATH   prints "writing", then rewrites the settings file PATH forever
//   own-job JOBFILE [STATE] owns the job (publishing STATE when given), prints "HELPER-OWNS",
//                           waits to be killed; prints "HELPER-FAILED" when it cannot own it
//   reserve DIR INPUT COUNT prints "HELPER-READY", waits for the file DIR/go, then makes COUNT
//                           jobs for INPUT with outputs in DIR, printing "RESERVED <output>"
//                           for each (or "REFUSED <why>"), and "HELPER-DONE" at the end
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/UserSettings.h"
#include "job/JobFile.h"
#include "job/OutputReservation.h"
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
    if (mode == "own-job" && argc > 2) {
        JobFile record;
        if (!record.Load(argv[2]) || !record.Acquire()) {
            std::cout << "HELPER-FAILED" << std::endl;
            return 1;
        }
        if (argc > 3) {
            record.PublishState(argv[3]);
        }
        std::cout << "HELPER-OWNS" << std::endl;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    if (mode == "reserve" && argc > 4) {
        const std::string dir = argv[2];
        const int count = std::stoi(argv[4]);
        std::cout << "HELPER-READY" << std::endl;
        // Both contenders start together once the test lets them go.
        while (!OSUtil::FileExists(OSUtil::JoinPath(dir, "go"))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::vector<std::unique_ptr<JobFile>> records;  // owned until the end, like queued jobs
        for (int i = 0; i < count; ++i) {
            OutputReservation::Result result = OutputReservation::CreateJob(argv[3], dir, "95");
            if (!result.record) {
                std::cout << "REFUSED " << result.error << std::endl;
                continue;
            }
            std::cout << "RESERVED " << result.record->GetOutputFile() << std::endl;
            records.push_back(std::move(result.record));
        }
        std::cout << "HELPER-DONE" << std::endl;
        return 0;
    }
    std::cerr << "usage: tranzio_test_helper log-and-wait | log-forever | rewrite-settings PATH"
                 " | own-job JOBFILE [STATE] | reserve DIR INPUT COUNT"
              << std::endl;
    return 2;
}
