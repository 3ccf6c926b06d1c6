// How the window and its dialogs look on a desktop without the Windows fonts or a
// compositing manager: font stand-ins, the output-folder line, the countdown box's width,
// the loading dialog's background and the program's icon.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTextLayout>
#include <QtTest>
#include <memory>

#include "Util/UserSettings.h"
#include "app/AppIcon.h"
#include "app/CountDownMsgBox.h"
#include "app/FolderLine.h"
#include "app/FontSubstitutions.h"
#include "app/WaitingLoadingFile.h"
#include "app/Widget.h"
#include "support/ModalDriver.h"
#include "support/TestEnvironment.h"

namespace {

// The text the output line starts with, ahead of the folder. The checks compare against it
// character for character, spaces included.
const QString kPrefix = " 输出目录:    ";

// The families a text is drawn with in a font, fallbacks included, in lower case (as the
// font files name them).
QSet<QString> FamiliesDrawing(const QString& text, const QFont& font) {
    // Lays the text out as one line. Each glyph run carries the raw font actually used, so a
    // fallback face shows up as an extra family.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families.insert(run.rawFont().familyName().toLower());
    }
    return families;
}

// How many pixels of the line's text are scrolled out of sight (0 when all of it shows).
// QLineEdit works out its scrolling when it paints, hence the grabs.
int HiddenWidth(QLineEdit& line) {
    // Puts the caret at the end and then at the start, grabbing each time so the line scrolls to
    // show it. The distance between the two caret positions is the visible part, which is then
    // taken from the text's full advance. For example, a 500 px text with the end caret at 300 and
    // the start caret at 2 gives 500 − 298 = 202 px hidden.
    line.setCursorPosition(line.text().size());
    line.grab();
    const int end = line.inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    line.setCursorPosition(0);
    line.grab();
    const int start = line.inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    return line.fontMetrics().horizontalAdvance(line.text()) - (end - start);
}

}  // namespace

class LookTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Widget> OpenWithOutputFolder(const QString& folder) {
        // The folder is stored in the settings before the window is built, so the new window reads
        // it.
        UserSettings::Instance().SetOutputDir(folder.toStdString());
        auto window = std::make_unique<Widget>();
        window->show();
        return window;
    }

