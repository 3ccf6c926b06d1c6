#pragma once

#include <QFuture>
#include <QWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "transcode/BatchPlan.h"

class CustomTabStyle;
class JobFile;
class JobManager;
class JobV3;
class KeepAwake;
class MyLabel;
class Notifier;
class QCheckBox;
class QFileSystemWatcher;
class QTimer;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class UpdateGUIThread;
struct QueueWatch;

// The program's main window: the running, completed and deleted job tables, adding files,
// the job menus, the output folder, and the power-off question when all jobs are done.
class Widget final : public QWidget {
    Q_OBJECT

public:
    // manager: the jobs shown (the program's own by default; tests pass their own).
    explicit Widget(QWidget* parent = nullptr, JobManager* manager = nullptr);
    ~Widget() override;

    // Tells the user, once per missing item, when the encoder tools next to the program are
    // missing. Never stops the program.
    void precondition_check();
    // Offers an installer of a newer version that an earlier start downloaded; on "安装"
    // starts it and quits, on "退出" quits.
    void check_new_version();
    // Restores a saved sign-in: the user's picture and "已登录" in the corner.
    void LoadLoginState();
    // Asks, then removes the saved sign-in.
    void DoLogout();

    void relocateGUI();
    void place_lbMenu(int w, int h, bool create);
    void init_tableWidgets();
    void load_outputDir();
    void load_existing_jobFile();
    void stop_all_running_jobs();
    // A termination request: stops the jobs as closing with "确认" does, then ends the
    // event loop.
    void StopAllAndQuit();

    // Table operations.
    void UIOp_AddJobToRunning(const JobFile& record);
    void UIOp_AddJobToCompleted(const JobFile& record);
    void UIOp_AddJobToDeleted(const JobFile& record);
    int UIOp_GetJobRow_Running(const std::string& jobId) const;
    int UIOp_GetJobRow_Completed(const std::string& jobId) const;
    int UIOp_GetJobRow_Deleted(const std::string& jobId) const;
    std::string UIOp_GetJobIDOfRow(QTableWidget* table, int row) const;
    // Adds the job's row to the table its flags name.
    void UIOp_AddJobRow(const JobFile& record);
    // Removes the job's row from whichever table holds it.
    void UIOp_RemoveJobRow(const std::string& jobId);
    void UIOp_UpdateJobProgress(const std::string& jobId, const std::string& leftTime,
                                const std::string& progress);
    void UIOp_JobDone(const std::string& jobId);

    // The widgets, by role, for the window's own parts and for tests.
    QTableWidget* RunningTable() const { return tableWidgetRunning_; }
    QTableWidget* DoneTable() const { return tableWidgetDone_; }
    QTableWidget* DeletedTable() const { return tableWidgetDel_; }
    QTabWidget* Tabs() const { return tabWidget_; }
    QLineEdit* OutputDirLine() const { return lineEditOutputDir_; }
    QCheckBox* ShutdownBox() const { return checkBoxShutdown_; }
    // The whole queue at a glance: jobs running and waiting, and the time left for all.
    QLabel* QueueLine() const { return lbQueue_; }
    // Where notices of ended jobs go: the desktop's by default (tests pass their own).
    void SetNotifier(Notifier& notifier);

