// Sign-in as a user goes through it: the button or the menu, the QR-code page that moves on
// once scanned, the boxes, the signed-in corner, and sign-out; against a sign-in service of
// the test's own, with a scripted browser in the dialog.
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "Util/DeviceId.h"
#include "Util/OSUtil.h"
#include "Util/TxtUtil.h"
#include "app/Widget.h"
#include "app/WxLoginWindow.h"
#include "server/CaiHongLogin.h"
#include "server/LoginState.h"
#include "server/SignInFiles.h"
#include "support/ConsoleCapture.h"
#include "support/LogWatch.h"
#include "support/ModalDriver.h"
#include "support/ScriptedBrowser.h"
#include "support/SignInService.h"
#include "support/TestEnvironment.h"
#include "support/WindowDriver.h"

namespace {

using Failure = SignInService::Failure;

// True when any one of the three sign-in files exists, so checks that expect nothing left behind
// fail on even a single leftover file.
bool FilesPresent() {
    return OSUtil::FileExists(SignInFiles::UserIdPath()) ||
           OSUtil::FileExists(SignInFiles::NicknamePath()) ||
           OSUtil::FileExists(SignInFiles::AvatarPath());
}

// Picks the entry of the top-right menu; entries gets what the menu offered.
ModalDriver::Handler Choose(const QString& entry, QStringList* entries = nullptr) {
    // The handler expects the modal to be the menu; when asked, it copies the offered entries,
    // then triggers the entry whose text matches exactly, as a keyboard user would, by making it
    // active and pressing Return.
    return [entry, entries](QWidget* widget) {
        auto* menu = qobject_cast<QMenu*>(widget);
        // If the modal is not a menu, QVERIFY records the failure and returns from this handler
        // before the widget is used.
        QVERIFY(menu);
        if (entries != nullptr) {
            *entries = WindowDriver::MenuEntries(menu);
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == entry) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // No entry matched, so the menu is closed without a choice and its exec returns instead of
        // waiting.
        menu->close();
    };
}

// Joins title and text into one string such as "提示|登录成功", so a single comparison checks both, then
// clicks the button with the given label, "OK" unless told otherwise.
ModalDriver::Handler Answer(QString* text, const QString& button = "OK") {
    return [text, button](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        *text = box->windowTitle() + "|" + box->text();
        WindowDriver::Click(box, button);
    };
}

}  // namespace

