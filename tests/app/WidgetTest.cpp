/*
 * Checks the main window's first appearance and the start-up notices about missing tools. One test
 * shows a Widget under a ModalDriver and checks its title and sizes with no modal box raised. A
 * data-driven test builds a temporary application folder holding a chosen set of bin entries. It
 * then compares the notices MissingPreconditions returns, in order, with the expected list.
 * TestEnvironment::Isolate runs once before both tests.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "Util/OSUtil.h"
#include "app/PreconditionCheck.h"
#include "app/Widget.h"
#include "support/ModalDriver.h"
#include "support/TestEnvironment.h"

class WidgetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TestEnvironment::Isolate(); }

    void windowHasItsTitleAndSizeAndNoNotices() {
        // Created before the window is built and shown, so any box raised while it starts is seen
        // by the driver, and Unexpected must stay at zero.
        ModalDriver noBoxes;
        Widget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.windowTitle(), QString("Tranzio 1.1 - 支持将任意格式转码为mp4"));
        QCOMPARE(window.minimumSize(), QSize(800, 600));
        QCOMPARE(window.size(), QSize(800, 600));
        QCOMPARE(noBoxes.Unexpected(), 0);  // the build puts both tools into bin/
    }

    void missingPreconditions_data() {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("notices");
        // Shared suffix: each tool notice is the tool's name followed by this text.
        const QString tools = " not found in bin folder, Tranzio will crash when transcoding!";
        QTest::newRow("no bin folder")
            << QStringList{} << QStringList{"bin folder not found, Tranzio will crash when transcoding!"};
        // An entry ending in '/' makes only the folder, so this row has bin/ without either tool
        // and expects both notices, encoder first.
        QTest::newRow("empty bin folder")
            << QStringList{"bin/"} << QStringList{"encoder" + tools, "mediainfo" + tools};
        QTest::newRow("encoder only") << QStringList{"bin/encoder"} << QStringList{"mediainfo" + tools};
        QTest::newRow("mediainfo only") << QStringList{"bin/mediainfo"} << QStringList{"encoder" + tools};
        QTest::newRow("both tools") << QStringList{"bin/encoder", "bin/mediainfo"} << QStringList{};
    }

    void missingPreconditions() {
        QFETCH(QStringList, present);
        QFETCH(QStringList, notices);
        QTemporaryDir appDir;
        // Each entry first makes bin/; mkpath succeeds on an existing folder, so repeating it is
        // harmless, and an empty list makes no folder at all.
        for (const QString& entry : present) {
            QDir().mkpath(appDir.path() + "/bin");
            if (!entry.endsWith('/')) {
                QFile tool(appDir.path() + "/" + entry);
                // An empty file is enough to count as present for these rows.
                QVERIFY(tool.open(QIODevice::WriteOnly));
            }
        }
        QStringList shown;
        for (const std::string& notice : MissingPreconditions(appDir.path().toStdString())) {
            shown << QString::fromStdString(notice);
        }
        // QStringList comparison is order-sensitive, so the notices must come in the listed order.
        QCOMPARE(shown, notices);
    }
};

QTEST_MAIN(WidgetTest)
#include "WidgetTest.moc"