    // Adds files and folders (the video files in them) as the add dialog does with several
    // files: paths as Qt shows them, files probed together, one quality for all.
    void AddPaths(const QStringList& shownPaths);

public slots:
    void on_btnAdd1File_clicked();
    void on_btnAddFolder_clicked();
    void update_jobsProgress_mainWindowUI(QString jobsProgress);
    void slot_tableWidgetRunning_customContextMenuRequested(const QPoint& pos);
    void slot_tableWidgetDone_customContextMenuRequested(const QPoint& pos);
    void slot_tableWidgetDel_customContextMenuRequested(const QPoint& pos);
    void slot_openInputAction_trigger();
    void slot_openOutputAction_trigger();
    void slot_startAction_trigger();
    void slot_stopAction_trigger();
    void slot_delAction_trigger();
    void slot_totalDelAction_trigger();
    void slot_delAllAction_trigger();
    void slot_propertyAction_trigger();
    void slot_startAllAction_trigger();
    void slot_stopAllAction_trigger();
    void on_btnChangeOutput_clicked();
    // Sign-in and the top-right menu.
    void on_btnLogin_clicked();
    void slot_on_lbMenu_clicked();
    void slot_loginAction_trigger();
    void slot_DIDAction_trigger();
    void slot_supportAction_trigger();
    void slot_aboutAction_trigger();
    // Takes in what other processes did in the job folder.
    void SyncWithWorkspace();
    // Shows the progress of the jobs other processes run, and notices when they end.
    void RefreshForeignJobs();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Files and folders dropped on the window are added as with AddPaths.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildForm();
    // Adding files (WidgetAddFile.cpp, WidgetBatchAdd.cpp).
    void BuildBatchAdd();
    void AddOneFile(const std::string& input);
    void AddMany(const std::vector<std::string>& inputs,
                 std::vector<BatchPlan::RefusedFile> refused);
    // The job's file, its row and its place in the queue; the reason when it was not made.
    std::string CreateAndListJob(const std::string& input, const std::string& outputDir,
                                 const std::string& quality, const std::string& output);
    void AddRow(QTableWidget* table, const JobFile& record, const char* left, const char* done);
    int FindRow(QTableWidget* table, const std::string& jobId) const;
    void ShowJobMenu(int tableNum, QTableWidget* table, const QPoint& pos);
    QTableWidget* ContextTable() const;
    // The job the menu was opened on (kept by id: rows move while a menu is open).
    std::string ContextJobId() const;
    // 1, 2 or 3: the table that holds the job now; 0 when none does.
    int TableNumOf(const std::string& jobId) const;
    // Running or queued here, or owned by another process.
    bool IsBusy(const std::string& jobId) const;
    bool IsBusyHere(const std::string& jobId) const;
    // For a job another process runs: its row shows the progress published there.
    void ShowForeignState(const std::shared_ptr<JobV3>& job);
    void ShowBusyNotice();
    // After a job ended (completed or failed): the power-off question when asked for.
    void OnJobFinished();
    void UIOp_JobFailed(const std::string& jobId);
    // Hides the window and ends the program once the event loop runs; running jobs stop
    // (and resume at the next start).
    void QuitSoon();
    void ShowUserPicture();
    // The sign-in button when signed out; the user's picture and "已登录" when signed in.
    void PlaceSignInCorner();
    // The row's tool tip tells why the job's last run failed (none when it did not).
    void ShowFailReason(const JobFile& record);
    // Runs a job of the running table that is not busy; false when it did not start.
    bool StartJob(const std::string& jobId);

    // The whole queue (WidgetQueue.cpp).
    struct QueuedRow {
        std::string id;
        std::shared_ptr<JobV3> job;
        bool running;  // else waiting for its turn
    };
    void BuildQueueLine();
    void RememberShownProgress(const std::string& jobId, const std::string& leftTime,
                               const std::string& progress);
    std::vector<QueuedRow> QueuedRows() const;
    void ShowQueueLine();
    // A notice of the job's end, and of the queue's when it was the last.
    void NoticeJobEnded(const std::string& jobId, bool failed);
    bool IsStartableByAll(const std::string& jobId) const;
    bool CanStartAll() const;
    bool CanStopAll() const;
    void AddQueueEntries(QMenu& menu);

    JobManager& manager_;
    int contextTableNum = 0;
    int contextRow = 0;
    std::string contextJobId_;
    UpdateGUIThread* progressThread_ = nullptr;
    MyLabel* lbMenu = nullptr;

    QTabWidget* tabWidget_ = nullptr;
    QWidget* tabRunning_ = nullptr;
    QWidget* tabDone_ = nullptr;
    QWidget* tabDel_ = nullptr;
    QTableWidget* tableWidgetRunning_ = nullptr;
    QTableWidget* tableWidgetDone_ = nullptr;
    QTableWidget* tableWidgetDel_ = nullptr;
    QPushButton* btnAdd1File_ = nullptr;
    QLineEdit* lineEditOutputDir_ = nullptr;
    QPushButton* btnChangeOutput_ = nullptr;
    QCheckBox* checkBoxShutdown_ = nullptr;
    QPushButton* btnLogin_ = nullptr;
    QLabel* lbIcon_ = nullptr;
    QLabel* lbName_ = nullptr;
    QLabel* lbQueue_ = nullptr;
    QTimer* queueLineTimer_ = nullptr;  // gathers the rows changed in one pass into one update
    std::unique_ptr<QueueWatch> queue_;
    CustomTabStyle* tabStyle_ = nullptr;

    std::unique_ptr<KeepAwake> keepAwake_;
    QFileSystemWatcher* jobFolderWatcher_ = nullptr;
    QTimer* syncTimer_ = nullptr;     // gathers a burst of folder changes into one sync
    QTimer* foreignTimer_ = nullptr;  // follows jobs that other processes run
    std::set<std::string> foreignBusy_;  // rows showing a job another process runs
    bool quitting_ = false;  // a termination request or an update is ending the program
    QFuture<void> backgroundOperation_;  // the backend exchanges of this start
};
