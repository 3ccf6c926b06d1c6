#pragma once

#include <QDialog>
#include <QFuture>
#include <QString>
#include <string>

class QLabel;
class QMovie;

// A frameless loading animation shown while a new file is probed on a pool thread; it
// closes itself when the probe has filled the media-info cache.
class WaitingLoadingFile final : public QDialog {
    Q_OBJECT

public:
    WaitingLoadingFile(QWidget* parent, const std::string& inputFile);
    // Waits for the probe, so that it never signals a dialog that is gone (the dialog may
    // have been closed early with Escape).
    ~WaitingLoadingFile() override;

signals:
    void signal_close_waiting_window(QString info);

public slots:
    void slot_close_waiting_window(QString info);

private:
    void do_thread(const std::string& path);

    QLabel* label_gif_;
    QMovie* movie_;
    QFuture<void> probe_;
};
