/*
 * Shows a small dialog with a loading animation while a pool thread runs the sign-in steps, then
 * closes it with the page address those steps produced. The constructor starts do_thread through
 * QtConcurrent and watches it with a QFutureWatcher. When the watcher reports the end, the dialog
 * emits signal_close_waiting_window, whose slot stores the address in result_ and closes the
 * dialog.
 */
#include "app/WaitingWxLogin.h"

#include <QLabel>
#include <QMovie>
#include <QtConcurrent>
#include <iostream>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "app/AnimationDialog.h"
#include "server/CaiHongLogin.h"
#include "server/ServerLog.h"

WaitingWxLogin::WaitingWxLogin(QWidget* parent, const std::string& kind)
    : QDialog(parent), label_gif_(new QLabel(this)), movie_(new QMovie(this)) {
    setObjectName("WaitingWxLogin");
    resize(466, 340);
    label_gif_->setObjectName("label_gif");
    label_gif_->setGeometry(70, 60, 321, 201);
    ShowAnimationAlone(*this, *label_gif_);

    PlayLoadingAnimation(*label_gif_, *movie_);

    connect(this, &WaitingWxLogin::signal_close_waiting_window, this,
            &WaitingWxLogin::slot_close_waiting_window);
    // Connected before setFuture, so a task that ends at once still delivers its finished signal
    // here.
    connect(&steps_, &QFutureWatcher<std::string>::finished, this,
            [this] { emit signal_close_waiting_window(QString::fromStdString(steps_.result())); });
    steps_.setFuture(QtConcurrent::run(&WaitingWxLogin::do_thread, kind));
}

std::string WaitingWxLogin::do_thread(const std::string& kind) {
    std::cout << "WaitingWxLogin::do_thread begin:" << kind << std::endl;
    ServerLog::AppLogs_new_thread("info", "start login");
    const bool debug = AppInfo::DebugMode();
    const std::string connectUrl = CaiHongLogin::Get_connect_url_step1(kind);
    // The full address reaches the log only in debug mode; otherwise the line only records that it
    // was made.
    LogUtil::Info(debug ? "WaitingWxLogin::do_thread,connect_url_step1:" + connectUrl
                        : "WaitingWxLogin::do_thread,connect_url_step1 generated.");
    const std::string jumpUrl = CaiHongLogin::Get_jump_url_step2(connectUrl);
    LogUtil::Info("WaitingWxLogin::do_thread,jump_url_step2:" + (debug ? jumpUrl : ""));
    // Nothing to follow when the service gave no page.
    const std::string pageUrl =
        jumpUrl.empty() ? "" : CaiHongLogin::Get_jump_url_effective_step2(jumpUrl);
    LogUtil::Info("WaitingWxLogin::do_thread,jump_url_effective_step2:" + (debug ? pageUrl : ""));
    std::cout << "WaitingWxLogin::do_thread end:" << std::endl;
    // Empty when step 2 gave no jump address; otherwise whatever the effective-address step
    // returned.
    return pageUrl;
}

void WaitingWxLogin::slot_close_waiting_window(QString url) {
    // Stored before close, so a caller that reads Result() once the dialog has ended finds the
    // address.
    result_ = url.toStdString();
    close();
}
