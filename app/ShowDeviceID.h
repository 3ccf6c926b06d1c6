#pragma once

#include <QDialog>

// Shows the machine's device id, for the user to quote to support, with a button that
// copies it to the clipboard.
class ShowDeviceID final : public QDialog {
    Q_OBJECT

public:
    explicit ShowDeviceID(QWidget* parent = nullptr);

private slots:
    void on_btnCopy_clicked();
    void on_btnClose_clicked();
};
