/*
 * The font and the question label shared by the quality dialogs.
 */
#include "app/QualityDialogParts.h"

#include <QFont>
#include <QLabel>

QFont QualityDialogFont(int points, bool underline) {
    // 75 is QFont's Bold weight on Qt 5's scale.
    QFont font("SimSun", points, 75);
    font.setUnderline(underline);
    return font;
}

QLabel* MakeQualityQuestion(QWidget* parent) {
    auto* label = new QLabel("  输出文件的视频质量值:\n(指视频清晰度,原片为100%):", parent);
    label->setFont(QualityDialogFont(18));
    return label;
}
