/*
 * Reads the main window's job tables and drives its context menus and file dialogs in widget
 * tests. OpenMenu queues handlers on a ModalDriver: the first for the menu, the rest for the
 * dialogs the chosen entry opens. It then calls the table's context-menu slot and checks that
 * every handler ran and no unexpected window came up.
 */
#include "support/WindowDriver.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QtTest>

#include "app/Widget.h"
#include "support/JobFixtures.h"

namespace WindowDriver {

QStringList Row(QTableWidget* table, int row) {
    QStringList texts;
    // Column 0 is left out here; Ids reads that column alone.
    for (int column = 1; column < 4; ++column) {
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString("<none>"));
    }
    return texts;
}

QStringList Ids(QTableWidget* table) {
    QStringList ids;
    for (int row = 0; row < table->rowCount(); ++row) {
        ids << table->item(row, 0)->text();
    }
    return ids;
}

void Click(QWidget* parent, const QString& text) {
    // findChildren searches all descendants, so when two buttons share a text the first one found
    // is clicked.
    for (QAbstractButton* button : parent->findChildren<QAbstractButton*>()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    // QFAIL returns from this function only; the caller carries on after the failure is recorded.
    QFAIL(qPrintable("no button " + text));
}

std::string Record(const std::string& input, bool completed, bool stopped, bool deleted,
                   const std::string& output) {
    // Job files are listed by the time they were written (to the millisecond): keep the
    // records of a test apart, as a user's jobs are.
    QThread::msleep(5);
    auto record = JobFixtures::NewRecord(input, output);
    if (completed) record->SetIsCompleted(true);
    if (stopped) record->SetIsStopped(true);
    if (deleted) record->SetIsDeleted(true);
    return record->GetJobID();
}

ModalDriver::Handler ChooseFile(const QString& folder, const QString& name) {
    return [folder, name](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        QVERIFY(files);
        files->setDirectory(folder);
        auto* nameField = files->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(nameField);
        nameField->setText(name);
        static_cast<QDialog*>(files)->accept();
    };
}

QStringList MenuEntries(QMenu* menu) {
    QStringList entries;
    for (QAction* action : menu->actions()) {
        // Wrapping disabled entries in parentheses lets one list comparison check both the texts
        // and which entries are enabled.
        entries << (action->isEnabled() ? action->text() : "(" + action->text() + ")");
    }
    return entries;
}

QPoint CellCenter(QTableWidget* table, int row) {
    return table->visualItemRect(table->item(row, 1)).center();
}

void OpenMenu(Widget& window, int tableNum, int row, std::function<void(QMenu*)> inspect,
              const QString& choose, std::vector<ModalDriver::Handler> then) {
    QTableWidget* tables[] = {window.RunningTable(), window.DoneTable(), window.DeletedTable()};
    // tableNum must be 1, 2 or 3, picking the running, done or deleted table.
    QTableWidget* table = tables[tableNum - 1];
    ModalDriver driver;
    driver.Then([&](QWidget* widget) {
        auto* menu = qobject_cast<QMenu*>(widget);
        QVERIFY(menu);
        inspect(menu);
        for (QAction* action : menu->actions()) {
            if (action->text() == choose) {
                menu->setActiveAction(action);
                // Pressing Return on the active action chooses it, as a keyboard user does.
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // With no matching entry, an empty choose included, the menu closes without a choice.
        menu->close();
    });
    for (ModalDriver::Handler& handler : then) {
        driver.Then(std::move(handler));
    }
    const QPoint pos = CellCenter(table, row);
    // The slot is called directly with the cell center; no mouse event is sent.
    if (tableNum == 1) window.slot_tableWidgetRunning_customContextMenuRequested(pos);
    if (tableNum == 2) window.slot_tableWidgetDone_customContextMenuRequested(pos);
    if (tableNum == 3) window.slot_tableWidgetDel_customContextMenuRequested(pos);
    QVERIFY(driver.Done());
    QCOMPARE(driver.Unexpected(), 0);
}

}  // namespace WindowDriver
