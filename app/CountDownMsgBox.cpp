/*
 * Implements a message box whose text counts down once a second and then clicks its default
 * button, and the shutdown prompt built on it. Showing first fixes the label's width. It then
 * ticks once at once and starts the one-second timer.
 */
#include "app/CountDownMsgBox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "Util/AppInfo.h"

CountDownMsgBox::CountDownMsgBox(const QString& title, const QString& text, Icon icon,
                                 int button0, int button1, int button2, QWidget* parent,
                                 Qt::WindowFlags flags)
    : QMessageBox(title, text, icon, button0, button1, button2, parent, flags), template_(text) {
    connect(&timer_, &QTimer::timeout, this, &CountDownMsgBox::Tick);
    timer_.setInterval(1000);
}

void CountDownMsgBox::showEvent(QShowEvent* event) {
    KeepWidestWidth();
    QMessageBox::showEvent(event);
    // countdown_ starts at 61, so this immediate tick shows 60. Sixty timeouts later the text
    // shows 0, and the next timeout clicks.
    Tick();
    timer_.start();
}

void CountDownMsgBox::KeepWidestWidth() {
    // QMessageBox fits itself to its text whenever the text changes; a label at least as wide
    // as the widest text keeps it from shrinking.
    auto* label = findChild<QLabel*>("qt_msgbox_label");
    if (label == nullptr) {
        return;
    }
    const QString shown = label->text();
    int widest = 0;
    // Tries every number the text will show, 0 through 60, and keeps the widest size hint.
    for (int count = 0; count <= kFirstCount; ++count) {
        label->setText(template_.arg(count));
        widest = std::max(widest, label->sizeHint().width());
    }
    label->setText(shown);
    label->setMinimumWidth(widest);
}

void CountDownMsgBox::Tick() {
    --countdown_;
    if (countdown_ < 0) {
        timer_.stop();
        // The click is shown for 100 ms and then ends exec with that button's result. Without a
        // default button the box stays open.
        if (QPushButton* yes = defaultButton()) {
            yes->animateClick(100);
        }
        return;
    }
    setText(template_.arg(countdown_));
}

bool ShowCountDown(QWidget* parent) {
    CountDownMsgBox box("关机倒计时", "所有转码任务已经完成,  %1 秒后将关机", QMessageBox::Warning,
                        QMessageBox::Yes | QMessageBox::Default, QMessageBox::No, 0, parent,
                        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setWindowTitle(QString::fromStdString(AppInfo::DisplayName()));
    box.setButtonText(QMessageBox::Yes, "立即关机!");
    box.setButtonText(QMessageBox::No, "取消关机!");
    return box.exec() == QMessageBox::Yes;
}
