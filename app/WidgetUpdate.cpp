// The window's half of the self-update: offering an installer that an earlier start
// downloaded and verified.
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <iostream>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "Util/Workspace.h"
#include "app/NewVersionDialog.h"
#include "app/Widget.h"
#include "job/JobManager.h"
#include "server/InstallerFiles.h"

namespace {

const int kQuitPollMs = 100;

void EndOfCheck() { std::cout << "check_new_version end." << std::endl; }

}  // namespace

void Widget::check_new_version() {
    const std::string dataDir = Workspace::AppDataDir();
    if (!QDir(QString::fromStdString(dataDir)).exists()) {
        std::cout << "Not find installer_dir:" << dataDir << std::endl;
        EndOfCheck();
        return;
    }
    const std::string recordPath = InstallerFiles::RecordPath();
    if (!OSUtil::FileExists(recordPath)) {
        std::cout << "Not find success_file:" << recordPath << std::endl;
        EndOfCheck();
        const std::string current = InstallerFiles::InstallerPath(AppInfo::Version());
        if (OSUtil::FileExists(current)) {
            OSUtil::RemoveFile(current);
            LogUtil::Info("check_new_version,deleted installer file of current version:" + current);
        }
        return;
    }
    const InstallerFiles::Record record = InstallerFiles::ReadRecord();
    // The version names a file: a record that is not a version text (edited by hand, or
    // damaged) is dropped rather than followed out of the data folder.
    if (!StringUtil::IsValidVersion(record.version)) {
        OSUtil::RemoveFile(recordPath);
        LogUtil::Info("check_new_version,deleted a record without a valid version:" + recordPath);
        return;
    }
    const std::string installer = InstallerFiles::InstallerPath(record.version);
    if (!OSUtil::FileExists(installer)) {
        std::cout << "Not find installer_file:" << installer << std::endl;
        EndOfCheck();
        return;
    }
    if (StringUtil::CompareVersion(record.version, AppInfo::Version()) != 1) {
        OSUtil::RemoveFile(installer);
        OSUtil::RemoveFile(recordPath);
        LogUtil::Info("check_new_version,The downloaded installer is old, deleted installer_file:" +
                      installer + ",deleted success_file:" + recordPath);
        return;
    }
    // Only an explicit "true" forces the update; a record without it lets the user wait.
    const bool force = record.force == "true";
    const int answer = ShowNewVersionDialog(this, AppInfo::Version(), record.version, force);
    switch (answer) {
    case 1:
        LogUtil::Info("check_new_version,start to install installer_file:" + installer);
        if (!QProcess::startDetached(QString::fromStdString(installer), {})) {
            LogUtil::Info("check_new_version,the installer did not start:" + installer);
            QMessageBox::information(this, "提示",
                                     "安装程序无法启动:\n" + QString::fromStdString(installer),
                                     QMessageBox::Ok);
            return;
        }
        break;
    case 2:
        LogUtil::Info("check_new_version,User choose to not install this installer:" + installer);
        return;
    case 3:
        LogUtil::Info("check_new_version,User choose to exit");
        break;
    default:
        LogUtil::Info("check_new_version,Unknown ret:" + std::to_string(answer));
        break;
    }
    QuitSoon();
}

void Widget::QuitSoon() {
    // The event loop has not started yet: quitting now would be lost, so a timer does it
    // once the loop runs.
    quitting_ = true;
    hide();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
        stop_all_running_jobs();
        close();
        QCoreApplication::quit();
    });
    timer->start(kQuitPollMs);
}
