// The job menu of the three tables and its actions.
#include <QAbstractButton>
#include <QCheckBox>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QTableWidget>
#include <iostream>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "app/DesktopServices.h"
#include "app/JobEstimate.h"
#include "app/SettingWindow1File.h"
#include "app/Widget.h"
#include "job/JobManager.h"

namespace {

// The answer from the total-delete box. deleteOutput has meaning only when confirmed is true.
struct TotalDeleteAnswer {
    bool confirmed = false;
    bool deleteOutput = false;
};

TotalDeleteAnswer ShowTotalDeleteConfirm(QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromStdString(AppInfo::DisplayName()));
    box.setText("你确定要彻底删除这个转码任务么?");
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.button(QMessageBox::Yes)->setText("确定,立即删除!");
    box.button(QMessageBox::No)->setText("取消,暂不删除!");
    // The checkbox is parented to the box, which deletes it. It is read after exec and before the
    // box goes out of scope.
    auto* deleteOutput = new QCheckBox("同时删除转码输出文件.", &box);
    deleteOutput->setChecked(true);
    box.setCheckBox(deleteOutput);
    const bool confirmed = box.exec() == QMessageBox::Yes;
    return {confirmed, deleteOutput->isChecked()};
}

}  // namespace

// Table numbers: 1 is running, 2 is done, 3 is deleted. ShowJobMenu and ContextTable both depend
// on them.
void Widget::slot_tableWidgetRunning_customContextMenuRequested(const QPoint& pos) {
    LogUtil::Info("Widget::slot_tableWidgetRunning_customContextMenuRequested begin.");
    ShowJobMenu(1, tableWidgetRunning_, pos);
}

void Widget::slot_tableWidgetDone_customContextMenuRequested(const QPoint& pos) {
    LogUtil::Info("Widget::slot_tableWidgetDone_customContextMenuRequested begin.");
    ShowJobMenu(2, tableWidgetDone_, pos);
}

void Widget::slot_tableWidgetDel_customContextMenuRequested(const QPoint& pos) {
    LogUtil::Info("Widget::slot_tableWidgetDel_customContextMenuRequested begin.");
    ShowJobMenu(3, tableWidgetDel_, pos);
}

void Widget::ShowJobMenu(int tableNum, QTableWidget* table, const QPoint& pos) {
    // A click on an empty part of the table opens no menu.
    const QTableWidgetItem* item = table->itemAt(pos);
    if (item == nullptr) {
        return;
    }
    const std::string id = UIOp_GetJobIDOfRow(table, item->row());
    const auto job = manager_.GetJob(id);
    // The row's job must still be known to the manager.
    if (id.empty() || !job) {
        return;
    }
    // busy disables "start again"; only busyHere enables "stop".
    const bool busy = IsBusy(id);
    const bool busyHere = IsBusyHere(id);
    const bool deleted = job->GetRecord()->GetIsDeleted();

    QMenu menu;
    // Each entry pairs a text, a slot that takes no arguments and an enabled flag, so the menu is
    // built in one loop and in the order listed.
    struct Entry {
        const char* text;
        void (Widget::*slot)();
        bool enabled;
    };
    const Entry entries[] = {
        {"打开输入文件所在目录", &Widget::slot_openInputAction_trigger, true},
        {"打开输出文件所在目录", &Widget::slot_openOutputAction_trigger, true},
        {"再次转码", &Widget::slot_startAction_trigger, tableNum == 1 && !busy},
        // A job another process runs is stopped there.
        {"停止转码", &Widget::slot_stopAction_trigger, busyHere},
        {"删除", &Widget::slot_delAction_trigger, !deleted},
        {"彻底删除", &Widget::slot_totalDelAction_trigger, tableNum == 3},
        {"清空垃圾箱", &Widget::slot_delAllAction_trigger, tableNum == 3},
        {"属性", &Widget::slot_propertyAction_trigger, true},
    };
    // Saved before exec because the slots take no arguments: they read the job back through
    // ContextTable and ContextJobId while the menu runs modally.
    contextTableNum = tableNum;
    contextRow = item->row();
    contextJobId_ = id;
    for (const Entry& entry : entries) {
        QAction* action = menu.addAction(entry.text);
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, entry.slot);
    }
    // The queue entries come after the fixed ones, and only on the running table.
    if (tableNum == 1) {
        AddQueueEntries(menu);
    }
    menu.exec(QCursor::pos());
}

