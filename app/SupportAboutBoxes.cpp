/*
 * Shows the support and about boxes as modal information boxes. Their text is assembled here from
 * the login state, the contacts the backend supplies and the application's name and version.
 */
#include "app/SupportAboutBoxes.h"

#include <QMessageBox>
#include <string>

#include "Util/AppInfo.h"
#include "server/CaiHongLogin.h"
#include "server/LoginState.h"

namespace {

// Values from the backend's configuration are shown as they are, never as markup.
void Inform(QWidget* parent, const std::string& title, const std::string& text) {
    // The box lives on the stack, so exec() must finish before the function returns.
    QMessageBox box(QMessageBox::Information, QString::fromStdString(title),
                    QString::fromStdString(text), QMessageBox::Ok, parent);
    // PlainText keeps any tags in backend values from being rendered as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

void ShowSupportDialog(QWidget* parent) {
    // A signed-in user gets the WeChat contact, a signed-out one the e-mail address.
    const std::string contact = LoginState::IsLoggedIn()
                                    ? "客服微信: " + CaiHongLogin::GetSupportWechat()
                                    : "客服Email: " + CaiHongLogin::GetSupportEmail();
    const std::string text = "如果您遇到支付或其他相关问题, 请联系:\n\n" + contact +
                             "\n\n联系客服时请提供机器码, 以方便查询后台日志.\n\n"
                             "如何获取机器码: 右上角菜单->机器码";
    // The text closes by telling the user where the machine code is found, since support asks for
    // it.
    Inform(parent, "联系客服", text);
}

void ShowAboutDialog(QWidget* parent) {
    const std::string name = AppInfo::DisplayName();
    // The name appears three times: on the title line with the version, and twice in the
    // description.
    const std::string text =
        name + " " + AppInfo::Version() + "\n\n" + name +
        ", 支持将任意格式转码为mp4, 让转码更快更简单!\n\n" + name +
        "将复杂的音视频转码参数简化为按视频质量百分比转码, 根据用户提供的视频质量百分比, "
        "通过复杂的运算, 为用户选定最优的转码参数, 极大的降低了转码的复杂程度, "
        "让用户更快更简单的转码.";
    Inform(parent, "关于" + name, text);
}
