/*
 * Opens a folder in the file manager, through explorer on Windows and the desktop's URL handler
 * elsewhere.
 */
#include "app/DesktopServices.h"

#include <QDesktopServices>
#include <QUrl>

#ifdef Q_OS_WIN
#include <QProcess>
#endif

void OpenInExplorer(const std::string& folder) {
#ifdef Q_OS_WIN
    QProcess::startDetached("explorer " + QString::fromStdString(folder));
#else
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
#endif
}
