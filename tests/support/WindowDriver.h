#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "support/ModalDriver.h"

class QMenu;
class QTableWidget;
class QWidget;
class Widget;

// Reading and driving the main window in widget tests.
namespace WindowDriver {

// Columns 1 to 3 of a row ("<none>" for a missing cell).
QStringList Row(QTableWidget* table, int row);
// The job ids of a table, top to bottom.
QStringList Ids(QTableWidget* table);
// Clicks the button with the text among parent's children (a test failure when none).
void Click(QWidget* parent, const QString& text);
// A record on disk with the given flags; returns its id.
std::string Record(const std::string& input, bool completed, bool stopped, bool deleted,
                   const std::string& output = "/out/x_output.mp4");
// Answers the add dialog as a user does: opens the folder and types the name.
ModalDriver::Handler ChooseFile(const QString& folder, const QString& name);
// The entries of a job menu as "text" or "(text)" when disabled.
QStringList MenuEntries(QMenu* menu);
QPoint CellCenter(QTableWidget* table, int row);
// Opens the job menu on a row of table 1, 2 or 3, hands the menu to inspect, chooses the
// entry (or none), and answers the dialogs that follow with then.
void OpenMenu(Widget& window, int tableNum, int row, std::function<void(QMenu*)> inspect,
              const QString& choose = {}, std::vector<ModalDriver::Handler> then = {});

}  // namespace WindowDriver
