/*
 * Adds a row to a completed job's detail dialog that shows the size estimated when the job was
 * added beside the real size of its output file. The row goes just above the grid's button row.
 * That row and everything below it are shifted down by one row to make room.
 */
#include "app/JobEstimate.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <vector>

#include "Util/OSUtil.h"
#include "job/JobFile.h"

namespace {

QLabel* NamedLabel(QDialog& dialog, const QString& text, const char* name) {
    auto* label = new QLabel(text, &dialog);
    label->setObjectName(name);
    label->setFont(QFont("SimSun", 12, 75));
    return label;
}

// The grid's row of the dialog's buttons; the row after the last when there are none.
int FirstButtonRow(QDialog& dialog, QGridLayout& grid) {
    // Starting at rowCount gives a grid without buttons a row past its end. Buttons found in the
    // dialog but not in this grid are skipped.
    int row = grid.rowCount();
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        const int index = grid.indexOf(button);
        int buttonRow = 0, column = 0, rowSpan = 0, columnSpan = 0;
        if (index >= 0) {
            grid.getItemPosition(index, &buttonRow, &column, &rowSpan, &columnSpan);
            row = std::min(row, buttonRow);
        }
    }
    return row;
}

// Moves every widget from the row on one row down, making room there.
void MoveDownFrom(QGridLayout& grid, int row) {
    struct Cell {
        QWidget* widget;
        int row, column, rowSpan, columnSpan;
    };
    // Cells are collected first and moved afterwards, because removing a widget during the walk
    // would shift the item indices.
    std::vector<Cell> below;
    for (int index = 0; index < grid.count(); ++index) {
        // Spacers and nested layouts have no widget, so they stay where they are.
        Cell cell{grid.itemAt(index)->widget(), 0, 0, 0, 0};
        grid.getItemPosition(index, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
        if (cell.widget != nullptr && cell.row >= row) {
            below.push_back(cell);
        }
    }
    for (const Cell& cell : below) {
        grid.removeWidget(cell.widget);
        grid.addWidget(cell.widget, cell.row + 1, cell.column, cell.rowSpan, cell.columnSpan);
    }
}

}  // namespace

void AddEstimateBesideRealSize(QDialog& dialog, const JobFile& record) {
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    // Only a completed job in a grid layout gets the row; in any other case the dialog is left
    // unchanged.
    if (grid == nullptr || !record.GetIsCompleted()) {
        return;
    }
    const std::int64_t estimate = record.GetEstimatedSize();
    const QFileInfo output(QString::fromStdString(record.GetOutputFile()));
    const QString real = output.isFile()
                             ? QString::fromStdString(OSUtil::FileSizeFriendly(output.size()))
                             : QString("文件不存在");
    // The row goes with the other sizes, above the buttons.
    const int row = FirstButtonRow(dialog, *grid);
    MoveDownFrom(*grid, row);
    grid->addWidget(NamedLabel(dialog, "添加时预估大小:", "estimatedSizeName"), row, 0);
    // A zero or negative estimate shows as unknown, and a missing output file shows that it does
    // not exist.
    grid->addWidget(
        NamedLabel(dialog,
                   estimate > 0 ? QString::fromStdString(OSUtil::FileSizeFriendly(estimate))
                                : QString("未知"),
                   "estimatedSize"),
        row, 1);
    grid->addWidget(NamedLabel(dialog, "实际输出大小:", "realSizeName"), row, 2);
    grid->addWidget(NamedLabel(dialog, real, "realSize"), row, 3);
}
