/*
 * Sets up a frameless dialog that shows only an animation, and plays the loading GIF in a label.
 * Where compositing is available, the dialog background is made translucent. Otherwise a framed
 * panel fills the dialog, and the animation is centred over it.
 */
#include "app/AnimationDialog.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QPalette>
#include <QRect>

#include "app/AppResources.h"
#include "app/Compositing.h"

void ShowAnimationAlone(QDialog& dialog, QWidget& animation) {
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    if (CompositingAvailable()) {
        dialog.setAttribute(Qt::WA_TranslucentBackground);
        return;
    }
    // Without a window frame the panel needs an edge of its own to stand out from the
    // window beneath it.
    auto* edge = new QFrame(&dialog);
    edge->setObjectName("animationEdge");
    edge->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette edgeColour = edge->palette();
    // The dark palette colour gives the box a visible line against the window beneath.
    edgeColour.setColor(QPalette::WindowText, edgeColour.color(QPalette::Dark));
    edge->setPalette(edgeColour);
    edge->setGeometry(dialog.rect());
    // Lowered so the frame sits beneath the animation instead of covering it.
    edge->lower();

    QRect middle = animation.geometry();
    // Only the position changes; the animation keeps its size.
    middle.moveCenter(dialog.rect().center());
    animation.setGeometry(middle);
}

void PlayLoadingAnimation(QLabel& label, QMovie& movie) {
    movie.setFileName(AppResources::Picture("loading.gif"));
    label.setMovie(&movie);
    label.setScaledContents(false);
    label.setAlignment(Qt::AlignCenter);
    label.setStyleSheet("QLabel {background-color:transparent;}");
    movie.start();
}
