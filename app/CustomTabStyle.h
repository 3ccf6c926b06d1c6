#pragma once

#include <QProxyStyle>

// Flat tabs of 100 x 30 with centred labels, for a tab bar on the window's left edge.
class CustomTabStyle final : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
