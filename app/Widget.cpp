/*
 * Builds the main window: three job tables in a west-side tab widget, plus the output folder line,
 * the power-off box and the sign-in corner. It keeps the rows in step with the JobManager from
 * three sources. UpdateGUIThread's progress signal covers jobs this process runs. A
 * QFileSystemWatcher on the job folder, debounced by syncTimer_, drives SyncWithWorkspace for jobs
 * other processes add, change or remove. foreignTimer_ polls the jobs in foreignBusy_ that another
 * process owns. Rows are matched by the job id in hidden column 0, and each job end goes through
 * OnJobFinished for the power-off question.
 */
#include "app/Widget.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <iostream>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "Util/UserSettings.h"
#include "Util/Workspace.h"
#include "app/AppResources.h"
#include "app/CountDownMsgBox.h"
#include "app/CustomTabStyle.h"
#include "app/DialogFolders.h"
#include "app/DisplayFormat.h"
#include "app/FolderLine.h"
#include "app/KeepAwake.h"
#include "app/MyLabel.h"
#include "app/PreconditionCheck.h"
#include "app/QueueWatch.h"
#include "job/JobManager.h"
#include "job/UpdateGUIThread.h"
#include "server/ServerLog.h"

namespace {

// Reads the std::string as UTF-8, so ids, paths and texts built in std::string round-trip to the
// table unchanged.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Passed with every redraw of the output line (here, in the change dialog and in relocateGUI), so
// the line keeps one layout.
const char* const kOutputDirPrefix = " 输出目录:    ";
// Written into both columns of a failed job; update_jobsProgress_mainWindowUI also compares the
// parsed progress text with it to spot a failure, so both sides must use this exact text.
const char* const kFailedText = "转码失败";
// The single-shot sync timer restarts on every folder change, so a burst is synced once, 200 ms
// after its last change: changes at 0, 150 and 300 ms give one sync at 500 ms.
const int kSyncDelayMs = 200;
const int kForeignRefreshMs = 1000;
// Shown for a job another process runs before it has published any progress.
const char* const kForeignRunning = "其他进程转码中";

}  // namespace

