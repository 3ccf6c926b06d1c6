#pragma once

class QFont;
class QLabel;
class QWidget;

// What the one-file and the batch quality dialogs share.
// Their bold "SimSun" face (a CJK serif where SimSun is missing).
QFont QualityDialogFont(int points, bool underline = false);
// "输出文件的视频质量值:" with its explanation, in that face.
QLabel* MakeQualityQuestion(QWidget* parent);
