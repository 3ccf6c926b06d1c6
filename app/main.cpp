#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/AppIcon.h"
#include "app/BrowserStartup.h"
#include "app/FontSubstitutions.h"
#include "app/Startup.h"

int main(int argc, char* argv[]) {
    PrepareInnerBrowser();
    QApplication application(argc, argv);
    // Qt's own dialogs and buttons (file dialog, Ok/Cancel) in Chinese, like the rest.
    QTranslator qtTexts;
    if (qtTexts.load("qtbase_zh_CN", QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    InstallFontSubstitutions();
    InstallApplicationIcon();
    return RunTranzio();
}
