#include "app/Widget.h"

#include <QMessageBox>

#include "Util/AppInfo.h"
#include "Util/LogUtil.h"
#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "app/KeepAwake.h"

Widget::Widget(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QString::fromStdString(AppInfo::WindowTitle()));
    setMinimumSize(800, 600);
    resize(800, 600);

    precondition_check();
    keepAwake_ = std::make_unique<KeepAwake>();
}

Widget::~Widget() = default;

void Widget::showDebugInfo(const QString& text) {
    QMessageBox::information(this, "DebugInfo", text, QMessageBox::Ok);
}

void Widget::precondition_check() {
    LogUtil::Info("Widget::precondition_check begin");
    const std::string appDir = OSUtil::GetAppDirPath();
    const std::string binDir = OSUtil::JoinPath(appDir, "bin");
    if (!OSUtil::FileExists(binDir)) {
        showDebugInfo("bin folder not found, Tranzio will crash when transcoding!");
    } else {
        for (const char* tool : {"encoder", "mediainfo"}) {
            const std::string name = tool + Platform::ExecutableSuffix();
            if (!OSUtil::FileExists(OSUtil::JoinPath(binDir, name))) {
                showDebugInfo(QString::fromStdString(
                    name + " not found in bin folder, Tranzio will crash when transcoding!"));
            }
        }
    }
#ifdef Q_OS_WIN
    // Elsewhere the dynamic loader already refuses to start without these libraries.
    if (!OSUtil::FileExists(OSUtil::JoinPath(appDir, "libcurl.dll"))) {
        showDebugInfo("libcurl.dll not found, Tranzio will failed to launch!");
    }
    if (!OSUtil::FileExists(OSUtil::JoinPath(appDir, "libglog.dll"))) {
        showDebugInfo("libglog.dll not found, Tranzio will failed to launch!");
    }
#endif
}
