#include "app/FolderLine.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace {

// QLineEdit keeps this many pixels clear on either side of its text.
const int kTextSideGap = 2;

// The width the line draws its text in without scrolling it, as QLineEdit works it out.
int TextRoom(const QLineEdit& line) {
    QStyleOptionFrame frame;
    frame.initFrom(&line);
    frame.rect = line.contentsRect();
    frame.lineWidth = line.hasFrame()
                          ? line.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &line)
                          : 0;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    if (line.isReadOnly()) {
        frame.state |= QStyle::State_ReadOnly;
    }
    const QRect contents = line.style()
                               ->subElementRect(QStyle::SE_LineEditContents, &frame, &line)
                               .marginsRemoved(line.textMargins());
    const QFontMetrics metrics = line.fontMetrics();
    // One pixel for the cursor and the glyphs that reach beyond their advance.
    const int overhang =
        1 + std::max(0, -metrics.minLeftBearing()) + std::max(0, -metrics.minRightBearing());
    return contents.width() - 2 * kTextSideGap - overhang;
}

}  // namespace

void ShowFolderOnLine(QLineEdit& line, const QString& prefix, const QString& folder) {
    const QFontMetrics metrics = line.fontMetrics();
    const int room = TextRoom(line) - metrics.horizontalAdvance(prefix);
    line.setText(prefix + metrics.elidedText(folder, Qt::ElideMiddle, std::max(0, room)));
    // Should the text still not fit, its beginning shows.
    line.setCursorPosition(0);
    line.setToolTip(folder);
}

QString FolderOnLine(const QLineEdit& line) {
    return line.toolTip();
}
