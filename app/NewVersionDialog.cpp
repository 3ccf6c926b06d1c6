/*
 * Builds a three-button question box naming the running and downloaded versions, runs it modally
 * and maps the pressed standard button to 1, 2 or 3.
 */
#include "app/NewVersionDialog.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "Util/AppInfo.h"

int ShowNewVersionDialog(QWidget* parent, const std::string& runningVersion,
                         const std::string& downloadedVersion, bool force) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QString::fromStdString(AppInfo::DisplayName() + " - 发现新版本!"));
    box.setText(QString::fromStdString("当前版本:" + runningVersion + ", 己下载新版本:" +
                                       downloadedVersion + "\n是否安装新版本?"));
    // The standard buttons are only relabelled, so exec() still returns their standard codes and
    // the switch below can tell them apart.
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Close | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText("安装");
    box.button(QMessageBox::Close)->setText("暂不安装");
    box.button(QMessageBox::Cancel)->setText("退出");
    // A forced update leaves only install or quit.
    box.button(QMessageBox::Close)->setEnabled(!force);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and the title-bar close button both report Cancel, which gives 3.
    box.setEscapeButton(QMessageBox::Cancel);
    // Asked while the window is still being built: centre it on the screen, not over the
    // window that is not there yet.
    if (parent == nullptr || !parent->isVisible()) {
        // Sized first so that rect() has its final size before the centre offset is computed.
        box.adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            box.move(screen->availableGeometry().center() - box.rect().center());
        }
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return 1;
    case QMessageBox::Close:
        return 2;
    case QMessageBox::Cancel:
        return 3;
    default:
        // Any other result code gives -1.
        return -1;
    }
}
