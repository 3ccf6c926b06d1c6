// The real browser view against an HTTPS stand-in of the sign-in service: it follows a page
// that moves itself on and a redirect, answers the page's script boxes itself, and trusts the
// stand-in's authority only through TRANZIO_CA_FILE. Chromium draws through OpenGL, which the
// offscreen platform lacks, so the test runs on an X server of its own.

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <iostream>
#include <memory>
#include <string>

#include "app/BrowserStartup.h"
#include "app/InnerBrowser.h"
#include "support/StandInServer.h"
#include "support/TestCertificates.h"
#include "support/TestEnvironment.h"
#include "support/VirtualDisplay.h"

namespace {

constexpr int kLoadTimeoutMs = 15000;

// Shows its script boxes, then moves on as a scanned QR-code page does.
const char* const kMovingPage = R"(<!DOCTYPE html>
<html><body><p>QR</p><script>
alert("scanned");
confirm("go on?");
prompt("where to?", "");
setTimeout(function () { window.location.href = "/next"; }, 300);
</script></body></html>)";

// Closes every modal box that opens and keeps its title.
class BoxCatcher final {
public:
    BoxCatcher() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                titles_.append(box->windowTitle());
                box->close();
            }
        });
        timer_.start(50);
    }

    QStringList Titles() const { return titles_; }

private:
    QTimer timer_;
    QStringList titles_;
};

void ServeMovingPage(StandInServer& server) {
    server.Answer("/qrcode", 200, kMovingPage, "text/html");
    server.Redirect("/next", "/final");
    server.Answer("/final", 200, "<html><body>done</body></html>", "text/html");
}

QStringList RequestedPaths(const StandInServer& server) {
    QStringList paths;
    for (const StandInServer::Request& request : server.Requests()) {
        paths.append(QString::fromStdString(request.path));
    }
    return paths;
}

QString Address(const StandInServer& server, const std::string& path) {
    return QString::fromStdString(server.Url(path));
}

}  // namespace

class WebEngineBrowserTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { qunsetenv("TRANZIO_CA_FILE"); }

    void sandboxIsOffForRootOnly() {
        // The test's environment never sets it: only PrepareInnerBrowser can have.
        QCOMPARE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), ::geteuid() == 0);
    }

    void followsThePageAsItMovesOn() {
        StandInServer server;
        ServeMovingPage(server);
        QVERIFY(server.Start());
        QVERIFY(qputenv("TRANZIO_CA_FILE", server.CaFile().c_str()));

        QWidget dialog;
        dialog.resize(320, 370);
        std::unique_ptr<InnerBrowser> browser = MakeInnerBrowser(&dialog);
        QVERIFY(browser->View()->inherits("QWebEngineView"));
        QCOMPARE(browser->View()->parentWidget(), &dialog);
        QCOMPARE(browser->CurrentUrl(), QString());
        browser->View()->setGeometry(10, 90, 300, 230);
        dialog.show();

        BoxCatcher boxes;
        browser->Navigate(Address(server, "/qrcode"));
        QTRY_COMPARE_WITH_TIMEOUT(browser->CurrentUrl(), Address(server, "/final"), kLoadTimeoutMs);
        QCOMPARE(boxes.Titles(), QStringList());
        QVERIFY2(RequestedPaths(server).contains("/next"),
                 qPrintable(RequestedPaths(server).join(' ')));
    }

    void refusesAServerOutsideTheAuthorities_data() {
        QTest::addColumn<bool>("anotherAuthority");
        QTest::newRow("no extra authorities") << false;
        QTest::newRow("another authority") << true;
    }

    void refusesAServerOutsideTheAuthorities() {
        QFETCH(bool, anotherAuthority);
        QTemporaryDir folder;
        const TestCertificates other = MakeTestCertificates(folder.path().toStdString());
        QVERIFY(!other.caFile.empty());
        if (anotherAuthority) {
            QVERIFY(qputenv("TRANZIO_CA_FILE", other.caFile.c_str()));
        }
        // A server of its own: Chromium remembers the certificates it once accepted.
        StandInServer server;
        ServeMovingPage(server);
        QVERIFY(server.Start());

        QWidget dialog;
        std::unique_ptr<InnerBrowser> browser = MakeInnerBrowser(&dialog);
        QSignalSpy loaded(browser->View(), SIGNAL(loadFinished(bool)));
        dialog.show();
        BoxCatcher boxes;
        browser->Navigate(Address(server, "/qrcode"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, kLoadTimeoutMs);
        QCOMPARE(loaded.first().first().toBool(), false);
        QCOMPARE(browser->CurrentUrl(), Address(server, "/qrcode"));
        QCOMPARE(RequestedPaths(server), QStringList());
        QCOMPARE(boxes.Titles(), QStringList());
    }
};

int main(int argc, char* argv[]) {
    TestEnvironment::Isolate();
    VirtualDisplay display;
    if (!display.Start() || !qputenv("QT_QPA_PLATFORM", "xcb")) {
        std::cerr << "WebEngineBrowserTest: Xvfb did not start" << std::endl;
        return 1;
    }
    PrepareInnerBrowser();
    QApplication application(argc, argv);
    WebEngineBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WebEngineBrowserTest.moc"