// The order matters: BuildForm and place_lbMenu(…, true) create the widgets that relocateGUI
// moves, and init_tableWidgets sets the columns before load_existing_jobFile adds rows and FindRow
// reads column 0.
Widget::Widget(QWidget* parent, JobManager* manager)
    : QWidget(parent), manager_(manager != nullptr ? *manager : JobManager::Instance()) {
    BuildForm();
    BuildBatchAdd();
    place_lbMenu(40, 40, true);
    setWindowTitle(Q(AppInfo::WindowTitle()));
    setMinimumSize(800, 600);

    // Comes before relocateGUI, whose PlaceSignInCorner shows either the button or the user's
    // picture depending on the sign-in state.
    LoadLoginState();
    relocateGUI();
    load_outputDir();
    init_tableWidgets();
    load_existing_jobFile();

    // Not parented; it frees itself through deleteLater when its run ends, and the destructor
    // interrupts and waits for it.
    progressThread_ = new UpdateGUIThread(manager_);
    connect(progressThread_, &QThread::finished, progressThread_, &QObject::deleteLater);
    // The thread emits from its own thread, so Qt queues this slot onto the GUI thread and the
    // tables are only touched there.
    connect(progressThread_, &UpdateGUIThread::signal_transcode_progress_update, this,
            &Widget::update_jobsProgress_mainWindowUI);
    progressThread_->start(QThread::InheritPriority);

    // A custom context menu hands the slots the click position, from which the job menu is opened.
    for (QTableWidget* table : {tableWidgetRunning_, tableWidgetDone_, tableWidgetDel_}) {
        table->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    connect(tableWidgetRunning_, &QWidget::customContextMenuRequested, this,
            &Widget::slot_tableWidgetRunning_customContextMenuRequested);
    connect(tableWidgetDone_, &QWidget::customContextMenuRequested, this,
            &Widget::slot_tableWidgetDone_customContextMenuRequested);
    connect(tableWidgetDel_, &QWidget::customContextMenuRequested, this,
            &Widget::slot_tableWidgetDel_customContextMenuRequested);

    // Other processes (tranzio-cli) add, run and remove jobs in the same folder.
    jobFolderWatcher_ = new QFileSystemWatcher(this);
    jobFolderWatcher_->addPath(Q(Workspace::JobFilesDir()));
    syncTimer_ = new QTimer(this);
    syncTimer_->setSingleShot(true);
    syncTimer_->setInterval(kSyncDelayMs);
    // QOverload picks the argument-less start, so each change restarts the 200 ms countdown set
    // above instead of passing a new interval.
    connect(jobFolderWatcher_, &QFileSystemWatcher::directoryChanged, syncTimer_,
            QOverload<>::of(&QTimer::start));
    connect(syncTimer_, &QTimer::timeout, this, &Widget::SyncWithWorkspace);
    foreignTimer_ = new QTimer(this);
    foreignTimer_->setInterval(kForeignRefreshMs);
    connect(foreignTimer_, &QTimer::timeout, this, &Widget::RefreshForeignJobs);
    // Runs for the window's lifetime; RefreshForeignJobs has nothing to do while foreignBusy_ is
    // empty.
    foreignTimer_->start();

    precondition_check();
    check_new_version();
    // precondition_check and check_new_version may have set quitting_ (an update ending the
    // program), in which case no backend exchange is started.
    if (!quitting_) {
        backgroundOperation_ = ServerLog::background_operation_new_thread();
    }
    keepAwake_ = std::make_unique<KeepAwake>();
}

Widget::~Widget() {
    // Its transfers end at once when the program has aborted them (see RunTranzio).
    backgroundOperation_.waitForFinished();
    // The publisher uses the job manager, which must outlive it; it ends within a moment.
    progressThread_->requestInterruption();
    // Waits without a limit, so it relies on the thread checking its interruption request.
    progressThread_->wait();
    // Runs only after the publisher has stopped, so no other thread is using the manager while the
    // jobs are saved.
    manager_.SaveUnsavedJobs();
}

void Widget::BuildForm() {
    resize(800, 600);
    tabWidget_ = new QTabWidget(this);
    tabWidget_->setObjectName("tabWidget");
    // Each tab page has no layout: the table is a bare child whose geometry relocateGUI sets, and
    // it is written into the member passed by reference.
    const auto page = [this](const char* name, QTableWidget*& table, const char* tableName) {
        auto* widget = new QWidget();
        widget->setObjectName(name);
        table = new QTableWidget(widget);
        table->setObjectName(tableName);
        return widget;
    };
    tabRunning_ = page("tabRunning", tableWidgetRunning_, "tableWidgetRunning");
    tabRunning_->setLayoutDirection(Qt::LeftToRight);
    tabDone_ = page("tabDone", tableWidgetDone_, "tableWidgetDone");
    tabDel_ = page("tabDel", tableWidgetDel_, "tableWidgetDel");
    // The order gives the indices 0, 1 and 2 that relocateGUI's title loop depends on.
    tabWidget_->addTab(tabRunning_, "转码中");
    tabWidget_->addTab(tabDone_, "己完成");
    tabWidget_->addTab(tabDel_, "垃圾箱");
    tabWidget_->setCurrentIndex(0);

    btnAdd1File_ = new QPushButton("添加视频文件", this);
    btnAdd1File_->setObjectName("btnAdd1File");
    lineEditOutputDir_ = new QLineEdit("输出目录:", this);
    lineEditOutputDir_->setObjectName("lineEditOutputDir");
    btnChangeOutput_ = new QPushButton("更改", this);
    btnChangeOutput_->setObjectName("btnChangeOutput");
    checkBoxShutdown_ = new QCheckBox("转码完成后关机", this);
    checkBoxShutdown_->setObjectName("checkBoxShutdown");
    btnLogin_ = new QPushButton("微信扫码登录", this);
    btnLogin_->setObjectName("btnLogin");
    lbIcon_ = new QLabel("lbIcon", this);
    lbIcon_->setObjectName("lbIcon");
    lbName_ = new QLabel("lbName", this);
    lbName_->setObjectName("lbName");

    connect(btnAdd1File_, &QPushButton::clicked, this, &Widget::on_btnAdd1File_clicked);
    connect(btnChangeOutput_, &QPushButton::clicked, this, &Widget::on_btnChangeOutput_clicked);
    connect(btnLogin_, &QPushButton::clicked, this, &Widget::on_btnLogin_clicked);
    // relocateGUI and UIOp_RemoveJobRow use lbQueue_ and queueLineTimer_, so they must exist once
    // BuildForm returns.
    BuildQueueLine();
}

// create is true only from the constructor; later calls just re-pin the label to the top right, x
// = width - w - 10 (800 wide, w 40 gives x 750). The picture is scaled only once, since the size
// does not change afterwards.
void Widget::place_lbMenu(int w, int h, bool create) {
    if (create) {
        lbMenu = new MyLabel(this);
        connect(lbMenu, &MyLabel::clicked, this, &Widget::slot_on_lbMenu_clicked);
        lbMenu->setEnabled(true);
        lbMenu->show();
    }
    lbMenu->move(width() - w - 10, 5);
    lbMenu->resize(w, h);
    lbMenu->setToolTip("菜单");
    if (create) {
        const QPixmap picture(AppResources::Picture("menu.png"));
        if (!picture.isNull()) {
            lbMenu->setPixmap(picture.scaled(lbMenu->size(), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation));
        }
        lbMenu->setAlignment(Qt::AlignCenter);
    }
    lbMenu->show();
}

void Widget::relocateGUI() {
    const int W = width();
    const int H = height();
    btnAdd1File_->setGeometry(10, 10, 100, 30);
    lbQueue_->setGeometry(225, 10, W - 485, 30);
    place_lbMenu(40, 40, false);

    tabWidget_->setGeometry(0, 50, W + 2, H - 89);
    // relocateGUI runs on every resize; the null check keeps it to one style object, parented to
    // the window.
    if (tabStyle_ == nullptr) {
        tabStyle_ = new CustomTabStyle();
        tabStyle_->setParent(this);
        tabWidget_->tabBar()->setStyle(tabStyle_);
    }
    tabWidget_->setTabPosition(QTabWidget::West);
    for (QWidget* tab : {tabRunning_, tabDone_, tabDel_}) {
        tab->resize(W + 2, H - 89);
    }
    for (QTableWidget* table : {tableWidgetRunning_, tableWidgetDone_, tableWidgetDel_}) {
        table->setGeometry(0, 0, W - 98, H - 89);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
    }

    lineEditOutputDir_->setGeometry(5, H - 35, W - 260, 30);
    lineEditOutputDir_->setEnabled(false);
    lineEditOutputDir_->setFont(QFont("微软雅黑", 12, 75));
    // Display only, but it must stay readable: the default greyed-out text is too faint.
    QPalette readable = lineEditOutputDir_->palette();
    readable.setColor(QPalette::Disabled, QPalette::Text, QColor("#333333"));
    lineEditOutputDir_->setPalette(readable);
    // Elided anew for the new width.
    ShowFolderOnLine(*lineEditOutputDir_, kOutputDirPrefix, FolderOnLine(*lineEditOutputDir_));
    btnChangeOutput_->setGeometry(W - 255, H - 35, 60, 30);
    checkBoxShutdown_->setGeometry(W - 135, H - 35, 135, 30);

    PlaceSignInCorner();

    // Leaves exactly three tabs with their titles: it adds blank pages when there are fewer and
    // drops the extras when there are more; with three it only resets the texts.
    const char* const texts[] = {"转码中", "己完成", "垃圾箱"};
    for (int i = 0; i < 3; ++i) {
        if (i >= tabWidget_->count()) {
            tabWidget_->addTab(new QWidget(), "");
        }
        tabWidget_->setTabText(i, texts[i]);
    }
    // Index 3 each time, because the later tabs shift down after each removal.
    while (tabWidget_->count() > 3) {
        tabWidget_->removeTab(3);
    }
    LogUtil::Info("Widget::relocateGUI end.");
}

void Widget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relocateGUI();
}

