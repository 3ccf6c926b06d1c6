#pragma once

#include <QDialog>
#include <QFuture>
#include <QString>
#include <atomic>
#include <string>

class QLabel;
class QMovie;

// A frameless loading animation shown while a new file is probed on a pool thread; it
// closes itself when the probe has filled the media-info cache.
class WaitingLoadingFile final : public QDialog {
    Q_OBJECT

public:
    WaitingLoadingFile(QWidget* parent, const std::string& inputFile);
    // Ends a probe still running (the dialog was closed early with Escape) and waits for its
    // task, so that it never signals a dialog that is gone.
    ~WaitingLoadingFile() override;
    // The probe ended and its record is in the cache (false after an early close).
    bool Probed() const { return probed_; }

signals:
    void signal_close_waiting_window(QString info);

public slots:
    void slot_close_waiting_window(QString info);

private:
    void do_thread(const std::string& path);

    QLabel* label_gif_;
    QMovie* movie_;
    QFuture<void> probe_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> probed_{false};
};
