/*
 * Runs the QR-code sign-in dialog. The constructor loads the service page into an embedded browser
 * and starts a timer whose tick reads the browser's current address. On the redirect address the
 * tick stops the timer and runs CompleteSignIn, which extracts the code, fetches the user's data,
 * checks the id, downloads the avatar and saves the sign-in files. On an intermediate return page
 * the tick moves the browser to its next step; on any other address it keeps waiting. Succeed and
 * Fail record the outcome in success_ and error_, show a box where needed and close the dialog,
 * and closeEvent turns any other close into a Fail.
 */
#include "app/WxLoginWindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <iostream>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/StringUtil.h"
#include "app/InnerBrowser.h"
#include "server/CaiHongLogin.h"
#include "server/HttpClient.h"
#include "server/SignInFiles.h"

namespace {

const int kTickMs = 500;
// Fail compares against these two texts to skip its message box; GetLoginError then returns them
// as they are.
const char* const kCancelled = "User clicked CancelButton";
const char* const kClosed = "User clicked CloseButton";

void Info(const std::string& text) { LogUtil::Info("WxLoginWindow::on_timer_tick, " + text); }

// An empty part never matches; without this check, find("") would report a match at position 0 for
// any address.
bool Contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

// Downloads the user's picture beside its place and keeps it only when it is an image.
bool DownloadAvatar(const std::string& url) {
    const std::string avatar = SignInFiles::AvatarPath();
    // The download goes to a separate file so that an existing avatar stays in place until the new
    // one proves to be an image.
    const std::string download = avatar + ".part";
    // Both codes start at -2 so that a download that sets neither can never look like the 0 and
    // 200 of a success.
    int curlCode = -2;
    int httpCode = -2;
    HttpDownloadFile(url, download, curlCode, httpCode);
    const bool isImage = curlCode == 0 && httpCode == 200 &&
                         QImageReader(QString::fromStdString(download)).canRead();
    if (!isImage) {
        OSUtil::RemoveFile(download);
        // The old avatar is removed as well, so a failed sign-in leaves no picture behind.
        OSUtil::RemoveFile(avatar);
        return false;
    }
    // QFile::rename does not replace an existing file, so the old avatar is removed first; the
    // result of the rename is the result of the download.
    QFile::remove(QString::fromStdString(avatar));
    return QFile::rename(QString::fromStdString(download), QString::fromStdString(avatar));
}

}  // namespace

// Every widget and the timer are children of the dialog, while the browser is owned through
// browser_; navigation and polling begin as soon as the dialog is built.
WxLoginWindow::WxLoginWindow(QWidget* parent, const std::string& pageUrl)
    : QDialog(parent),
      browser_(MakeInnerBrowser(this)),
      lbInfo_(new QLabel(this)),
      lbLoading_(new QLabel(this)),
      btnCancel_(new QPushButton("取消登录", this)),
      timer_(new QTimer(this)) {
    setObjectName("WxLoginWindow");
    setFixedSize(320, 370);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowTitle("请使用微信扫码登录");
    std::cout << "wx_qrcode_url:" << pageUrl << std::endl;

    lbInfo_->setObjectName("lbInfo");
    lbInfo_->setGeometry(10, 10, 300, 70);
    lbInfo_->setWordWrap(true);
    QFont infoFont("SimSun", 12);
    infoFont.setBold(true);
    lbInfo_->setFont(infoFont);
    lbInfo_->setText(QString::fromStdString("      请使用微信扫码登录\n本软件使用" +
                                            CaiHongLogin::BrandText() +
                                            "提供的聚合登录服务,请放心扫码登录."));

    QWidget* view = browser_->View();
    view->setObjectName("axWidget");
    view->setGeometry(10, 90, 300, 230);
    browser_->Navigate(QString::fromStdString(pageUrl));

    lbLoading_->setObjectName("lbLoading");
    // The loading label stays hidden and disabled until the browser reaches a return page.
    lbLoading_->setEnabled(false);
    lbLoading_->hide();

    btnCancel_->setObjectName("btnCancel");
    btnCancel_->setGeometry(110, 330, 100, 30);
    connect(btnCancel_, &QPushButton::clicked, this, &WxLoginWindow::on_btnCancel_clicked);

    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &WxLoginWindow::on_timer_tick);
    timer_->start();
}

WxLoginWindow::~WxLoginWindow() = default;

void WxLoginWindow::ShowBrowser() {
    // Undoes what the return-page branch does, so the loading label disappears and the view is
    // usable again.
    browser_->View()->setEnabled(true);
    browser_->View()->show();
    lbLoading_->setEnabled(false);
    lbLoading_->hide();
}