void Widget::init_tableWidgets() {
    for (QTableWidget* table : {tableWidgetRunning_, tableWidgetDone_, tableWidgetDel_}) {
        // Column 0 holds the job id (hidden below) that FindRow matches, 1 the input file, 2 the
        // time left and 3 the progress.
        table->setColumnCount(4);
        table->setRowCount(0);
        table->setHorizontalHeaderLabels({"JobID", "文件名", "  剩余时间  ", "  转码进度  "});
        table->verticalHeader()->setHidden(true);
        table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    }
    for (QTableWidget* table : {tableWidgetRunning_, tableWidgetDone_, tableWidgetDel_}) {
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setColumnHidden(0, true);
    }
}

void Widget::load_outputDir() {
    const std::string folder = UserSettings::Instance().OutputDir();
    LogUtil::Info("Widget::load_outputDir,outputDir:" + folder);
    ShowFolderOnLine(*lineEditOutputDir_, kOutputDirPrefix, Q(folder));
}

void Widget::on_btnChangeOutput_clicked() {
    LogUtil::Info("Widget::on_btnChangeOutput_clicked, begin.");
    QFileDialog dialog(this, "", "", "");
    dialog.setWindowTitle("请选择一个输出目录");
    dialog.setDirectory(".");
    // Called after setDirectory, so the current folder is the start only when it sets none.
    OpenInLastOutputPickDir(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    // Cancelling or choosing nothing leaves both the line and the saved setting as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    // On Windows "C:/out" becomes "C:\out", and the folder is shown and saved in that form.
    const QString folder = QDir::toNativeSeparators(dialog.selectedFiles().first());
    ShowFolderOnLine(*lineEditOutputDir_, kOutputDirPrefix, folder);
    UserSettings::Instance().SetOutputDir(folder.toStdString());
    RememberOutputPickDir(dialog);
    LogUtil::Info("Widget::on_btnChangeOutput_clicked, new outputDir:" + folder.toStdString());
}

void Widget::load_existing_jobFile() {
    LogUtil::Info("Widget::load_existing_jobFile begin");
    // Each loaded job may already be run by another process, so its row then shows the progress
    // published there.
    for (const JobManager::JobPtr& job : manager_.LoadJobFiles()) {
        UIOp_AddJobRow(*job->GetRecord());
        ShowForeignState(job);
    }
}

// Deleted wins over completed, so a finished job that was deleted goes to the trash table.
// ShowFailReason runs after the row exists because it finds rows by id.
void Widget::UIOp_AddJobRow(const JobFile& record) {
    if (record.GetIsDeleted()) {
        UIOp_AddJobToDeleted(record);
    } else if (record.GetIsCompleted()) {
        UIOp_AddJobToCompleted(record);
    } else {
        UIOp_AddJobToRunning(record);
    }
    ShowFailReason(record);
}

void Widget::UIOp_RemoveJobRow(const std::string& jobId) {
    for (QTableWidget* table : {tableWidgetRunning_, tableWidgetDone_, tableWidgetDel_}) {
        const int row = FindRow(table, jobId);
        if (row >= 0) {
            table->removeRow(row);
        }
    }
    // Restarting the timer folds the removals of one pass into a single queue-line update.
    queueLineTimer_->start();
}

void Widget::SyncWithWorkspace() {
    // A folder removed and made again must be watched again.
    const QString folder = Q(Workspace::JobFilesDir());
    if (!jobFolderWatcher_->directories().contains(folder)) {
        jobFolderWatcher_->addPath(folder);
    }
    // Removed jobs lose their row and their foreign tracking. Added and changed jobs are removed
    // and added again, so each row moves to the table its current flags name.
    const JobManager::FolderChanges changes = manager_.SyncWithJobFolder();
    for (const std::string& id : changes.removed) {
        UIOp_RemoveJobRow(id);
        foreignBusy_.erase(id);
    }
    bool foreignJobCompleted = false;
    for (const JobManager::JobList* jobs : {&changes.added, &changes.changed}) {
        for (const JobManager::JobPtr& job : *jobs) {
            // True only for a job that was tracked as run elsewhere and is now completed, so a
            // completion by another process can also bring the power-off question.
            foreignJobCompleted |= foreignBusy_.erase(job->GetJobID()) > 0 && job->IsCompleted();
            UIOp_RemoveJobRow(job->GetJobID());
            UIOp_AddJobRow(*job->GetRecord());
            ShowForeignState(job);
        }
    }
    if (foreignJobCompleted) {
        OnJobFinished();
    }
    // Jobs came, went or ended elsewhere: the queue line counts them anew.
    queueLineTimer_->start();
}

void Widget::ShowForeignState(const std::shared_ptr<JobV3>& job) {
    const std::string& jobId = job->GetJobID();
    // Only a job idle here, neither completed nor deleted, owned by another process and with a row
    // in the running table is shown as foreign.
    if (job->IsRunning() || job->IsQueued() || job->GetRecord()->GetIsCompleted() ||
        job->GetRecord()->GetIsDeleted() || !job->GetRecord()->IsOwnedElsewhere() ||
        UIOp_GetJobRow_Running(jobId) < 0) {
        return;
    }
    foreignBusy_.insert(jobId);
    // "time left|progress", as the other process's publisher reported it.
    const std::vector<std::string> texts =
        StringUtil::Split(JobFile::ReadPublishedState(job->GetRecord()->GetPath()), '|');
    // With nothing published yet there are fewer than two parts, and both columns read
    // kForeignRunning; "A|B" gives time left A and progress B.
    if (texts.size() < 2) {
        UIOp_UpdateJobProgress(jobId, kForeignRunning, kForeignRunning);
    } else {
        UIOp_UpdateJobProgress(jobId, texts[0], texts[1]);
    }
}

void Widget::RefreshForeignJobs() {
    bool ended = false;
    // Loops over a copy because erasing from foreignBusy_ inside the loop would break iteration
    // over it.
    for (const std::string& id : std::set<std::string>(foreignBusy_)) {
        const auto job = manager_.GetJob(id);
        if (job && job->GetRecord()->IsOwnedElsewhere()) {
            ShowForeignState(job);
        } else {
            foreignBusy_.erase(id);
            ended = true;
        }
    }
    // The other process ended the job (or died): its job file tells how.
    if (ended) {
        // One re-read of the folder moves the ended jobs' rows to where their files now put them.
        SyncWithWorkspace();
    }
}

void Widget::AddRow(QTableWidget* table, const JobFile& record, const char* left,
                    const char* done) {
    // Appends at the end; the table takes the four new items.
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(Q(record.GetJobID())));
    table->setItem(row, 1, new QTableWidgetItem(Q(record.GetInputFile())));
    table->setItem(row, 2, new QTableWidgetItem(left));
    table->setItem(row, 3, new QTableWidgetItem(done));
}

