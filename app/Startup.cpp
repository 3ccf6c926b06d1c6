#include "app/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <iostream>

#include "Util/LogUtil.h"
#include "Util/SingleInstanceMark.h"
#include "app/Widget.h"

int RunTranzio() {
    SingleInstanceMark mark;
    if (!mark.Claim()) {
        std::cout << "Tranzio is already running." << std::endl;
        LogUtil::Info("Tranzio is already running, this start ends.");
        QMessageBox::information(nullptr, "提示", "程序己运行!", QMessageBox::Ok);
        mark.ReleaseStartupLock();
        return 0;
    }
    mark.ReleaseStartupLock();

    Widget window;
    window.show();
    return QApplication::exec();
}