void WxLoginWindow::on_timer_tick() {
    const std::string address = browser_->CurrentUrl().toStdString();
    const std::string redirect = CaiHongLogin::GetLoginRedirectUrl();
    const bool debug = AppInfo::DebugMode();
    // The redirect test comes first, so an address that also contains the WeChat host or
    // "return.php" still completes the sign-in.
    if (Contains(address, redirect)) {
        // The exchange blocks and its end shows a box: no tick may come in between.
        timer_->stop();
        ShowBrowser();
        const std::string failure = CompleteSignIn(address);
        if (failure.empty()) {
            Succeed();
        } else {
            Fail(failure);
        }
    } else if (Contains(address, CaiHongLogin::WechatAuthHost())) {
        if (debug) {
            LogUtil::Info("WxLoginWindow::on_timer_tick,contain " + CaiHongLogin::WechatAuthHost() +
                          ": inner_browser_url:" + address);
        }
    } else if (Contains(address, "return.php")) {
        if (debug) {
            LogUtil::Info("WxLoginWindow::on_timer_tick,contain return.php: inner_browser_url:" +
                          address);
        }
        // Polling pauses while the view is swapped for the loading label and the browser is sent
        // on, and resumes after ShowBrowser.
        timer_->stop();
        QWidget* view = browser_->View();
        view->setEnabled(false);
        view->hide();
        lbLoading_->setGeometry(view->geometry());
        QFont loadingFont("微软雅黑", 24);
        loadingFont.setBold(true);
        lbLoading_->setFont(loadingFont);
        lbLoading_->setText("加载中");
        lbLoading_->setAlignment(Qt::AlignCenter);
        lbLoading_->setEnabled(true);
        lbLoading_->show();
        // repaint() paints the label immediately, without waiting for the event loop to run.
        lbLoading_->repaint();
        browser_->Navigate(
            QString::fromStdString(CaiHongLogin::Get_jump_url_effective_step2(address)));
        ShowBrowser();
        timer_->start();
    } else {
        ShowBrowser();
        if (debug) {
            LogUtil::Info("WxLoginWindow::on_timer_tick,inner_browser_url:" + address +
                          ",redirect_url:" + redirect);
        }
    }
}

// The steps run in order and the first failure returns its text, with nothing written before the
// id check; the text becomes the message in Fail's box.
std::string WxLoginWindow::CompleteSignIn(const std::string& address) {
    const std::string code = CaiHongLogin::ExtractAuthCode(address);
    if (code.empty()) {
        Info("login failed:auth_code is empty!");
        return "auth_code is empty";
    }
    auto info = CaiHongLogin::Get_Wx_UserInfo_step4(code);
    if (info.empty()) {
        Info("wx_info is empty!");
        return "wx_info is empty";
    }
    const std::string uid = info["social_uid"];
    const std::string nickname = info["nickname"];
    const std::string faceimg = info["faceimg"];
    // Control characters in the service's values are escaped, so they cannot break the log line.
    Info("UID:" + StringUtil::EscapeControls(uid) + ",nickname:" +
         StringUtil::EscapeControls(nickname) + ",faceimg:" + StringUtil::EscapeControls(faceimg) +
         ",uid_file:" + SignInFiles::UserIdPath() + ",nickname_file:" +
         SignInFiles::NicknamePath() + ",faceimg_file:" + SignInFiles::AvatarPath());
    // The id names the user in files and reports: refused before anything is written.
    const std::string refusal = SignInFiles::UserIdRefusal(uid);
    if (!refusal.empty()) {
        Info("login failed:" + refusal);
        return refusal;
    }
    if (!DownloadAvatar(faceimg)) {
        Info("download faceimg failed!");
        return "download faceimg failed";
    }
    // Saving and reloading must both succeed; otherwise every sign-in file is removed, so no
    // partial set remains.
    if (!SignInFiles::Save(uid, nickname) || !SignInFiles::Load()) {
        SignInFiles::RemoveAll();
        return "uid_file,nickname_file,faceimg_file should all exist.";
    }
    return "";
}

// error_ is set before close(), so the closeEvent it triggers sees a recorded outcome and does not
// call Fail a second time.
void WxLoginWindow::Fail(const std::string& text) {
    success_ = false;
    error_ = text;
    timer_->stop();
    if (text != kCancelled && text != kClosed) {
        QMessageBox::information(this, "提示", QString::fromStdString("登录失败:" + text),
                                 QMessageBox::Ok);
    }
    close();
}

void WxLoginWindow::Succeed() {
    // success_ is set before close() for the same reason, so closeEvent leaves the outcome alone.
    success_ = true;
    error_ = "success";
    timer_->stop();
    QMessageBox::information(this, "提示", "登录成功", QMessageBox::Ok);
    close();
}

void WxLoginWindow::on_btnCancel_clicked() { Fail(kCancelled); }

void WxLoginWindow::closeEvent(QCloseEvent* event) {
    // Only a close with no outcome recorded, such as the title-bar button, becomes a failure; the
    // close is accepted in every case.
    if (!success_ && error_.empty()) {
        Fail(kClosed);
    }
    event->accept();
}