void Widget::UIOp_AddJobToRunning(const JobFile& record) {
    std::cout << "UIOp_AddJobToRunning,rowCount:" << tableWidgetRunning_->rowCount() << std::endl;
    if (record.GetIsStopped()) {
        AddRow(tableWidgetRunning_, record, "Stopped", "Stopped");
    } else {
        AddRow(tableWidgetRunning_, record, "-:-:-", "0.00%");
    }
}

void Widget::UIOp_AddJobToCompleted(const JobFile& record) {
    std::cout << "UIOp_AddJobToCompleted,rowCount:" << tableWidgetDone_->rowCount() << std::endl;
    AddRow(tableWidgetDone_, record, "0 秒", "100.00%");
}

void Widget::UIOp_AddJobToDeleted(const JobFile& record) {
    if (record.GetIsStopped()) {
        AddRow(tableWidgetDel_, record, "Stopped", "Stopped");
    } else if (record.GetIsCompleted()) {
        AddRow(tableWidgetDel_, record, "0 秒", "100.00%");
    } else {
        AddRow(tableWidgetDel_, record, "-:-:-", "0.00%");
    }
}

// Linear search by id; rows with no id item are skipped, and -1 means no row holds the job.
int Widget::FindRow(QTableWidget* table, const std::string& jobId) const {
    const QString id = Q(jobId);
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* item = table->item(row, 0);
        if (item != nullptr && item->text() == id) {
            return row;
        }
    }
    return -1;
}

