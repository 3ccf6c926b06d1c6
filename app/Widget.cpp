#include "app/Widget.h"

#include <QMessageBox>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "app/KeepAwake.h"
#include "app/PreconditionCheck.h"

Widget::Widget(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QString::fromStdString(AppInfo::WindowTitle()));
    setMinimumSize(800, 600);
    resize(800, 600);

    precondition_check();
    keepAwake_ = std::make_unique<KeepAwake>();
}

Widget::~Widget() = default;

void Widget::precondition_check() {
    LogUtil::Info("Widget::precondition_check begin");
    for (const std::string& notice : MissingPreconditions(OSUtil::GetAppDirPath())) {
        QMessageBox::information(this, "DebugInfo", QString::fromStdString(notice),
                                 QMessageBox::Ok);
    }
}
