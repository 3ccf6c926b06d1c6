#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "Util/DeviceId.h"
#include "Util/OSUtil.h"
#include "Util/TxtUtil.h"
#include "Util/Workspace.h"
#include "app/ShowDeviceID.h"
#include "app/Widget.h"
#include "server/InstallerFiles.h"
#include "support/ModalDriver.h"
#include "support/TestEnvironment.h"
#include "support/Waiting.h"
#include "support/WindowDriver.h"

namespace {

// Sorted by name so that lists compare in a fixed order; as the rows show, the record file also
// matches the pattern.
QStringList DataFiles() {
    return QDir(QString::fromStdString(Workspace::AppDataDir()))
        .entryList({"installer*"}, QDir::Files, QDir::Name);
}

// A stand-in installer: leaves a mark when it runs.
void WriteInstaller(const std::string& version, const QString& mark) {
    // The installer goes where InstallerFiles says the app looks for the given version.
    const std::string path = InstallerFiles::InstallerPath(version);
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script writes "$#", its argument count, so a mark of "0\n" means it was started with no
    // arguments.
    file.write(("#!/bin/sh\necho \"$#\" > '" + mark + "'\n").toUtf8());
    file.close();
    // The owner execute bit lets the file run directly as a program through its #! line.
    QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
}


}  // namespace

class UpdateQuestionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::Isolate(); }

    // Runs before every test function and every data row, so each case starts with no installer
    // files or record.
    void init() {
        for (const QString& name : DataFiles()) {
            QFile::remove(QString::fromStdString(Workspace::AppDataDir()) + "/" + name);
        }
    }

    void startOffersADownloadedInstaller_data() {
        QTest::addColumn<QString>("record");     // "-" for none
        QTest::addColumn<QStringList>("installers");
        QTest::addColumn<QString>("answer");     // "" when no question may come
        QTest::addColumn<bool>("notNowEnabled");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<bool>("quits");
        const QStringList both{"installer_1.2.run", "installer_info.dat"};
        // A forced record disables the Close button ("暂不安装") and offers "退出", which quits and
        // keeps both files. A record with no comma or an unreadable flag is treated like "false",
        // so Close stays enabled.
        QTest::newRow("forced, quit") << "1.2,true" << QStringList{"1.2"} << "退出" << false << both << true;
        QTest::newRow("not now") << "1.2,false" << QStringList{"1.2"} << "暂不安装" << true << both << false;
        QTest::newRow("no comma") << "1.2" << QStringList{"1.2"} << "暂不安装" << true << both << false;
        QTest::newRow("bad force text") << "1.2,maybe\n" << QStringList{"1.2"} << "暂不安装" << true << both << false;
        // With the installer gone there is no question, and the record stays. A record equal to
        // the current 1.1 removes both files. Without a record, the 1.1 installer is removed and
        // 1.2 is kept.
        QTest::newRow("installer deleted by hand")
            << "1.2,false" << QStringList{} << "" << true << QStringList{"installer_info.dat"} << false;
        QTest::newRow("after updating") << "1.1,false" << QStringList{"1.1"} << "" << true << QStringList{} << false;
        QTest::newRow("old installer, no record") << "-" << QStringList{"1.1", "1.2"} << "" << true
                                                  << QStringList{"installer_1.2.run"} << false;
        // A record naming a path or an empty record brings no question and is itself removed; the
        // 1.2 installer stays.
        QTest::newRow("path in the record") << "../../x,true" << QStringList{"1.2"} << "" << true
                                            << QStringList{"installer_1.2.run"} << false;
        QTest::newRow("empty record") << "" << QStringList{} << "" << true << QStringList{} << false;
    }

    void startOffersADownloadedInstaller() {
        QFETCH(QString, record);
        QFETCH(QStringList, installers);
        QFETCH(QString, answer);
        QFETCH(bool, notNowEnabled);
        QFETCH(QStringList, remaining);
        QFETCH(bool, quits);
        const QString mark = TestEnvironment::Folder() + "/installed";
        QFile::remove(mark);
        // "-" means no record file at all, unlike "", which writes an empty one.
        if (record != "-") {
            QVERIFY(TxtUtil::WriteAll(InstallerFiles::RecordPath(), record.toStdString()));
        }
        for (const QString& version : installers) {
            WriteInstaller(version.toStdString(), mark);
        }
        QString shown;
        bool notNow = false;
        ModalDriver driver;
        if (!answer.isEmpty()) {
            driver.Then([&](QWidget* widget) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                QVERIFY(box);
                shown = box->windowTitle() + "|" + box->text();
                // The Close button's enabled state tells whether "not now" is allowed, which is
                // the notNowEnabled column.
                notNow = box->button(QMessageBox::Close)->isEnabled();
                WindowDriver::Click(box, answer);
            });
        }
        Widget window;
        window.show();
        // Checked right after show(), so any question must already have been answered by the time
        // show() returns.
        QCOMPARE(driver.Unexpected(), 0);
        if (!answer.isEmpty()) {
            QCOMPARE(shown, QString("Tranzio - 发现新版本!|当前版本:1.1, 己下载新版本:1.2\n是否安装新版本?"));
            QCOMPARE(notNow, notNowEnabled);
        }
        if (quits) {
            QVERIFY(EventLoopEnds(5000));
            QVERIFY(!window.isVisible());
        } else {
            // Rows that must not quit wait 300 ms to see that the window is still up.
            QTest::qWait(300);
            QVERIFY(window.isVisible());
        }
        QCOMPARE(DataFiles(), remaining);
        QVERIFY(!QFile::exists(mark));
    }

    void installStartsTheInstallerAndQuits() {
        const QString mark = TestEnvironment::Folder() + "/installed";
        QFile::remove(mark);
        // Even a forced record lets "安装" run the installer.
        QVERIFY(TxtUtil::WriteAll(InstallerFiles::RecordPath(), "1.2,true"));
        WriteInstaller("1.2", mark);
        ModalDriver driver;
        driver.Then([](QWidget* box) { WindowDriver::Click(box, "安装"); });
        Widget window;
        window.show();
        QVERIFY(EventLoopEnds(5000));
        QVERIFY(!window.isVisible());
        // Started without arguments.
        QTRY_COMPARE(QString::fromStdString(TxtUtil::ReadAll(mark.toStdString())), QString("0\n"));
        // The next start, still at 1.1, asks again; the files stay until the update ran.
        QCOMPARE(DataFiles(), (QStringList{"installer_1.2.run", "installer_info.dat"}));
    }

    void deviceIdDialogShowsAndCopiesTheId() {
        ShowDeviceID dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("机器码"));
        // The dialog size and the label's geometry and font are fixed values.
        QCOMPARE(dialog.size(), QSize(300, 200));
        auto* id = dialog.findChild<QLabel*>("lbDID");
        QVERIFY(id);
        QCOMPARE(id->text(), QString::fromStdString(GetDeviceID()));
        QCOMPARE(id->geometry(), QRect(50, 50, 200, 30));
        QCOMPARE(id->font().family(), QString("SimSun"));
        QVERIFY(id->font().bold());
        QString notice;
        ModalDriver driver;
        driver.Then([&](QWidget* box) {
            notice = qobject_cast<QMessageBox*>(box)->text();
            WindowDriver::Click(box, "OK");
        });
        // Clearing first means the clipboard text checked below can only come from the copy click.
        QApplication::clipboard()->clear();
        dialog.findChild<QPushButton*>("btnCopy")->click();
        QCOMPARE(notice, QString("已经复制到剪贴板"));
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(GetDeviceID()));
        // The close button hides the dialog.
        dialog.findChild<QPushButton*>("btnClose")->click();
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(UpdateQuestionTest)
#include "UpdateQuestionTest.moc"