int Widget::UIOp_GetJobRow_Running(const std::string& jobId) const {
    return FindRow(tableWidgetRunning_, jobId);
}

int Widget::UIOp_GetJobRow_Completed(const std::string& jobId) const {
    return FindRow(tableWidgetDone_, jobId);
}

int Widget::UIOp_GetJobRow_Deleted(const std::string& jobId) const {
    return FindRow(tableWidgetDel_, jobId);
}

std::string Widget::UIOp_GetJobIDOfRow(QTableWidget* table, int row) const {
    const QTableWidgetItem* item = table->item(row, 0);
    return item == nullptr ? std::string() : item->text().toStdString();
}

void Widget::update_jobsProgress_mainWindowUI(QString jobsProgress) {
    const std::string json = jobsProgress.toStdString();
    std::cout << "update_jobsProgress_mainWindowUI,json_str:" << json << std::endl;
    // A job counts as done when its progress parses above 0.99999 and its time left below 0.00001:
    // progress "1" with time "0" is done, with time "3" it is not. A failure is checked first.
    for (const auto& [id, texts] : JobManager::ParseJobsProgress(json)) {
        UIOp_UpdateJobProgress(id, texts.first, texts.second);
        if (texts.second == kFailedText) {
            UIOp_JobFailed(id);
        } else if (StringUtil::ToDouble(texts.second) > 0.99999 &&
                   StringUtil::ToDouble(texts.first) < 0.00001) {
            std::cout << "update_jobsProgress_mainWindowUI,call jobDone,jobID:" << id << std::endl;
            UIOp_JobDone(id);
        }
    }
    std::cout << "update_jobsProgress_mainWindowUI end." << std::endl;
}

