#pragma once

#include <QMessageBox>
#include <QTimer>

// A message box that counts down once a second from 60 in its text ("%1") and then clicks
// its default button.
class CountDownMsgBox final : public QMessageBox {
    Q_OBJECT

public:
    CountDownMsgBox(const QString& title, const QString& text, Icon icon, int button0,
                    int button1, int button2, QWidget* parent, Qt::WindowFlags flags);

public slots:
    void Tick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The box keeps the width of its widest text while the number shrinks.
    void KeepWidestWidth();

    static constexpr int kFirstCount = 60;
    int countdown_ = kFirstCount + 1;
    QString template_;
    QTimer timer_;
};

// Asks whether to power the machine off now that every job is done; true when it is to be.
bool ShowCountDown(QWidget* parent);
