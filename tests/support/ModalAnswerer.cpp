/*
 * A 20 ms timer looks for a visible message box as the active modal widget, records its title and
 * text, then clicks the chosen button or rejects the box when it has no such button.
 */
#include "support/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>

ModalAnswerer::ModalAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::answerActiveBox);
    timer_.start(20);
}

void ModalAnswerer::answerActiveBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) {
        return;
    }
    seen_.append({box->windowTitle(), box->text()});
    if (QAbstractButton* button = box->button(answer_)) {
        button->click();
    } else {
        box->reject();
    }
}