void Widget::UIOp_UpdateJobProgress(const std::string& jobId, const std::string& leftTime,
                                    const std::string& progress) {
    // Only running-table rows are updated; for a job elsewhere this logs and returns, and the
    // queue-line record is not touched.
    const int row = UIOp_GetJobRow_Running(jobId);
    if (row == -1) {
        std::cout << "Error,UIOp_UpdateJobProgress,can't find UI item for job:" << jobId
                  << std::endl;
        return;
    }
    if (QTableWidgetItem* left = tableWidgetRunning_->item(row, 2)) {
        left->setText(Q(DisplayFormat::FormatLeftTime(leftTime)));
    } else {
        std::cout << "Error,UIOp_UpdateJobProgress col=2,item=NULL!" << std::endl;
    }
    if (QTableWidgetItem* done = tableWidgetRunning_->item(row, 3)) {
        done->setText(Q(DisplayFormat::FormatProgress(progress)));
    } else {
        std::cout << "Error,UIOp_UpdateJobProgress col=3,item=NULL!" << std::endl;
    }
    // Kept for the queue line, which sums what the rows show.
    RememberShownProgress(jobId, leftTime, progress);
}

void Widget::UIOp_JobDone(const std::string& jobId) {
    const int row = UIOp_GetJobRow_Running(jobId);
    if (row == -1) {
        std::cout << "Error,Widget::UIOp_JobDone,Unknown error,row=-1" << std::endl;
        // The row already moved (the job finished while its menu was open, or the folder
        // was synced first): the power-off question still belongs to this completion.
        if (UIOp_GetJobRow_Completed(jobId) >= 0) {
            OnJobFinished();
        }
        return;
    }
    tableWidgetRunning_->removeRow(row);
    // The completed row is built from the manager's record; when the manager no longer has the
    // job, the row just leaves the running table.
    if (const auto job = manager_.GetJob(jobId)) {
        UIOp_AddJobToCompleted(*job->GetRecord());
    }
    NoticeJobEnded(jobId, false);
    OnJobFinished();
}

