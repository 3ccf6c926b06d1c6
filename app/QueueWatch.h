#pragma once

#include <map>
#include <string>
#include <utility>

class Notifier;

// What the window keeps of the whole queue between progress reports (see WidgetQueue.cpp).
struct QueueWatch {
    Notifier* notifier = nullptr;
    // job id -> (time-left text, progress text) as last shown in its row
    std::map<std::string, std::pair<std::string, std::string>> shown;
    // Jobs that ended since the queue last ran empty, and how many of them failed.
    int ended = 0;
    int failed = 0;
};
