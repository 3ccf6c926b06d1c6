/*
 * Every 20 ms, Poll takes the active popup, or else the active modal widget, and hands it once to
 * the oldest queued handler. A widget of an ignored class is skipped. When no handler is left, the
 * widget is rejected if it is a dialog or closed otherwise, and counted as unexpected.
 */
#include "support/ModalDriver.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>

ModalDriver::ModalDriver() {
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
    timer_.start(20);
}

ModalDriver& ModalDriver::Then(Handler handler) {
    handlers_.push_back(std::move(handler));
    return *this;
}

ModalDriver& ModalDriver::Ignore(const char* className) {
    ignored_.emplace_back(className);
    return *this;
}

void ModalDriver::Poll() {
    QWidget* widget = QApplication::activePopupWidget();
    if (widget == nullptr) {
        widget = QApplication::activeModalWidget();
    }
    // last_ keeps a widget from being handled again on each tick while it stays open; as a
    // QPointer it clears when that widget is deleted, so a later widget is not mistaken for it.
    if (widget == nullptr || !widget->isVisible() || widget == last_) {
        return;
    }
    last_ = widget;
    for (const QByteArray& name : ignored_) {
        if (name == widget->metaObject()->className()) {
            return;
        }
    }
    if (handlers_.empty()) {
        ++unexpected_;
        if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            dialog->reject();
        } else {
            widget->close();
        }
        return;
    }
    Handler handler = std::move(handlers_.front());
    handlers_.pop_front();
    // Answered from the event loop rather than from this timer: an answer may open the next
    // dialog, whose own loop must see this timer fire again.
    QPointer<QWidget> target = widget;
    QTimer::singleShot(0, this, [handler, target] {
        if (target) {
            handler(target);
        }
    });
}
