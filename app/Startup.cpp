#include "app/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <iostream>

#include "Util/LogUtil.h"
#include "Util/SingleInstanceMark.h"
#include "Util/StopSignals.h"
#include "app/Widget.h"
#include "job/JobManager.h"

namespace {
const int kExitAfterSecondStopRequest = 130;
}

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
    // Log-out, power-off or a closed terminal: stop the jobs in order; a second request
    // ends the program at once, and its encoders die with it.
    StopSignals::Watch(
        [&window] { QMetaObject::invokeMethod(&window, &Widget::StopAllAndQuit, Qt::QueuedConnection); },
        [] {
            JobManager::Instance().MarkOwnedJobsStopped();
            LogUtil::Flush();
        },
        kExitAfterSecondStopRequest);
    return QApplication::exec();
}
