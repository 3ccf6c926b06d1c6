/*
 * Counts running and waiting jobs and estimates how long the whole queue still needs. It does this
 * by letting each running job's place free at its time left, and each waiting job takes the
 * earliest free place. A waiting job needs its length divided by the running jobs' average speed.
 * One job whose time cannot be worked out leaves the total at -1.
 */
#include "app/QueueSummary.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>

#include "app/DisplayFormat.h"

namespace QueueSummary {

namespace {

bool Known(double seconds) {
    return seconds >= 0;
}

// Media seconds encoded per second; 0 when the job does not tell.
double SpeedOf(const JobState& job) {
    // Both times must be positive and progress must lie in [0, 1); otherwise the speed is unknown
    // (0) and the job stays out of the average.
    if (!(job.durationSeconds > 0 && job.leftSeconds > 0 && job.progress >= 0 &&
          job.progress < 1)) {
        return 0;
    }
    // Example: a 600 s input at progress 0.25 with 150 s left gives 0.75 * 600 / 150 = 3 media
    // seconds per second.
    return (1 - job.progress) * job.durationSeconds / job.leftSeconds;
}

}  // namespace

Totals Summarize(const std::vector<JobState>& jobs) {
    Totals totals;
    double speeds = 0;
    int measured = 0;
    for (const JobState& job : jobs) {
        if (!job.running) {
            ++totals.waiting;
            continue;
        }
        ++totals.running;
        const double speed = SpeedOf(job);
        if (speed > 0) {
            speeds += speed;
            ++measured;
        }
    }
    // An empty queue needs zero seconds, not an unknown time.
    if (totals.running + totals.waiting == 0) {
        totals.leftSeconds = 0;
        return totals;
    }
    const double averageSpeed = measured > 0 ? speeds / measured : 0;
    // What each job still needs at the speed known for it; unknown makes the total unknown.
    const auto secondsLeft = [averageSpeed](const JobState& job) -> double {
        // A running job's own reported time wins over the average speed.
        if (job.running && Known(job.leftSeconds)) {
            return job.leftSeconds;
        }
        if (!(averageSpeed > 0 && job.durationSeconds > 0)) {
            return -1;
        }
        // Waiting jobs start from nothing; a running job without a time left uses its progress,
        // clamped to [0, 1].
        const double done = job.running ? std::clamp(job.progress, 0.0, 1.0) : 0.0;
        return (1 - done) * job.durationSeconds / averageSpeed;
    };
    // Each place frees when its job ends; the earliest free place takes the next job.
    std::priority_queue<double, std::vector<double>, std::greater<double>> freeAt;
    for (const JobState& job : jobs) {
        if (job.running) {
            const double left = secondsLeft(job);
            if (!Known(left)) {
                // Returning here leaves totals.leftSeconds at its -1 default.
                return totals;
            }
            freeAt.push(left);
        }
    }
    // Nothing runs: no speed is known yet.
    if (freeAt.empty()) {
        return totals;
    }
    for (const JobState& job : jobs) {
        if (job.running) {
            continue;
        }
        const double left = secondsLeft(job);
        if (!Known(left)) {
            return totals;
        }
        // Example: places free at 100 and 300; a waiting job needing 200 takes the place at 100,
        // which then frees at 300.
        const double start = freeAt.top();
        freeAt.pop();
        freeAt.push(start + left);
    }
    // The heap pops its smallest first, so the one left is the latest place to free, which is the
    // end of the whole queue.
    while (freeAt.size() > 1) {
        freeAt.pop();
    }
    totals.leftSeconds = freeAt.top();
    return totals;
}

std::string Line(const Totals& totals) {
    // Same empty-queue rule as Summarize.
    if (totals.running + totals.waiting == 0) {
        return "";
    }
    const std::string left =
        Known(totals.leftSeconds)
            ? "全部剩余约 " +
                  DisplayFormat::FormatLeftTime(std::to_string(std::round(totals.leftSeconds)))
            : std::string("全部剩余 计算中");
    return "转码中 " + std::to_string(totals.running) + " 个, 等待 " +
           std::to_string(totals.waiting) + " 个, " + left;
}

}  // namespace QueueSummary
