/*
 * A proxy style that gives every tab a fixed 100 by 30 size. It paints each tab label itself as a
 * bordered box, white when selected and light grey otherwise, with the text centred on it.
 */
#include "app/CustomTabStyle.h"

#include <QPainter>
#include <QStyleOptionTab>

QSize CustomTabStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& size, const QWidget* widget) const {
    if (type == CT_TabBarTab) {
        return QSize(100, 30);
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void CustomTabStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    if (element == CE_TabBarTab) {
        // The base style splits the whole tab into shape and label calls, and these come back
        // through this method.
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    if (element != CE_TabBarTabLabel) {
        return;  // the tab shape and every other element draw nothing
    }
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (tab == nullptr) {
        return;
    }
    const QRect rect = tab->rect;
    const bool selected = tab->state & State_Selected;
    painter->save();
    painter->setPen(QColor("#DADBDC"));
    painter->setBrush(selected ? QBrush(Qt::white) : QBrush(QColor("#F2F2F2")));
    painter->drawRect(rect);
    painter->restore();

    painter->save();
    // A selected tab gets this bold 9-point font in blue. A hovered tab gets the same font with
    // the painter's pen, and other tabs keep the painter's font.
    QFont font;
    font.setFamily("");
    font.setPointSize(9);
    font.setWeight(75);
    if (selected) {
        painter->setPen(QColor("#006AB1"));
        painter->setFont(font);
    } else if (tab->state & State_MouseOver) {
        painter->setFont(font);
    }
    painter->drawText(rect, Qt::AlignCenter, tab->text);
    painter->restore();
}
