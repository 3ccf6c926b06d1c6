// The whole queue: the line that sums it up, start all and stop all, and the desktop notices
// when jobs and the queue end.
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <map>
#include <mutex>
#include <vector>

#include "Util/LogUtil.h"
#include "Util/MediaInfo.h"
#include "Util/MediaNumbers.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "app/DesktopNotifier.h"
#include "app/QueueSummary.h"
#include "app/QueueWatch.h"
#include "app/Widget.h"
#include "job/JobManager.h"

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Text that StringUtil::IsNumber rejects yields the caller's marker instead; ShowQueueLine passes
// -1, so a shown left time that is not a number reaches the summary as -1.
double NumberOr(const std::string& text, double unknown) {
    return StringUtil::IsNumber(text) ? StringUtil::ToDouble(text) : unknown;
}

// The probed length of an input; 0 when it was not probed yet (no probe runs here: the
// window must not wait for one).
double ProbedDuration(const std::string& input) {
    // The lock covers both the cache search and the read of the found entry, so neither happens
    // while another holder of CacheMutex changes the cache.
    std::lock_guard<std::mutex> lock(MediaInfo::CacheMutex());
    const auto found = MediaInfo::Cache().find(input);
    if (found == MediaInfo::Cache().end()) {
        return 0;
    }
    // An entry without "OverallDuration" gives 0, the same as an input never probed.
    const auto duration = found->second.find("OverallDuration");
    return duration == found->second.end() ? 0 : MediaNumbers::Duration(duration->second);
}

}  // namespace

// Must run before SetNotifier, RememberShownProgress or ShowQueueLine, which all use queue_ or the
// timer without a null check; the notifier starts as the desktop one until SetNotifier replaces
// it.
void Widget::BuildQueueLine() {
    queue_ = std::make_unique<QueueWatch>();
    queue_->notifier = &DesktopNotifier::Instance();
    lbQueue_ = new QLabel(this);
    lbQueue_->setObjectName("lbQueue");
    lbQueue_->setFont(QFont("微软雅黑", 11));
    lbQueue_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A single-shot timer with a zero interval is restarted by each start() call, so any number of
    // requests before the event loop next runs produce one ShowQueueLine.
    queueLineTimer_ = new QTimer(this);
    queueLineTimer_->setSingleShot(true);
    queueLineTimer_->setInterval(0);
    connect(queueLineTimer_, &QTimer::timeout, this, &Widget::ShowQueueLine);
}

void Widget::SetNotifier(Notifier& notifier) {
    // Only the pointer is kept: the notifier passed in must outlive every later notice.
    queue_->notifier = &notifier;
}

void Widget::RememberShownProgress(const std::string& jobId, const std::string& leftTime,
                                   const std::string& progress) {
    // Overwrites the previous pair for the same job; the texts are kept as shown and parsed only
    // when the line is built.
    queue_->shown[jobId] = {leftTime, progress};
    // Once per pass of the event loop, however many rows changed.
    queueLineTimer_->start();
}

// Jobs are indexed by id once so each table row is a map lookup; rows come back in table order,
// and a row whose id the manager no longer has, or whose job is neither running, busy elsewhere
// nor queued, is left out.
std::vector<Widget::QueuedRow> Widget::QueuedRows() const {
    std::map<std::string, JobManager::JobPtr> jobs;
    for (const JobManager::JobPtr& job : manager_.AccessAllJobs("get")) {
        jobs[job->GetJobID()] = job;
    }
    std::vector<QueuedRow> rows;
    for (int row = 0; row < tableWidgetRunning_->rowCount(); ++row) {
        const std::string id = UIOp_GetJobIDOfRow(tableWidgetRunning_, row);
        const auto found = jobs.find(id);
        if (found == jobs.end()) {
            continue;
        }
        const JobManager::JobPtr& job = found->second;
        // A job another process runs counts as running: it holds a place too.
        if (job->IsRunning() || foreignBusy_.count(id) != 0) {
            rows.push_back({id, job, true});
        } else if (job->IsQueued()) {
            rows.push_back({id, job, false});
        }
    }
    return rows;
}

