#include "app/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <iostream>

#include "Util/LogUtil.h"
#include "Util/SingleInstanceMark.h"
#include "Util/StopSignals.h"
#include "app/Widget.h"
#include "job/JobManager.h"
#include "server/HttpClient.h"

namespace {
const int kExitAfterSecondStopRequest = 130;
}

void WatchStopRequests(Widget& window) {
    // Delivered through the application object, on the GUI thread, to the window if it is
    // still there.
    QPointer<Widget> target(&window);
    StopSignals::Watch(
        [target] {
            if (QCoreApplication* application = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    application,
                    [target] {
                        if (target) {
                            target->StopAllAndQuit();
                        }
                    },
                    Qt::QueuedConnection);
            }
        },
        [] {
            JobManager::Instance().MarkOwnedJobsStopped();
            LogUtil::Flush();
        },
        kExitAfterSecondStopRequest);
}

int RunTranzio() {
    SingleInstanceMark mark;  // held until the event loop ends
    if (!mark.Claim()) {
        std::cout << "Tranzio is already running." << std::endl;
        QMessageBox::information(nullptr, "提示", "程序己运行!", QMessageBox::Ok);
        return 0;
    }

    Widget window;
    window.show();
    WatchStopRequests(window);
    const int status = QApplication::exec();
    // A backend that does not answer must not hold the program: the window waits for its
    // background operation when it goes away.
    HttpClient::AbortTransfers(true);
    return status;
}
