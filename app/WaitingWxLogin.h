#pragma once

#include <QDialog>
#include <QFutureWatcher>
#include <QString>
#include <string>

class QLabel;
class QMovie;

// A frameless loading animation shown while the sign-in service hands out its QR-code page,
// on a pool thread; it closes itself when the address is known (empty when a step failed).
class WaitingWxLogin final : public QDialog {
    Q_OBJECT

public:
    WaitingWxLogin(QWidget* parent, const std::string& kind);
    // The QR-code page's address; "" when a step failed or the dialog was closed early.
    std::string Result() const { return result_; }

    // Steps 1 to 3 of the sign-in: the connect address, the QR-code page, where it leads.
    static std::string do_thread(const std::string& kind);

signals:
    void signal_close_waiting_window(QString url);

public slots:
    void slot_close_waiting_window(QString url);

private:
    QLabel* label_gif_;
    QMovie* movie_;
    // The steps return their result to this thread: a task that ends after the dialog has
    // gone (closed early with Escape) touches nothing of it.
    QFutureWatcher<std::string> steps_;
    std::string result_;
};