void Widget::ShowQueueLine() {
    std::vector<QueueSummary::JobState> states;
    for (const QueuedRow& row : QueuedRows()) {
        QueueSummary::JobState state;
        state.running = row.running;
        // A running job with no reported progress keeps the JobState defaults for left time and
        // progress.
        state.durationSeconds = ProbedDuration(row.job->GetRecord()->GetInputFile());
        const auto shown = queue_->shown.find(row.id);
        if (row.running && shown != queue_->shown.end()) {
            state.leftSeconds = NumberOr(shown->second.first, -1);
            state.progress = NumberOr(shown->second.second, -1);
        }
        states.push_back(state);
    }
    lbQueue_->setText(Q(QueueSummary::Line(QueueSummary::Summarize(states))));
}

void Widget::NoticeJobEnded(const std::string& jobId, bool failed) {
    // An id the manager does not know gives no notice and leaves the counters untouched.
    const auto job = manager_.GetJob(jobId);
    if (!job) {
        return;
    }
    const QString name = Q(OSUtil::GetFileName(job->GetRecord()->GetInputFile()));
    if (failed) {
        const std::string reason = job->GetFailReason();
        // With an empty reason the notice holds only the file name, for example "clip.mp4" rather
        // than "clip.mp4: ".
        queue_->notifier->Notify("转码失败", reason.empty() ? name : name + ": " + Q(reason));
    } else {
        queue_->notifier->Notify("转码完成", name);
    }
    ++queue_->ended;
    queue_->failed += failed ? 1 : 0;
    // The ended job itself may still be listed as running or queued, so only another listed job
    // keeps the queue going.
    for (const QueuedRow& row : QueuedRows()) {
        if (row.id != jobId) {
            return;  // the queue goes on
        }
    }
    // One job alone has said everything in its own notice.
    if (queue_->ended > 1) {
        // Example: three jobs ended, one failed, gives "共 3 个任务, 失败 1 个".
        QString body = "共 " + QString::number(queue_->ended) + " 个任务";
        if (queue_->failed > 0) {
            body += ", 失败 " + QString::number(queue_->failed) + " 个";
        }
        queue_->notifier->Notify("全部转码完成", body);
    }
    // The counters are reset even after a lone job, so the next batch counts from zero.
    queue_->ended = 0;
    queue_->failed = 0;
}

// Read when the menu is built: an empty table or no startable row gives false and a disabled
// entry.
bool Widget::CanStartAll() const {
    for (int row = 0; row < tableWidgetRunning_->rowCount(); ++row) {
        if (IsStartableByAll(UIOp_GetJobIDOfRow(tableWidgetRunning_, row))) {
            return true;
        }
    }
    return false;
}

bool Widget::IsStartableByAll(const std::string& jobId) const {
    const auto job = manager_.GetJob(jobId);
    // A failed job would most likely fail again: it is run again by itself ("再次转码").
    return job && !IsBusy(jobId) && job->GetFailReason().empty();
}

// Only rows that IsBusyHere accepts enable stop-all; an empty table gives false.
bool Widget::CanStopAll() const {
    for (int row = 0; row < tableWidgetRunning_->rowCount(); ++row) {
        if (IsBusyHere(UIOp_GetJobIDOfRow(tableWidgetRunning_, row))) {
            return true;
        }
    }
    return false;
}

void Widget::AddQueueEntries(QMenu& menu) {
    QAction* startAll = menu.addAction("全部开始");
    // The enabled states are fixed when the menu is built and do not follow job changes while it
    // is open.
    startAll->setEnabled(CanStartAll());
    connect(startAll, &QAction::triggered, this, &Widget::slot_startAllAction_trigger);
    QAction* stopAll = menu.addAction("全部停止");
    stopAll->setEnabled(CanStopAll());
    connect(stopAll, &QAction::triggered, this, &Widget::slot_stopAllAction_trigger);
}

void Widget::slot_startAllAction_trigger() {
    LogUtil::Info("Widget::slot_startAllAction_trigger, begin.");
    // In the table's order: the first starts, the rest wait for their turn.
    for (int row = 0; row < tableWidgetRunning_->rowCount(); ++row) {
        const std::string id = UIOp_GetJobIDOfRow(tableWidgetRunning_, row);
        if (IsStartableByAll(id)) {
            StartJob(id);
        }
    }
    // One refresh of the line after every start has been requested, not one per job.
    queueLineTimer_->start();
}

void Widget::slot_stopAllAction_trigger() {
    LogUtil::Info("Widget::slot_stopAllAction_trigger, begin.");
    stop_all_running_jobs();
}
