#pragma once

class QDialog;
class QLabel;
class QMovie;
class QWidget;

// Makes a frameless dialog show its animation alone: see-through around the animation where
// a compositing manager runs. Elsewhere the see-through parts would be painted black, so the
// dialog is an opaque panel with a thin border and the animation in its middle.
// Call once both have their size.
void ShowAnimationAlone(QDialog& dialog, QWidget& animation);

// Plays "icon/loading.gif" in the label, centred, unscaled, on a transparent ground.
void PlayLoadingAnimation(QLabel& label, QMovie& movie);
