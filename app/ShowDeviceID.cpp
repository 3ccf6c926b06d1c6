/*
 * A fixed-size dialog with hand-placed widgets showing the device id. The copy and close buttons
 * reach on_btnCopy_clicked and on_btnClose_clicked through connectSlotsByName, so their object
 * names must stay btnCopy and btnClose. The copy button puts the id on the clipboard and confirms
 * with a message box.
 */
#include "app/ShowDeviceID.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "Util/DeviceId.h"

ShowDeviceID::ShowDeviceID(QWidget* parent) : QDialog(parent) {
    setWindowTitle("机器码");
    setFixedSize(300, 200);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

    QFont font("SimSun", 11);
    font.setBold(true);
    auto* lbInfo = new QLabel("机器码", this);
    lbInfo->setObjectName("lbInfo");
    lbInfo->setGeometry(125, 10, 100, 30);
    lbInfo->setFont(font);
    auto* lbDID = new QLabel(QString::fromStdString(GetDeviceID()), this);
    lbDID->setObjectName("lbDID");
    lbDID->setGeometry(50, 50, 200, 30);
    lbDID->setAlignment(Qt::AlignCenter);
    lbDID->setFont(font);
    // The id is for quoting: let the user select it too.
    lbDID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* btnCopy = new QPushButton("复制", this);
    btnCopy->setObjectName("btnCopy");
    btnCopy->setGeometry(125, 90, 50, 30);
    auto* btnClose = new QPushButton("关闭窗口", this);
    btnClose->setObjectName("btnClose");
    btnClose->setGeometry(100, 160, 100, 30);
    // Must come after every named child exists; it only connects children present at this call.
    QMetaObject::connectSlotsByName(this);
}

void ShowDeviceID::on_btnCopy_clicked() {
    // Fetches the id again rather than reading it from the label.
    QApplication::clipboard()->setText(QString::fromStdString(GetDeviceID()));
    QMessageBox::information(this, "提示", "已经复制到剪贴板", QMessageBox::Ok);
}

// Closing does not run the copy path, so the clipboard is left as it was.
void ShowDeviceID::on_btnClose_clicked() { close(); }