private slots:
    void initTestCase() {
        TestEnvironment::Isolate();
        InstallFontSubstitutions();
        InstallApplicationIcon();
    }

    void windowsFontsHaveCjkStandIns_data() {
        // Each row gives a Windows family name and a part of the family name it must resolve to.
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("standIn");
        QTest::newRow("SimSun") << "SimSun" << "Serif CJK";
        QTest::newRow("微软雅黑") << "微软雅黑" << "Sans CJK";
    }

    void windowsFontsHaveCjkStandIns() {
        QFETCH(QString, family);
        QFETCH(QString, standIn);
        for (const int weight : {QFont::Normal, QFont::Bold}) {
            const QFont font(family, 12, weight);
            // QFontInfo reports the family actually matched, not the one requested.
            const QString used = QFontInfo(font).family();
            QVERIFY2(used.contains(standIn), qPrintable(used));
            // Digits, Latin and Chinese of one label in one face.
            const QSet<QString> drawing = FamiliesDrawing("1280x720 6.55MB 画质 输出目录", font);
            // A set of exactly one family means no glyph fell back to another face.
            QVERIFY2(drawing == QSet<QString>{used.toLower()},
                     qPrintable(QStringList(drawing.values()).join(", ")));
        }
    }

    void outputLineShowsItsBeginningAndTheWholeFolderAsToolTip() {
        // Twelve repeats make the folder far longer than the line can show at the window's first
        // size.
        const QString folder =
            "/home/someone/视频/" + QString("很长的文件夹名称/").repeated(12) + "Tranzio输出";
        ModalDriver noBoxes;
        auto window = OpenWithOutputFolder(folder);
        QLineEdit& line = *window->OutputDirLine();
        // The tooltip and FolderOnLine keep the whole folder, while the text shows its beginning,
        // an ellipsis (U+2026) and its last component.
        QCOMPARE(line.toolTip(), folder);
        QCOMPARE(FolderOnLine(line), folder);
        const QString narrow = line.text();
        QVERIFY2(narrow.startsWith(kPrefix + "/home/someone/"), qPrintable(narrow));
        QVERIFY2(narrow.contains(QChar(0x2026)), qPrintable(narrow));
        QVERIFY2(narrow.endsWith("/Tranzio输出"), qPrintable(narrow));
        // Nothing of the shortened text may be scrolled out of sight.
        QCOMPARE(HiddenWidth(line), 0);

        // A wider window shows more of the folder, still all of the line's text.
        window->resize(1200, 700);
        // Resizing recomputes the shortening, so the wider line keeps more characters.
        QVERIFY(line.text().size() > narrow.size());
        QVERIFY(line.text().startsWith(kPrefix + "/home/someone/"));
        QCOMPARE(HiddenWidth(line), 0);
        QCOMPARE(line.toolTip(), folder);
        QCOMPARE(noBoxes.Unexpected(), 0);
    }

    void outputLineShowsAShortFolderWhole() {
        ModalDriver noBoxes;
        auto window = OpenWithOutputFolder("/srv/视频输出");
        // A folder that fits is shown whole after the prefix, with no ellipsis.
        QCOMPARE(window->OutputDirLine()->text(), kPrefix + "/srv/视频输出");
        QCOMPARE(window->OutputDirLine()->toolTip(), QString("/srv/视频输出"));
        QCOMPARE(noBoxes.Unexpected(), 0);
    }

    void countdownBoxKeepsOneWidth() {
        QList<int> widths;
        QString last;
        ModalDriver user;
        user.Then([&](QWidget* box) {
            auto* countdown = qobject_cast<CountDownMsgBox*>(box);
            QVERIFY(countdown);
            // Sixty ticks, with the width taken before each tick and once after the last, give 61
            // samples.
            for (int tick = 0; tick < 60; ++tick) {
                widths << countdown->width();
                countdown->Tick();
            }
            widths << countdown->width();
            last = countdown->text();
            countdown->button(QMessageBox::No)->click();
        });
        // The No button is clicked, so ShowCountDown must return false.
        QVERIFY(!ShowCountDown(nullptr));
        QCOMPARE(last, QString("所有转码任务已经完成,  0 秒后将关机"));
        QCOMPARE(widths.size(), 61);
        // One distinct width means the box never resized while the number of seconds changed.
        QCOMPARE(QSet<int>(widths.begin(), widths.end()).size(), 1);
    }

    void loadingDialogIsOpaqueWithoutACompositor_data() {
        // Each row gives the value of TRANZIO_ASSUME_COMPOSITOR and whether the dialog should have
        // a translucent background.
        QTest::addColumn<QByteArray>("assumed");
        QTest::addColumn<bool>("seeThrough");
        QTest::newRow("compositor") << QByteArray("1") << true;
        QTest::newRow("none") << QByteArray("0") << false;
        // Any other value asks the platform: offscreen never composites.
        QTest::newRow("not a number") << QByteArray("yes") << false;
        QTest::newRow("unset") << QByteArray() << false;
    }

    void loadingDialogIsOpaqueWithoutACompositor() {
        QFETCH(QByteArray, assumed);
        QFETCH(bool, seeThrough);
        // A null byte array marks the row with the variable unset. It is distinct from a set but
        // empty value.
        if (assumed.isNull()) {
            qunsetenv("TRANZIO_ASSUME_COMPOSITOR");
        } else {
            qputenv("TRANZIO_ASSUME_COMPOSITOR", assumed);
        }
        WaitingLoadingFile dialog(nullptr,
                                  (TestEnvironment::Folder() + "/missing.mkv").toStdString());
        // The variable is read when the dialog is constructed, so it can be removed at once before
        // the checks.
        qunsetenv("TRANZIO_ASSUME_COMPOSITOR");
        QCOMPARE(dialog.testAttribute(Qt::WA_TranslucentBackground), seeThrough);
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(dialog.size(), QSize(481, 357));
        auto* animation = dialog.findChild<QLabel*>("label_gif");
        QVERIFY(animation);
        QCOMPARE(animation->size(), QSize(251, 161));
        // With a translucent background the animation keeps its fixed place. When opaque, it is
        // centred in the dialog.
        if (seeThrough) {
            QCOMPARE(animation->pos(), QPoint(40, 50));
        } else {
            QCOMPARE(animation->geometry().center(), dialog.rect().center());
        }
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));  // closes itself after the probe
    }

    void everyWindowHasTheProgramIcon() {
        // The desktop file name lets the desktop find the program's icon.
        QCOMPARE(QGuiApplication::desktopFileName(), QString("tranzio"));
        ModalDriver noBoxes;
        Widget window;
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(!window.windowIcon().pixmap(48).isNull());
        QMessageBox box;
        // An equal cacheKey shows that the message box carries the same icon object as the main
        // window.
        QCOMPARE(box.windowIcon().cacheKey(), window.windowIcon().cacheKey());
        QCOMPARE(noBoxes.Unexpected(), 0);
    }
};

QTEST_MAIN(LookTest)
#include "LookTest.moc"