void Widget::StopAllAndQuit() {
    LogUtil::Info("Widget::StopAllAndQuit, a termination request: stopping the jobs.");
    // A dialog left open would go on to add a job after the stop.
    quitting_ = true;
    // Closes every visible modal top-level window other than this one, so none of them acts after
    // the stop.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != this && widget->isModal() && widget->isVisible()) {
            widget->close();
        }
    }
    stop_all_running_jobs();
    LogUtil::Flush();
    // The log is flushed first, so the lines about the stop are written before the event loop
    // ends.
    QCoreApplication::quit();
}

// A failed job keeps its row, reading "转码失败", and can be run again.
void Widget::UIOp_JobFailed(const std::string& jobId) {
    LogUtil::Info("Widget::UIOp_JobFailed, jobID:" + jobId);
    // Fills both columns and the tool tips from the reason saved in the job's record.
    if (const auto job = manager_.GetJob(jobId)) {
        ShowFailReason(*job->GetRecord());
    }
    NoticeJobEnded(jobId, true);
    OnJobFinished();
}

void Widget::ShowFailReason(const JobFile& record) {
    const QString reason = Q(record.GetFailReason());
    // A job whose last run failed reads as failed, as it did when it failed here.
    if (!reason.isEmpty()) {
        UIOp_UpdateJobProgress(record.GetJobID(), kFailedText, kFailedText);
    }
    for (QTableWidget* table : {tableWidgetRunning_, tableWidgetDone_, tableWidgetDel_}) {
        const int row = FindRow(table, record.GetJobID());
        // row >= 0 in the condition skips tables without the job; column 0 is hidden and gets no
        // tip.
        for (int column = 1; row >= 0 && column < 4; ++column) {
            if (QTableWidgetItem* cell = table->item(row, column)) {
                cell->setToolTip(reason.isEmpty() ? QString() : "转码失败: " + reason);
            }
        }
    }
}

void Widget::OnJobFinished() {
    // Jobs that other programs run count too: powering off would end them.
    if (!checkBoxShutdown_->isChecked() || manager_.GetRunningListCount() > 0 ||
        !foreignBusy_.empty()) {
        return;
    }
    if (ShowCountDown(this)) {
        std::cout << "Machine will be shutdown!!!!!!!" << std::endl;
        OSUtil::ShutdownMachineNow();
    } else {
        std::cout << "Machine shutdown was canceled!!!!!!!" << std::endl;
    }
}

void Widget::closeEvent(QCloseEvent* event) {
    // Only jobs this process runs bring up the question; foreign jobs are left to their own
    // processes.
    if (quitting_ || manager_.GetRunningListCount() == 0) {
        event->accept();
        return;
    }
    QMessageBox box;
    box.setText("提示");
    box.setWindowTitle(Q(AppInfo::DisplayName()));
    box.setInformativeText("确认退出? 如退出,所有正在转码的任务将被停止!!!");
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    if (box.exec() == QMessageBox::Ok) {
        stop_all_running_jobs();
        event->accept();
    } else {
        event->ignore();
    }
}

void Widget::stop_all_running_jobs() {
    // StopAllJobs gives the ids it stopped, and each running row then reads "stopped".
    for (const std::string& id : manager_.StopAllJobs()) {
        UIOp_UpdateJobProgress(id, "stopped", "stopped");
    }
}

bool Widget::IsBusyHere(const std::string& jobId) const {
    const auto job = manager_.GetJob(jobId);
    // Unlike IsBusy, a job that only another process owns does not count.
    return job && (job->IsRunning() || job->IsQueued());
}

bool Widget::IsBusy(const std::string& jobId) const {
    const auto job = manager_.GetJob(jobId);
    return job && (job->IsRunning() || job->IsQueued() || job->GetRecord()->IsOwnedElsewhere());
}

void Widget::precondition_check() {
    LogUtil::Info("Widget::precondition_check begin");
    // One modal box per missing item, shown in turn while the constructor waits.
    for (const std::string& notice : MissingPreconditions(OSUtil::GetAppDirPath())) {
        QMessageBox::information(this, "DebugInfo", Q(notice), QMessageBox::Ok);
    }
}