// Every test function runs in turn against the one service_ started in initTestCase, with init
// resetting the shared sign-in state before each function and each data row.
class SignInTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        TestEnvironment::Isolate();
        QVERIFY(service_.Start());
        // The client must trust the service's own certificate, and the site and landing address
        // are set directly, with no backend in between.
        setenv("TRANZIO_CA_FILE", service_.CaFile().c_str(), 1);
        CaiHongLogin::SetLoginSite(service_.LoginSite());
        CaiHongLogin::SetLoginRedirectUrl(service_.LandingUrl());
        // The scripted page moves on to the service's return page once "scanned".
        SetInnerBrowserMaker([this](QWidget* parent) {
            auto browser = std::make_unique<ScriptedBrowser>(parent);
            ScriptedBrowser* raw = browser.get();
            browser->onNavigate = [this, raw](const QString& url) {
                navigations_ << url;
                if (url == QString::fromStdString(service_.QrPageUrl())) {
                    // The view is the timer's context object, so if the dialog's view is destroyed
                    // within the 300 ms, Qt drops the call and nothing is moved.
                    QTimer::singleShot(300, raw->View(), [this, raw] {
                        raw->MoveTo(QString::fromStdString(service_.ReturnUrl()));
                    });
                }
                return url;
            };
            return browser;
        });
    }

    // Starts each case signed out with no sign-in files and user id "init", so later user-id
    // checks see a real change rather than an older test's value.
    void init() {
        service_.SetFailure(Failure::None);
        service_.SetUser("uid_1001", "小明");
        navigations_.clear();
        SignInFiles::RemoveAll();
        LoginState::SetLoggedIn(false);
        LoginState::SetUserID("init");
    }

    void scanningSignsInAndFillsTheCorner() {
        ConsoleCapture console;
        Widget window;
        window.show();
        QString box;
        ModalDriver driver;
        // The waiting box is skipped. The first modal must be the sign-in dialog, which is left to
        // the scripted scan, and the second is the result box.
        driver.Ignore("WaitingWxLogin").Then(
            [](QWidget* dialog) { QVERIFY(qobject_cast<WxLoginWindow*>(dialog)); })
            .Then(Answer(&box));
        const LogWatch log;
        window.findChild<QPushButton*>("btnLogin")->click();
        QCOMPARE(box, QString("提示|登录成功"));
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(TxtUtil::ReadAll(SignInFiles::UserIdPath()), std::string("uid_1001"));
        QCOMPARE(TxtUtil::ReadAll(SignInFiles::NicknamePath()), std::string("小明"));
        // Hashing the stored file and the served bytes shows the avatar was saved byte for byte.
        QCOMPARE(OSUtil::GetFileMd5(SignInFiles::AvatarPath()),
                 OSUtil::GetStringMd5(service_.PictureBytes()));
        QVERIFY(LoginState::IsLoggedIn());
        QCOMPARE(LoginState::GetUserID(), std::string("uid_1001"));
        auto* name = window.findChild<QLabel*>("lbName");
        QVERIFY(name->isVisible());
        QCOMPARE(name->text(), QString("已登录"));
        QVERIFY(name->toolTip().contains("小明"));
        QVERIFY(!window.findChild<QLabel*>("lbIcon")->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!window.findChild<QPushButton*>("btnLogin")->isVisible());
        QVERIFY(log.Has("User logged in successfully,name:"));
        // The QR page, then where its return page leads.
        QCOMPARE(navigations_.size(), 2);
        // The second address is where the return page led; only its start is compared, so anything
        // appended after the landing address still passes.
        QVERIFY(navigations_.at(1).startsWith(QString::fromStdString(service_.LandingUrl())));

        // The next start finds the sign-in.
        LoginState::SetLoggedIn(false);
        // The flag was just cleared and this window is never shown, so IsLoggedIn turning true
        // shows that constructing a Widget restores the sign-in from the files.
        Widget next;
        QVERIFY(LoginState::IsLoggedIn());
        QCOMPARE(next.findChild<QLabel*>("lbName")->text(), QString("已登录"));
    }

    // Each row pairs a service failure, stored as an int, with the exact box it must produce;
    // different failures may share one message.
    void failuresLeaveNothingBehind_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("box");
        QTest::newRow("no code") << int(Failure::NoCodeOnReturn) << "提示|登录失败:auth_code is empty";
        QTest::newRow("callback not json") << int(Failure::CallbackNotJson) << "提示|登录失败:wx_info is empty";
        QTest::newRow("picture missing") << int(Failure::PictureMissing) << "提示|登录失败:download faceimg failed";
        QTest::newRow("picture not an image") << int(Failure::PictureNotImage) << "提示|登录失败:download faceimg failed";
        QTest::newRow("uid with a path") << int(Failure::UidWithPath) << "提示|登录失败:social_uid is not a valid id";
        QTest::newRow("empty uid") << int(Failure::EmptyUid) << "提示|登录失败:wx_info is empty";
    }

    void failuresLeaveNothingBehind() {
        QFETCH(int, failure);
        QFETCH(QString, box);
        service_.SetFailure(static_cast<Failure>(failure));
        ConsoleCapture console;
        Widget window;
        QString shown;
        ModalDriver driver;
        // The waiting box is skipped, the dialog is left alone, and the third modal is the failure
        // box whose title and text are captured.
        driver.Ignore("WaitingWxLogin").Then([](QWidget*) {}).Then(Answer(&shown));
        window.on_btnLogin_clicked();
        QCOMPARE(shown, box);
        // Even a failure that comes after the picture is fetched must leave no user-id, nickname
        // or avatar file.
        QVERIFY(!FilesPresent());
        QVERIFY(!LoginState::IsLoggedIn());
        QVERIFY(console.Text().find("loginSuccess:0,login_error:") != std::string::npos);
    }

    // The last row makes the service fail its login status, so the dialog opens with no QR page
    // loaded.
    void cancelAndCloseShowNoBox_data() {
        QTest::addColumn<bool>("serviceDown");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("error");
        QTest::newRow("close") << false << false << "User clicked CloseButton";
        QTest::newRow("cancel") << false << true << "User clicked CancelButton";
        QTest::newRow("no QR code, cancel") << true << true << "User clicked CancelButton";
    }

    void cancelAndCloseShowNoBox() {
        QFETCH(bool, serviceDown);
        QFETCH(bool, cancel);
        QFETCH(QString, error);
        service_.SetFailure(serviceDown ? Failure::LoginStatus500 : Failure::None);
        ConsoleCapture console;
        Widget window;
        QString page = "<none>";
        ModalDriver driver;
        driver.Ignore("WaitingWxLogin").Then([&](QWidget* dialog) {
            page = navigations_.value(0);
            if (cancel) {
                WindowDriver::Click(dialog, "取消登录");
            } else {
                dialog->close();
            }
        });
        window.on_btnLogin_clicked();
        // Zero unexpected modals means neither cancel nor close brought up a result box.
        QCOMPARE(driver.Unexpected(), 0);
        QCOMPARE(page.isEmpty(), serviceDown);
        QVERIFY(console.Text().find("loginSuccess:0,login_error:" + error.toStdString()) !=
                std::string::npos);
        QVERIFY(!FilesPresent());
    }

    void aNicknameIsDataNotMarkup() {
        service_.SetFailure(Failure::MarkupNickname);
        ConsoleCapture console;
        Widget window;
        window.show();
        QString shown;
        ModalDriver driver;
        driver.Ignore("WaitingWxLogin").Then([](QWidget*) {}).Then(Answer(&shown));
        window.on_btnLogin_clicked();
        QCOMPARE(shown, QString("提示|登录成功"));
        QCOMPARE(TxtUtil::ReadAll(SignInFiles::NicknamePath()),
                 std::string(SignInService::kMarkupNickname));
        const QString tip = window.findChild<QLabel*>("lbName")->toolTip();
        // The tooltip must show the markup nickname escaped, as &lt;b&gt;x&lt;/b&gt;, so it is
        // displayed as text rather than rendered.
        QVERIFY2(tip.contains("&lt;b&gt;x&lt;/b&gt;"), qPrintable(tip));
    }

    void menuSignsOutOnlyWhenConfirmed() {
        service_.SetUser("uid_2002", "阿花");
        ConsoleCapture console;
        Widget window;
        window.show();
        {
            // Scoped so this driver's handlers are gone before the sign-out rounds begin. It
            // chooses sign-in from the menu, leaves the dialog to the scan and answers the success
            // box.
            ModalDriver signIn;
            QString ignored;
            signIn.Ignore("WaitingWxLogin").Then(Choose("微信扫码登录")).Then([](QWidget*) {})
                .Then(Answer(&ignored));
            window.slot_on_lbMenu_clicked();
            QVERIFY(LoginState::IsLoggedIn());
        }

        // "&No" comes first, so the second round's menu must still offer 退出登录; only "&Yes" signs
        // out. Both rounds compare the entries and the question.
        for (const QString& answer : {QString("&No"), QString("&Yes")}) {
            QStringList entries;
            QString question;
            ModalDriver driver;
            driver.Then(Choose("退出登录", &entries)).Then([&](QWidget* widget) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                QVERIFY(box);
                question = box->windowTitle() + "|" + box->text();
                box->button(answer == "&Yes" ? QMessageBox::Yes : QMessageBox::No)->click();
            });
            window.slot_on_lbMenu_clicked();
            QCOMPARE(entries, (QStringList{"退出登录", "机器码", "联系客服", "关于软件"}));
            QCOMPARE(question, QString("退出登录|你确定要退出登录么?"));
        }
        QVERIFY(!LoginState::IsLoggedIn());
        // Sign-out replaces the user id with "logout" rather than leaving the old id.
        QCOMPARE(LoginState::GetUserID(), std::string("logout"));
        QVERIFY(!FilesPresent());
        QVERIFY(window.findChild<QPushButton*>("btnLogin")->isVisible());
        QVERIFY(!window.findChild<QLabel*>("lbName")->isVisible());
    }

    void supportAndAboutBoxes() {
        CaiHongLogin::SetSupportEmail("help@example.test");
        CaiHongLogin::SetSupportWechat("<b>wx_help</b>");
        Widget window;
        QString about;
        QString support;
        QString deviceId;
        QStringList entries;
        {
            ModalDriver driver;
            driver.Then(Choose("关于软件", &entries)).Then(Answer(&about))
                .Then(Choose("联系客服")).Then(Answer(&support))
                .Then(Choose("机器码")).Then([&deviceId](QWidget* dialog) {
                    deviceId = dialog->windowTitle() + "|" +
                               dialog->findChild<QLabel*>("lbDID")->text();
                    dialog->close();
                });
            // Each click opens the menu once and uses the next two queued handlers in order:
            // about, then support, then the device-id dialog.
            window.slot_on_lbMenu_clicked();
            window.slot_on_lbMenu_clicked();
            window.slot_on_lbMenu_clicked();
        }
        QCOMPARE(entries, (QStringList{"微信扫码登录", "机器码", "联系客服", "关于软件"}));
        QVERIFY(about.startsWith("关于Tranzio|Tranzio 1.1\n\nTranzio, 支持将任意格式转码为mp4"));
        // While signed out, the support text must show the email; the WeChat contact is checked
        // only after signing in.
        QVERIFY2(support.contains("\n\n客服Email: help@example.test\n\n联系客服时请提供机器码"),
                 qPrintable(support));
        QCOMPARE(deviceId, "机器码|" + QString::fromStdString(GetDeviceID()));

        // The flag is set directly, with no sign-in, to show that the support box then includes
        // the WeChat contact as its raw text. It is cleared afterwards.
        LoginState::SetLoggedIn(true);
        ModalDriver signedIn;
        signedIn.Then(Choose("联系客服")).Then(Answer(&support));
        window.slot_on_lbMenu_clicked();
        QVERIFY2(support.contains("客服微信: <b>wx_help</b>"), qPrintable(support));
        LoginState::SetLoggedIn(false);
    }

private:
    // Started once in initTestCase and shared by every case; init switches its failure mode and
    // user back before each one.
    SignInService service_;
    QStringList navigations_;  // every address a sign-in dialog's browser was sent to
};

// QTEST_MAIN makes the application and runs the private slots: initTestCase once, then init before
// each test function and each data row.
QTEST_MAIN(SignInTest)
#include "SignInTest.moc"
