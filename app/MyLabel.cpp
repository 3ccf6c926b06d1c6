/*
 * Emits clicked on each left-button press, then lets QLabel handle the event as before.
 */
#include "app/MyLabel.h"

#include <QMouseEvent>

void MyLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
    QLabel::mousePressEvent(event);
}
