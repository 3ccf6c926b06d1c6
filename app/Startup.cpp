#include "app/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <iostream>

#include "Util/SingleInstanceMark.h"
#include "app/Widget.h"

int RunTranzio() {
    SingleInstanceMark mark;
    if (!mark.Claim()) {
        std::cout << "Tranzio is already running." << std::endl;
        QMessageBox::information(nullptr, "提示", "程序己运行!", QMessageBox::Ok);
        mark.ReleaseStartupLock();
        return 0;
    }
    mark.ReleaseStartupLock();

    Widget window;
    window.show();
    return QApplication::exec();
}
