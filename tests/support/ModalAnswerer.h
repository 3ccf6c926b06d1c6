#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

// Answers every message box that becomes the active modal widget with one button and keeps
// its title and text, so that no widget test can hang on a box.
class ModalAnswerer final : public QObject {
    Q_OBJECT

public:
    struct Box {
        QString title;
        QString text;
    };

    explicit ModalAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok);
    const QList<Box>& Seen() const { return seen_; }

private:
    void answerActiveBox();

    QMessageBox::StandardButton answer_;
    QTimer timer_;
    QList<Box> seen_;
};
