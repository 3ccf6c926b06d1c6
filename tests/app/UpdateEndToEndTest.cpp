// The whole update as a user meets it: a start downloads and verifies the installer the
// backend announces, the next start asks, "安装" runs the real installer and the window quits.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>
#include <cstdlib>
#include <unistd.h>
#include <memory>

#include "Util/OSUtil.h"
#include "Util/Platform.h"
#include "Util/TxtUtil.h"
#include "app/Widget.h"
#include "server/InstallerFiles.h"
#include "support/BackendProcess.h"
#include "support/ModalDriver.h"
#include "support/TestEnvironment.h"
#include "support/Waiting.h"
#include "support/WindowDriver.h"

namespace {

QString SourceRoot() { return QDir(TRANZIO_TEST_DATA "/../..").absolutePath(); }

// Executables land in <build>/out.
QString BuildDir() {
    return QDir(QString::fromStdString(Platform::ExecutableDir()) + "/..").absolutePath();
}

bool MakeInstaller(const QString& version, const QString& output, QString& log) {
    QProcess make;
    make.setProcessChannelMode(QProcess::MergedChannels);
    make.start("bash", {SourceRoot() + "/scripts/make-installer.sh", "--version", version,
                        "--build-dir", BuildDir(), "--output", output});
    const bool finished = make.waitForFinished(120000);
    log = QString::fromUtf8(make.readAll());
    return finished && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

// Whether a process of this user runs the installer (started detached, so not our child).
bool InstallerRuns(const QString& installer) {
    QProcess pgrep;
    pgrep.start("pgrep", {"-f", "-u", QString::number(getuid()), installer});
    return pgrep.waitForFinished(5000) && pgrep.exitCode() == 0;
}


}  // namespace

class UpdateEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::Isolate(); }

    void announcedVersionIsDownloadedOfferedAndInstalled() {
        const QString folder = TestEnvironment::Folder() + "/backend";
        QVERIFY(QDir().mkpath(folder));
        BackendProcess backend(folder.toStdString(), "{}");
        QVERIFY2(backend.Started(), backend.Log().c_str());
        const QString installerFile = QString::fromStdString(backend.FilesDir()) + "/installer_1.2.run";
        QString makeLog;
        QVERIFY2(MakeInstaller("1.2", installerFile, makeLog), qPrintable(makeLog));
        backend.WriteConfig(R"({"latest_version": "1.2", "download_url": ")" + backend.BaseUrl() +
                            R"(/files/installer_1.2.run", "md5": ")" +
                            OSUtil::GetFileMd5(installerFile.toStdString()) +
                            R"(", "force": "false"})");
        qputenv("TRANZIO_BACKEND_URL", QByteArray::fromStdString(backend.BaseUrl()));
        qputenv("TRANZIO_CA_FILE", QByteArray::fromStdString(backend.CaFile()));

        {
            // First start: nothing to offer yet; the background operation downloads.
            ModalDriver noBoxes;
            Widget window;
            window.show();
            QTRY_VERIFY_WITH_TIMEOUT(OSUtil::FileExists(InstallerFiles::RecordPath()), 30000);
            QCOMPARE(noBoxes.Unexpected(), 0);
        }
        QCOMPARE(TxtUtil::ReadAll(InstallerFiles::RecordPath()), std::string("1.2,false"));
        QCOMPARE(OSUtil::GetFileMd5(InstallerFiles::InstallerPath("1.2")),
                 OSUtil::GetFileMd5(installerFile.toStdString()));
        QCOMPARE(backend.Query("SELECT version FROM app_start"),
                 (std::vector<std::vector<std::string>>{{"1.1"}}));

        // Second start: the question, "安装", the installer runs and the window quits.
        QString question;
        ModalDriver driver;
        driver.Then([&question](QWidget* widget) {
            question = qobject_cast<QMessageBox*>(widget)->text();
            WindowDriver::Click(widget, "安装");
        });
        Widget window;
        window.show();
        QCOMPARE(question, QString("当前版本:1.1, 己下载新版本:1.2\n是否安装新版本?"));
        QVERIFY(EventLoopEnds(10000));
        QVERIFY(!window.isVisible());
        const QString installed = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                                  "/tranzio-app/current/Tranzio";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(installed).isExecutable(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(QString::fromLocal8Bit(qgetenv("HOME")) + "/.local/bin/tranzio"), 10000);
        // Its folders go when this test ends: let it finish first.
        QTRY_VERIFY_WITH_TIMEOUT(
            !InstallerRuns(QString::fromStdString(InstallerFiles::InstallerPath("1.2"))), 30000);
    }
};

QTEST_MAIN(UpdateEndToEndTest)
#include "UpdateEndToEndTest.moc"
