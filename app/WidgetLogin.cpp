// The window's sign-in corner, sign-in and sign-out, and the top-right menu.
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <iostream>

#include "Util/LogUtil.h"
#include "Util/StringUtil.h"
#include "Util/TxtUtil.h"
#include "app/ShowDeviceID.h"
#include "app/SupportAboutBoxes.h"
#include "app/WaitingWxLogin.h"
#include "app/Widget.h"
#include "app/WxLoginWindow.h"
#include "server/LoginState.h"
#include "server/ServerLog.h"
#include "server/SignInFiles.h"

// With saved sign-in data, the picture, the user id and the signed-in state are restored;
// otherwise the state is set to signed out.
void Widget::LoadLoginState() {
    if (const auto saved = SignInFiles::Load()) {
        ShowUserPicture();
        LoginState::SetUserID(saved->uid);
        LoginState::SetLoggedIn(true);
        LogUtil::Info("User already logged in.");
    } else {
        LoginState::SetLoggedIn(false);
        LogUtil::Info("User is not logged in.");
    }
}

void Widget::ShowUserPicture() {
    // The avatar is scaled to the 30×30 label, keeping its aspect ratio.
    lbIcon_->resize(30, 30);
    const QPixmap picture(QString::fromStdString(SignInFiles::AvatarPath()));
    lbIcon_->setPixmap(
        picture.scaled(lbIcon_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    lbIcon_->setAlignment(Qt::AlignCenter);
    lbName_->setText("已登录");
}

// Everything is placed relative to the window width. For W = 800 the button sits at x 550, the
// icon at 650, and the name label spans 547 to 647, just left of the icon. The button shows only
// when signed out; the icon and name show only when signed in.
void Widget::PlaceSignInCorner() {
    const int W = width();
    const bool signedIn = LoginState::IsLoggedIn();
    btnLogin_->setEnabled(!signedIn);
    btnLogin_->setVisible(!signedIn);
    btnLogin_->setGeometry(W - 250, 10, 100, 30);
    lbIcon_->setEnabled(signedIn);
    lbIcon_->setVisible(signedIn);
    lbName_->setEnabled(signedIn);
    lbName_->setVisible(signedIn);
    if (!signedIn) {
        return;
    }
    lbIcon_->setGeometry(W - 150, 10, 30, 30);
    lbName_->setGeometry(W - 253, 10, 100, 30);
    lbName_->setFont(QFont("SimSun", 11, 75));
    lbName_->setAlignment(Qt::AlignRight | Qt::AlignHCenter | Qt::AlignVCenter);
    // The nickname is the service's data: shown as plain text, whatever it holds.
    const QString nickname =
        QString::fromStdString(TxtUtil::ReadAll(SignInFiles::NicknamePath())).toHtmlEscaped();
    // A tooltip like this is read as rich text, hence the escaping above. white-space:pre keeps
    // the nickname's spaces and stops it wrapping.
    const QString tip = "<p style='white-space:pre'>" + nickname + "</p>";
    lbIcon_->setToolTip(tip);
    lbName_->setToolTip(tip);
}

void Widget::on_btnLogin_clicked() {
    WaitingWxLogin waiting(this, "wx");
    waiting.exec();
    // The login window is given the result of the waiting dialog.
    WxLoginWindow login(this, waiting.Result());
    login.exec();
    if (!login.IsLoginSuccess()) {
        std::cout << "loginSuccess:" << 0 << ",login_error:" << login.GetLoginError() << std::endl;
        ServerLog::AppLogs_new_thread("info", "login failed,login_error:" + login.GetLoginError());
        return;
    }
    const std::string nickname = TxtUtil::ReadAll(SignInFiles::NicknamePath());
    // Trimmed so that trailing whitespace in the file does not enter the user id.
    const std::string uid = StringUtil::Trim(TxtUtil::ReadAll(SignInFiles::UserIdPath()));
    ShowUserPicture();
    LoginState::SetUserID(uid);
    LoginState::SetLoggedIn(true);
    relocateGUI();
    // Control characters in the nickname are escaped before it reaches the log.
    LogUtil::Info("User logged in successfully,name:" + StringUtil::EscapeControls(nickname));
    ServerLog::AppLogs_new_thread("info", "login success,UID:" + uid);
}

void Widget::DoLogout() {
    if (QMessageBox::question(nullptr, "退出登录", "你确定要退出登录么?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        return;
    }
    // Read before the id is replaced with "logout", so the logs name the user who left.
    const std::string former = LoginState::GetUserID();
    SignInFiles::RemoveAll();
    LoginState::SetLoggedIn(false);
    LoginState::SetUserID("logout");
    relocateGUI();
    LogUtil::Info("user logout :" + former);
    ServerLog::AppLogs_new_thread("info", "user logout :" + former);
}

void Widget::slot_on_lbMenu_clicked() {
    std::cout << "slot_on_lbMenu_clicked, My label was clicked." << std::endl;
    QMenu menu;
    menu.setObjectName("lbMenuMenu");
    // Both texts go to the same slot, which checks the state again when triggered.
    const QString login = LoginState::IsLoggedIn() ? "退出登录" : "微信扫码登录";
    connect(menu.addAction(login), &QAction::triggered, this, &Widget::slot_loginAction_trigger);
    connect(menu.addAction("机器码"), &QAction::triggered, this, &Widget::slot_DIDAction_trigger);
    connect(menu.addAction("联系客服"), &QAction::triggered, this,
            &Widget::slot_supportAction_trigger);
    connect(menu.addAction("关于软件"), &QAction::triggered, this,
            &Widget::slot_aboutAction_trigger);
    menu.exec(QCursor::pos());
}

void Widget::slot_loginAction_trigger() {
    std::cout << "slot_loginAction_trigger, was clicked." << std::endl;
    // Decided by the state at the moment of triggering, not when the menu was built.
    if (LoginState::IsLoggedIn()) {
        DoLogout();
    } else {
        on_btnLogin_clicked();
    }
}

void Widget::slot_DIDAction_trigger() {
    std::cout << "slot_DIDAction_trigger, was clicked." << std::endl;
    ShowDeviceID dialog(this);
    dialog.exec();
}

void Widget::slot_supportAction_trigger() {
    std::cout << "slot_supportAction_trigger, was clicked." << std::endl;
    ShowSupportDialog(this);
}

void Widget::slot_aboutAction_trigger() {
    std::cout << "slot_aboutAction_trigger, was clicked." << std::endl;
    ShowAboutDialog(this);
}