// Any number other than 1 to 3 gives nullptr.
QTableWidget* Widget::ContextTable() const {
    switch (contextTableNum) {
        case 1:
            return tableWidgetRunning_;
        case 2:
            return tableWidgetDone_;
        case 3:
            return tableWidgetDel_;
        default:
            return nullptr;
    }
}

// With no context table, every slot gets an empty id and does nothing.
std::string Widget::ContextJobId() const {
    return ContextTable() == nullptr ? std::string() : contextJobId_;
}

// Gives the table that holds the job now, checked in order running, done, deleted, or 0 if none
// does. Slots use it to recheck the job, since the saved context may be out of date.
int Widget::TableNumOf(const std::string& jobId) const {
    if (UIOp_GetJobRow_Running(jobId) >= 0) return 1;
    if (UIOp_GetJobRow_Completed(jobId) >= 0) return 2;
    if (UIOp_GetJobRow_Deleted(jobId) >= 0) return 3;
    return 0;
}

void Widget::ShowBusyNotice() {
    QMessageBox::information(this, "提示", "正在转码, 停止转码后才能删除!", QMessageBox::Ok);
}

void Widget::slot_openInputAction_trigger() {
    LogUtil::Info("Widget::slot_openInputAction_trigger, begin.");
    if (const auto job = manager_.GetJob(ContextJobId())) {
        OpenInExplorer(OSUtil::GetParentDir(job->GetRecord()->GetInputFile()));
    }
}

void Widget::slot_openOutputAction_trigger() {
    LogUtil::Info("Widget::slot_openOutputAction_trigger, begin.");
    if (const auto job = manager_.GetJob(ContextJobId())) {
        OpenInExplorer(OSUtil::GetParentDir(job->GetRecord()->GetOutputFile()));
    }
}

void Widget::slot_startAction_trigger() {
    LogUtil::Info("Widget::slot_startAction_trigger, begin.");
    const std::string id = ContextJobId();
    if (!id.empty()) {
        StartJob(id);
    }
}

// Returns false when the job is busy, is not in the running table, or RunJob fails. Only a
// successful run removes the id from foreignBusy_.
bool Widget::StartJob(const std::string& id) {
    if (IsBusy(id)) {
        std::cout << "Error,job:" << id
                  << "is running, can't running again, this step shouldn't be executed!"
                  << std::endl;
        return false;
    }
    if (TableNumOf(id) != 1) {
        std::cout << "Error,slot_startAction_trigger menu start should be disabled when Done and Del."
                  << std::endl;
        return false;
    }
    std::cout << "slot_startAction_trigger,=====start Run job." << std::endl;
    if (!manager_.RunJob(id)) {
        return false;
    }
    foreignBusy_.erase(id);
    return true;
}

void Widget::slot_stopAction_trigger() {
    LogUtil::Info("Widget::slot_stopAction_trigger, begin.");
    const std::string id = ContextJobId();
    // Only a job in the running table and busy in this process can be stopped.
    if (id.empty() || TableNumOf(id) != 1 || !IsBusyHere(id)) {
        return;
    }
    manager_.StopJob(id);
    UIOp_UpdateJobProgress(id, "stopped", "stopped");
}

void Widget::slot_delAction_trigger() {
    LogUtil::Info("Widget::slot_delAction_trigger, begin.");
    QTableWidget* table = ContextTable();
    if (table == nullptr) {
        std::cout << "Error,slot_delAction_trigger,num!={1,2,3}" << std::endl;
        return;
    }
    const std::string id = ContextJobId();
    const auto job = manager_.GetJob(id);
    const int tableNum = TableNumOf(id);
    // Table 3 means the job is already in the trash; 0 means it is shown in no table.
    if (id.empty() || !job || tableNum == 3 || tableNum == 0) {
        return;
    }
    if (job->GetRecord()->GetIsDeleted()) {
        std::cout << "job:" << id << "already deleted, can't delete again, this step shouldn't be executed!"
                  << std::endl;
        return;
    }
    if (IsBusy(id)) {
        ShowBusyNotice();
        return;
    }
    // Another program may have taken the job since the check above.
    if (!job->SetDeleted(true)) {
        ShowBusyNotice();
        return;
    }
    // Removed from its current table, then added to the deleted table.
    UIOp_RemoveJobRow(id);
    UIOp_AddJobToDeleted(*job->GetRecord());
}

