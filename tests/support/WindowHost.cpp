// The main window as the program runs it, started by tests that end it abruptly while it
// converts: it runs the job given by id, prints "WINDOW-RUNNING" and waits.
#include <QApplication>
#include <iostream>

#include "app/Startup.h"
#include "app/Widget.h"
#include "job/JobManager.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: tranzio_window_host JOBID" << std::endl;
        return 2;
    }
    Widget window;
    window.show();
    WatchStopRequests(window);
    if (!JobManager::Instance().RunJob(argv[1])) {
        return 1;
    }
    std::cerr << "WINDOW-RUNNING" << std::endl;
    return QApplication::exec();
}
