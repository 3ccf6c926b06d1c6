// Sign-in as a user meets it in the real window with the real browser view: the backend
// configures the sign-in service, the QR-code page "is scanned", the corner shows the user,
// a restart keeps the sign-in, and sign-out ends it; the backend stores the events. The view
// draws through OpenGL, so the test runs on an X server of its own.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>
#include <iostream>
#include <string>

#include "Util/OSUtil.h"
#include "Util/TxtUtil.h"
#include "app/BrowserStartup.h"
#include "app/Widget.h"
#include "server/CaiHongLogin.h"
#include "server/LoginState.h"
#include "server/SignInFiles.h"
#include "support/BackendProcess.h"
#include "support/ModalDriver.h"
#include "support/SignInService.h"
#include "support/TestEnvironment.h"
#include "support/VirtualDisplay.h"
#include "support/WindowDriver.h"

namespace {

const int kSignInTimeoutMs = 30000;

// Both servers' authorities in one file, as TRANZIO_CA_FILE takes them.
std::string JoinAuthorities(const std::string& first, const std::string& second) {
    const std::string path = TestEnvironment::Folder().toStdString() + "/authorities.pem";
    QFile out(QString::fromStdString(path));
    if (!out.open(QIODevice::WriteOnly)) {
        return "";
    }
    for (const std::string& file : {first, second}) {
        QFile in(QString::fromStdString(file));
        if (!in.open(QIODevice::ReadOnly)) {
            return "";
        }
        out.write(in.readAll());
    }
    return path;
}

int Events(const BackendProcess& backend, const std::string& message) {
    const auto rows =
        backend.Query("SELECT count(*) FROM app_logs WHERE message = '" + message + "'");
    return rows.empty() ? -1 : std::stoi(rows[0][0]);
}

}  // namespace

class SignInEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void signInRestartAndSignOut() {
        SignInService service;
        QVERIFY(service.Start());
        service.SetUser("uid_3003", "小红");
        const QString folder = TestEnvironment::Folder() + "/backend";
        QVERIFY(QDir().mkpath(folder));
        BackendProcess backend(folder.toStdString(),
                               R"({"login_site": ")" + service.LoginSite() +
                                   R"(", "login_redirect_url": ")" + service.LandingUrl() + R"("})");
        QVERIFY2(backend.Started(), backend.Log().c_str());
        const std::string authorities = JoinAuthorities(backend.CaFile(), service.CaFile());
        QVERIFY(!authorities.empty());
        setenv("TRANZIO_CA_FILE", authorities.c_str(), 1);
        setenv("TRANZIO_BACKEND_URL", backend.BaseUrl().c_str(), 1);

        {
            Widget window;
            window.show();
            // The backend's configuration names the sign-in service.
            QTRY_COMPARE_WITH_TIMEOUT(CaiHongLogin::GetLoginSite(), service.LoginSite(), 15000);
            {
                // Closed with the title bar's button: no box, and the backend hears why.
                ModalDriver closing;
                closing.Ignore("WaitingWxLogin").Then([](QWidget* dialog) { dialog->close(); });
                window.on_btnLogin_clicked();
                QCOMPARE(closing.Unexpected(), 0);
                QTRY_COMPARE_WITH_TIMEOUT(
                    Events(backend, "login failed,login_error:User clicked CloseButton"), 1, 10000);
            }
            QString box;
            ModalDriver driver;
            driver.Ignore("WaitingWxLogin").Then([](QWidget*) {}).Then([&box](QWidget* widget) {
                box = qobject_cast<QMessageBox*>(widget)->text();
                WindowDriver::Click(widget, "OK");
            });
            QTimer::singleShot(0, window.findChild<QPushButton*>("btnLogin"), &QPushButton::click);
            QTRY_COMPARE_WITH_TIMEOUT(box, QString("登录成功"), kSignInTimeoutMs);
            QTRY_VERIFY(window.findChild<QLabel*>("lbName")->isVisible());
            QCOMPARE(window.findChild<QLabel*>("lbName")->text(), QString("已登录"));
            QVERIFY(!window.findChild<QPushButton*>("btnLogin")->isVisible());
            QCOMPARE(TxtUtil::ReadAll(SignInFiles::UserIdPath()), std::string("uid_3003"));
            QTRY_COMPARE_WITH_TIMEOUT(Events(backend, "login success,UID:uid_3003"), 1, 10000);
            QCOMPARE(Events(backend, "start login"), 2);
        }

        // A restart is still signed in, and its report names the user.
        LoginState::SetLoggedIn(false);
        Widget restarted;
        restarted.show();
        QVERIFY(LoginState::IsLoggedIn());
        QCOMPARE(restarted.findChild<QLabel*>("lbName")->text(), QString("已登录"));
        QTRY_COMPARE_WITH_TIMEOUT(
            backend.Query("SELECT count(*) FROM app_start WHERE user_id = 'uid_3003'"),
            (std::vector<std::vector<std::string>>{{"1"}}), 10000);

        ModalDriver confirm;
        confirm.Then([](QWidget* widget) {
            qobject_cast<QMessageBox*>(widget)->button(QMessageBox::Yes)->click();
        });
        restarted.DoLogout();
        QVERIFY(!LoginState::IsLoggedIn());
        QVERIFY(restarted.findChild<QPushButton*>("btnLogin")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(Events(backend, "user logout :uid_3003"), 1, 10000);
    }
};

int main(int argc, char* argv[]) {
    TestEnvironment::Isolate();
    VirtualDisplay display;
    if (!display.Start() || !qputenv("QT_QPA_PLATFORM", "xcb")) {
        std::cerr << "SignInEndToEndTest: Xvfb did not start" << std::endl;
        return 1;
    }
    PrepareInnerBrowser();
    QApplication application(argc, argv);
    SignInEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SignInEndToEndTest.moc"
