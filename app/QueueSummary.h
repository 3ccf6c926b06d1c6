#pragma once

#include <string>
#include <vector>

// The whole queue at a glance: how many jobs run and wait, and how long all of them still
// need. Pure arithmetic on what the jobs reported; no widgets.
namespace QueueSummary {

struct JobState {
    bool running = false;        // else waiting for its turn
    double leftSeconds = -1;     // running: time left as the job reported it; -1 unknown
    double progress = -1;        // running: fraction done; -1 unknown
    double durationSeconds = 0;  // the probed length of the input; 0 unknown
};

struct Totals {
    int running = 0;
    int waiting = 0;
    double leftSeconds = -1;  // until every job has ended; -1 unknown
};

// Jobs run side by side as many at a time as run now; a waiting job takes the first free
// place and needs its length over the running jobs' average speed (media seconds per
// second, from their progress, length and time left).
Totals Summarize(const std::vector<JobState>& jobs);

// "转码中 2 个, 等待 3 个, 全部剩余约 00:12:30"; "" when nothing runs or waits.
std::string Line(const Totals& totals);

}  // namespace QueueSummary
