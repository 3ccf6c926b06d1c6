/*
 * Shows a loading animation while a pool thread probes the input's media info. When the probe
 * ends, the worker's signal closes the dialog on the GUI thread. The destructor sets cancel_ and
 * waits for the task, so the worker never outlives the dialog.
 */
#include "app/WaitingLoadingFile.h"

#include <QLabel>
#include <QMovie>
#include <QtConcurrent>
#include <iostream>

#include "Util/MediaInfo.h"
#include "app/AnimationDialog.h"

WaitingLoadingFile::WaitingLoadingFile(QWidget* parent, const std::string& inputFile)
    : QDialog(parent), label_gif_(new QLabel(this)), movie_(new QMovie(this)) {
    setObjectName("WaitingLoadingFile");
    resize(481, 357);
    setWindowTitle("Dialog");
    label_gif_->setObjectName("label_gif");
    label_gif_->setGeometry(40, 50, 251, 161);
    label_gif_->setText("TextLabel");

    setWindowOpacity(1);
    ShowAnimationAlone(*this, *label_gif_);

    PlayLoadingAnimation(*label_gif_, *movie_);

    connect(this, &WaitingLoadingFile::signal_close_waiting_window, this,
            &WaitingLoadingFile::slot_close_waiting_window);
    // Started last, after the signal is connected, so no emission can happen before the slot is in
    // place.
    probe_ = QtConcurrent::run(this, &WaitingLoadingFile::do_thread, inputFile);
}

WaitingLoadingFile::~WaitingLoadingFile() {
    cancel_ = true;
    // Blocks until do_thread returns; setting cancel_ first lets the probe stop early rather than
    // run to its end.
    probe_.waitForFinished();
}

void WaitingLoadingFile::do_thread(const std::string& path) {
    std::cout << "do_thread begin:" << path << std::endl;
    MediaInfo::GetMediaInfo(path, &cancel_);
    // False when cancellation was requested during the probe.
    probed_ = !cancel_;
    // Emitted on the pool thread; because the dialog lives on the GUI thread, the default
    // connection is queued and close() runs there.
    emit signal_close_waiting_window(QString::fromStdString(path));
    std::cout << "do_thread end:" << path << std::endl;
}

void WaitingLoadingFile::slot_close_waiting_window(QString) { close(); }