void Widget::slot_totalDelAction_trigger() {
    LogUtil::Info("Widget::slot_totalDelAction_trigger, begin.");
    if (ContextTable() == nullptr) {
        std::cout << "Error,slot_totalDelAction_trigger,num!={1,2,3}" << std::endl;
        return;
    }
    const std::string id = ContextJobId();
    if (id.empty()) {
        return;
    }
    if (TableNumOf(id) != 3) {
        std::cout << "Error,slot_totalDelAction_trigger,only allow total delete when tableWidgetDel"
                  << std::endl;
        return;
    }
    if (IsBusy(id)) {
        ShowBusyNotice();
        return;
    }
    // Asked only after the busy check, so a busy job never shows the box.
    const TotalDeleteAnswer answer = ShowTotalDeleteConfirm(this);
    if (!answer.confirmed) {
        return;
    }
    std::cout << "Widget::slot_totalDelAction_trigger,deleteJob:1,deleteOutFile:"
              << (answer.deleteOutput ? "1" : "0") << std::endl;
    if (!manager_.TotalDelete(id, answer.deleteOutput)) {
        ShowBusyNotice();
        return;
    }
    UIOp_RemoveJobRow(id);
}

void Widget::slot_delAllAction_trigger() {
    LogUtil::Info("Widget::slot_delAllAction_trigger, begin.");
    if (ContextTable() == nullptr) {
        std::cout << "Error,slot_delAllAction_trigger,num!={1,2,3}" << std::endl;
        return;
    }
    // This checks the saved table number, not TableNumOf, because emptying the trash concerns no
    // single job.
    if (contextTableNum != 3) {
        std::cout << "Error,slot_delAllAction_trigger,only allow delete all when tableWidgetDel"
                  << std::endl;
        return;
    }
    QMessageBox ask(QMessageBox::Question, "清空垃圾箱", "你确定要清空垃圾箱么? 清空后无法恢复!",
                    QMessageBox::Yes | QMessageBox::No, nullptr,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (ask.exec() != QMessageBox::Yes) {
        return;
    }
    // Rows are walked bottom-up so that removeRow never shifts a row not yet visited: with rows 0
    // to 2, row 2 is removed first, then 1, then 0. The first busy job or failed delete ends the
    // loop, leaving the rows above it in place. Output files are kept.
    for (int row = tableWidgetDel_->rowCount() - 1; row >= 0; --row) {
        // Rows with no item or no id are skipped and stay in the table.
        if (tableWidgetDel_->item(row, 0) == nullptr) {
            std::cout << "QTableWidgetItem item is nullptr,i:" << row << std::endl;
            continue;
        }
        const std::string id = UIOp_GetJobIDOfRow(tableWidgetDel_, row);
        if (id.empty()) {
            std::cout << "jobID is empty,i:" << row << std::endl;
            continue;
        }
        if (IsBusy(id)) {
            ShowBusyNotice();
            return;
        }
        if (!manager_.TotalDelete(id, false)) {
            ShowBusyNotice();
            return;
        }
        tableWidgetDel_->removeRow(row);
    }
    LogUtil::Info("Widget::slot_delAllAction_trigger, end.");
}

void Widget::slot_propertyAction_trigger() {
    LogUtil::Info("Widget::slot_propertyAction_trigger, begin.");
    const auto job = manager_.GetJob(ContextJobId());
    if (!job) {
        return;
    }
    // Opened with an empty output and the job's id, then extended by AddEstimateBesideRealSize
    // before exec.
    SettingWindow1File properties(nullptr, job->GetRecord()->GetInputFile(), "", true,
                                  job->GetJobID(), &manager_);
    properties.setWindowTitle("属性");
    AddEstimateBesideRealSize(properties, *job->GetRecord());
    properties.exec();
}
