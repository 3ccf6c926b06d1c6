#include "app/AppIcon.h"

#include <QApplication>
#include <QFileInfo>

#include "app/AppResources.h"

namespace {
// The name of the desktop entry and of the theme icon the installer puts in place.
const char* const kDesktopName = "tranzio";
}  // namespace

QIcon ApplicationIcon() {
    const QString picture = AppResources::Picture("tranzio.svg");
    if (QFileInfo::exists(picture)) {
        // Null where Qt's SVG support is not installed.
        const QIcon icon(picture);
        if (!icon.isNull()) {
            return icon;
        }
    }
    return QIcon::fromTheme(kDesktopName);
}

void InstallApplicationIcon() {
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(kDesktopName);
}
